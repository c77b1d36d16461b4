// table.h — the high-score table pane: ranking, graph and detail box.
//
// One table holds the records of one (mode, level, flags) triple. Every call
// ranks the 25 best and picks the submission candidate; drawn calls also draw
// the pane, follow the pointer and drop surplus old records.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scores/dates.h"
#include "scores/scores.h"

// How the score table is shown.
struct TableState {
    int GraphScroll = 0;               // 0..1000 in steps of 8: how far the graph is scrolled back
    int SelectedEntry = 0;             // 0 none, n: n-th record newest first, 1000 + r: ranking row r
    ScoreRef SubmissionCandidate;      // the best record of the local table shown last (online service)
    int KeyRow = 0;                    // 0 none, r: ranking row r chosen with the keys (to watch with Enter)
    ScoreRef WatchRequest;             // a row clicked, or chosen and confirmed: the front end plays its replay
};
extern TableState TableView;

// The ranking of one table: rows 1..25, best first, newer first among equal
// scores; maximum is the highest score (at least 1).
struct Ranking {
    std::array<ScoreRef, 26> rows;
    int64_t maximum = 1;
};
Ranking RankTable(const ScoreRefList& list, int mode, int level, int flags);
// Ranks the table of (mode, level, flags) from list; with draw == 1 also draws
// the pane at X (width Wp), handles hover, selection and scrolling, and
// removes records beyond the 50 newest that are not ranked.
void DrawScoreTable(ScoreRefList& list, int X, int Wp, int mode, int level, int flags, int draw);
// True when bit n - 1 of value is set (n from 1).
bool BitSet(int64_t value, int n);
// Moves TableView.KeyRow by step (-1 up, +1 down) within the filled rows of
// the table of (mode, level, flags); from none, down starts at the first row.
void MoveKeyRow(const ScoreRefList& list, int mode, int level, int flags, int step);
// The record of ranking row TableView.KeyRow of that table, or none.
ScoreRef KeyRowRecord(const ScoreRefList& list, int mode, int level, int flags);
