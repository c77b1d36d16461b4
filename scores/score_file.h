// score_file.h — the local score file, nuscores.dat.
//
// Line 1 holds the online account, every further line one record, all
// scrambled, newest first. The file is read once per run and saved after
// every game and at shutdown. A save merges: under the folder's lock it
// reads the file again and keeps the records another copy of the program
// added meanwhile, then replaces the file atomically.
#pragma once

#include <set>
#include <string>

#include "scores/scores.h"

extern const std::string ScoreFileName;   // "nuscores.dat", in GameFolder
extern const std::string BestsSeparator;  // 13 characters between a record's fields and its bests
// What this run knows of the score file.
struct ScoreFileState {
    int LoadedRecordCount = 0;             // records read by the latest load
    bool ScoreFileUnreadable = false;      // the file exists but could not be read: never replace it
    bool ScoresLoaded = false;             // the file has been read in this run
    std::set<std::string> ScoreFileKnown;  // RecordIdentity of each record in the file as this run last read or wrote it
    std::string ScoreFileAccount = "|";    // "user|password" as this run last read or wrote it
};
extern ScoreFileState ScoreFile;

// What a score file holds: the account and the records that unscramble.
struct ScoreFileContent {
    std::string user, password;
    ScoreRefList records;  // newest first
    ScoreRef first;        // the record of the file's first record line
};

// The plain text of a record line before scrambling.
std::string RecordText(const Scores& s);
// What names a record across copies of the program: timestamp, score, name.
std::string RecordIdentity(const Scores& s);
// Takes score file bytes apart; damaged lines are skipped, names cut to
// NameMaxLength.
ScoreFileContent ParseScoreFile(const std::string& bytes);
// The whole file for an account and a list (records of GameMode < 0 left out).
std::string ScoreFileText(const std::string& user, const std::string& password, const ScoreRefList& list);
// Reads nuscores.dat from the current folder (GameFolder) into ScoreList.
// Only the first call of a run reads: later calls (assets reloaded after
// "Apply") keep the records made since.
void LoadScores();
// Saves ScoreList and the account to nuscores.dat in the current folder,
// merged with what the file holds now: its records this run has not seen
// join ScoreList (those this run removed stay removed), and its account
// is taken unless this run changed the account. False (and logged) on
// failure, or when the file there could not be read (it is kept as it is).
bool SaveScores();
