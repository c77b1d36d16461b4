// score_file.h — the local score file, nuscores.dat.
//
// Line 1 holds the online account, every further line one record, all
// scrambled, newest first. The file is read once per run and written at
// shutdown, atomically.
#pragma once

#include <string>

#include "scores/scores.h"

extern const std::string ScoreFileName;   // "nuscores.dat", in GameFolder
extern const std::string BestsSeparator;  // 13 characters between a record's fields and its bests
extern int LoadedRecordCount;             // records read by the latest load
extern bool ScoreFileUnreadable;          // the file exists but could not be read: never replace it
extern bool ScoresLoaded;                 // the file has been read in this run

// The plain text of a record line before scrambling.
std::string RecordText(const Scores& s);
// Reads nuscores.dat from the current folder (GameFolder) into ScoreList.
// Only the first call of a run reads: later calls (assets reloaded after
// "Apply") keep the records made since, which the file does not hold yet.
void LoadScores();
// Lets the next LoadScores read the file again: every value above back to
// its start-up value.
void ResetScoreFileState();
// Replaces nuscores.dat atomically; false (and logged) on failure, or when
// the file that was there could not be read (it is kept as it is).
bool SaveScores();
