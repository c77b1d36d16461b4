// name_entry.cpp — name entry.
#include "scores/name_entry.h"

void EnterName() {}
