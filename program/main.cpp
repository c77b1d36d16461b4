// main.cpp — program entry: no arguments, no environment; runs the program.
#include "program/startup.h"

int main() { return ProgramMain(); }
