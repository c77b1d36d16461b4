// record.h — turning a finished game into a score record.
//
// The play loop calls RecordScore once a game has ended and name entry has
// returned; the record joins ScoreList (scores.h) and reaches nuscores.dat
// when the program ends (score_file.h).
#pragma once

#include <cstdint>

// Appends a record of the game just played (Timestamp now, Name PlayerName,
// Best from BestTable, GameMode Difficulty) to ScoreList and sorts it.
// Nothing is written to disk here (the file is saved at shutdown).
void RecordScore(int64_t score, int32_t badges, int quit);
