// record.h — turning a finished game into a score record.
#pragma once

#include <cstdint>

// Appends a record of the game just played (Timestamp now, Name PlayerName,
// Best from BestTable, GameMode Difficulty) to ScoreList and sorts it.
// Nothing is written to disk here (the file is saved at shutdown).
void RecordScore(int64_t score, int32_t badges, int quit);
