// main.cpp — program entry: no arguments, no environment; runs the program.
#include "core/startup.h"

int main() { return ProgramMain(); }
