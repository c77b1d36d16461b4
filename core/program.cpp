// program.cpp — program-wide values and their defaults.
#include "core/program.h"

// On only in a build that names a score server (MRD_ONLINE_SERVER).
#ifndef MRD_ONLINE_ENABLED
#define MRD_ONLINE_ENABLED 0
#endif

ProgramState Program;

int OnlineBuild() { return MRD_ONLINE_ENABLED; }

