// copy.cpp — the batches of the copy tool.
#include "server/copy.h"

namespace {
const size_t Batch = 500;
// Replays held for one batch at most (a replay is up to a megabyte).
const size_t BatchBytes = size_t(32) << 20;
}

bool CopyStore(ScoreStore& from, ScoreStore& to, CopyCounts& counts, std::string& error) {
    std::vector<AccountRow> accounts;
    std::vector<RecordRow> records;
    size_t bytes = 0;
    std::string loadError;
    auto flush = [&]() {
        if (accounts.empty() && records.empty()) return true;
        if (!to.Load(accounts, records, counts.added, loadError)) return false;
        accounts.clear();
        records.clear();
        bytes = 0;
        return true;
    };
    const bool read = from.Dump(
        [&](const AccountRow& a) {
            ++counts.accountsRead;
            accounts.push_back(a);
            return accounts.size() < Batch || flush();
        },
        [&](const RecordRow& r) {
            // Records go in after every account (a record needs its account).
            if (!accounts.empty() && !flush()) return false;
            ++counts.recordsRead;
            records.push_back(r);
            bytes += r.replay.size();
            return (records.size() < Batch && bytes < BatchBytes) || flush();
        },
        error);
    if (!loadError.empty()) {
        error = "writing: " + loadError;
        return false;
    }
    if (!read) {
        error = "reading: " + error;
        return false;
    }
    if (!flush()) {
        error = "writing: " + loadError;
        return false;
    }
    return true;
}
