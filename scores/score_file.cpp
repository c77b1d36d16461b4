// score_file.cpp — reading and writing nuscores.dat.
#include "scores/score_file.h"

void LoadScores() {}
bool SaveScores() { return true; }
