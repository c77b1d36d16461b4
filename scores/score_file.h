// score_file.h — the local score file, nuscores.dat.
#pragma once

// Reads nuscores.dat from the current folder (GameFolder) into ScoreList.
void LoadScores();
// Replaces nuscores.dat atomically; false (and logged) on failure.
bool SaveScores();
