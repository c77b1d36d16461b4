// store.h — the score server's storage: accounts and records.
//
// The store keeps what it is given and nothing more: an account is a name
// and its password hash string (made and checked by server/passwords, never
// here), a record is unique per account and timestamp, and the database
// enforces that. A record may be verified: the server re-simulated a replay
// of it that gave exactly its score, and keeps that replay's bytes beside it
// for anyone to download. Every call is quick (no hashing) and safe from any thread.
// A call that fails says why in error; a failure because the database
// cannot be reached right now says so (DatabaseUnavailable), and the server
// answers it with a 503 instead of a 500.
//
// Two back ends: SQLite in one file (one process), and PostgreSQL (any
// number of processes on one database). Both hold the same tables, made and
// upgraded by the numbered migrations of server/schema.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A stored record, as the game sends it.
struct StoredRecord {
    int64_t score = 0;
    std::string name;
    int64_t badges = 0;
    int64_t timestamp = 0;
    int64_t level = 0, mode = 0, flags = 0, quit = 0;
    std::string bests;  // 30 numbers joined by "|"
    int64_t received = 0;  // when the server stored it (Unix time); set by Table
    int64_t replayId = 0;  // set by Table: the record's id when it is verified, else 0
    int64_t verifiedAt = 0;  // set by Table: when it was verified (Unix time), else 0
};

// A record found by its account and timestamp.
struct FoundRecord {
    int64_t id = 0;  // the record's id in the store
    StoredRecord record;
    bool verified = false;  // a replay of it was re-simulated and kept
};

// Whole rows, for copying one database into another.
struct AccountRow {
    std::string name, hash;
    int64_t created = 0;
};
struct RecordRow {
    std::string user, userHash;  // the account and its hash when it was read
    StoredRecord record;
    int64_t received = 0;
    bool verified = false;
    std::string replay;  // the bytes of its replay, when verified
};

// The count of failed log-ins (or the times of new accounts) of one key,
// shared by the server processes on one database (server/limits).
struct LimitCount {
    int failures = 0;
    double windowStart = 0, lockedUntil = 0, lastFailure = 0;
    int locks = 0;
    std::deque<double> times;  // of the new accounts within the last hour
    bool Empty() const { return failures == 0 && locks == 0 && lockedUntil == 0 && times.empty(); }
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    enum class Found { Yes, No, Failed };
    // The password hash string of an account.
    virtual Found HashOf(const std::string& user, std::string& hash, std::string& error) = 0;

    enum class Created { Added, Taken, Failed };
    // A new account; Taken when the name is already there (the stored one stays).
    virtual Created AddUser(const std::string& user, const std::string& hash, std::string& error) = 0;

    enum class Stored { Added, AlreadyThere, Failed };
    // A record of an existing account.
    virtual Stored Add(const std::string& user, const StoredRecord& r, std::string& error) = 0;

    // The best records of a table (mode + 100 x level + 1000 x flags): higher
    // score first, and of equal scores the newer (later timestamp) first;
    // only the verified ones when verifiedOnly is set.
    virtual bool Table(int64_t table, int limit, bool verifiedOnly, std::vector<StoredRecord>& rows,
                       std::string& error) = 0;

    // The record of an account with a timestamp.
    virtual Found FindRecord(const std::string& user, int64_t timestamp, FoundRecord& found, std::string& error);
    // Marks record id verified and keeps the bytes of its replay, both in
    // one transaction: Added, or AlreadyThere (nothing changed) when it was
    // verified before.
    virtual Stored MarkVerified(int64_t id, const std::string& replay, std::string& error);
    // The replay bytes of a verified record (No for an unknown or
    // unverified id).
    virtual Found ReplayOf(int64_t id, std::string& replay, std::string& error);

    // True when the data can be read now.
    virtual bool Healthy(std::string& error) = 0;

    // The calls below are those of the copy tool and of the counts shared
    // by several servers; a store without them (a test's stand-in) fails
    // them.

    // Every account, then every record, each in the order it was stored; a
    // callback returning false stops the reading (and Dump returns false).
    virtual bool Dump(const std::function<bool(const AccountRow&)>& account,
                      const std::function<bool(const RecordRow&)>& record, std::string& error);
    // Adds, in one transaction, the accounts whose names are not there yet
    // and the records not there yet (same account and timestamp) of accounts
    // that hold the same hash here (a record of a namesake with another
    // password is not copied: skipped counts those). A verified record
    // brings its replay, and marks the record here verified when that one
    // is the same game (score, mode and quit). Counts what was new.
    struct Loaded {
        int64_t accounts = 0, records = 0, skipped = 0, verified = 0;
    };
    virtual bool Load(const std::vector<AccountRow>& accounts, const std::vector<RecordRow>& records, Loaded& added,
                      std::string& error);

    // The shared counts of the keys (an unknown key counts nothing), in
    // their order.
    virtual bool ReadLimits(const std::vector<std::string>& keys, std::vector<LimitCount>& counts,
                            std::string& error);
    // Changes the count of a key in one transaction that no other process
    // can interleave with; a count left empty is removed. now (when not 0)
    // is when the key was last seen.
    virtual bool ChangeLimit(const std::string& key, double now, const std::function<void(LimitCount&)>& change,
                             std::string& error);
    // Removes the counts last seen before, unless locked after now.
    virtual bool PruneLimits(double before, double now, std::string& error);
};

// The sign-up times of a count as stored ("" or numbers joined by spaces).
std::string TimesText(const std::deque<double>& times);
std::deque<double> TimesOf(const std::string& text);

// The start of the error of a call that failed because the database could
// not be reached; such a call changed nothing that a retry would not find.
extern const char* const DatabaseUnavailable;
bool IsUnavailable(const std::string& error);

struct StoreSettings {
    int poolSize = 8;  // most connections one process opens (PostgreSQL)
    // Where the store tells of the database going away and coming back
    // (standard error when not set).
    std::function<void(const std::string&)> log;
};

// A database named as on the command line: "sqlite:FILE", "postgresql://…"
// or "postgres://…" (a libpq URI), "postgresql:" followed by libpq's
// key=value settings, or a plain FILE (SQLite). The tables are made or
// upgraded to this server's schema; a database of a newer schema is
// refused. Null with a reason in error.
std::unique_ptr<ScoreStore> OpenStore(const std::string& name, const StoreSettings& settings, std::string& error);

// The file of a SQLite database named as OpenStore takes it ("" for
// another kind).
std::string SqliteFile(const std::string& name);

// The name of a database as it may be shown in a log: a password in it
// is replaced by "***".
std::string Shown(const std::string& name);

// The SQLite store in a database file (created when missing, with the
// process's umask). Null with a reason in error.
std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, std::string& error);
// The PostgreSQL store; conninfo is a libpq connection string or URI.
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& conninfo, const StoreSettings& settings,
                                              std::string& error);
