// record.cpp — score records.
#include "scores/record.h"

void RecordScore(int64_t, int32_t, int) {}
