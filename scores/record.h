// record.h — turning a finished game into a score record.
//
// The play loop calls RecordScore once a game has ended and name entry has
// returned; the record joins ScoreList (scores.h) and is saved to
// nuscores.dat at once (score_file.h), so a crash or a kill later in the
// run cannot lose it.
#pragma once

#include <cstdint>

#include "scores/replay.h"

// A finished game waiting for its player's name.
struct WaitingGame {
    bool waiting = false;
    int64_t score = 0;
    int32_t badges = 0;
    int quit = 0;
    bool hasReplay = false;
    Replay replay;
};
// What a new record is made from.
struct RecordState {
    WaitingGame GameAwaitingName;  // set while name entry runs after a game
    int BestTable[31] = {};        // per-game bests, entries 1..30
};
extern RecordState Recording;

// Appends a record of the game just played (Timestamp now, Name PlayerName
// cut to NameMaxLength, Best from BestTable, GameMode Difficulty) to
// ScoreList, sorts it and saves the score file in the current folder
// (GameFolder), with the game's replay beside it when one is given. A
// failed save is logged and shown on screen; returns whether the record
// reached the disk.
bool RecordScore(int64_t score, int32_t badges, int quit, const Replay* replay = nullptr);
// Name entry for a finished game, then its record. Should the program be
// asked to end meanwhile, RecordWaitingGame records it first.
void EnterNameAndRecord(int64_t score, int32_t badges, int quit, const Replay* replay = nullptr);
// Records the game waiting in name entry with the name typed so far (the
// program is ending); nothing when no game waits.
void RecordWaitingGame();
