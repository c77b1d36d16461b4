// copy.h — copying one score database into another (the --migrate-from
// tool): every account with its hash, every record with its times, its
// verified mark and its replay.
#pragma once

#include <string>

#include "server/store.h"

struct CopyCounts {
    int64_t accountsRead = 0, recordsRead = 0;
    ScoreStore::Loaded added;  // what was new in the target
};

// Copies from into to in batches, each batch one transaction of the
// target. What the target already holds stays as it is, so a second run
// adds nothing and a run cut short is finished by the next one.
bool CopyStore(ScoreStore& from, ScoreStore& to, CopyCounts& counts, std::string& error);
