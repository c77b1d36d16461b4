// store.h — the score server's storage: accounts and records.
//
// The store keeps what it is given and nothing more: an account is a name
// and its password hash string (made and checked by server/passwords, never
// here), a record is unique per account and timestamp. Every call is quick
// (no hashing) and safe from any thread. A call that fails says why in
// error, which the server logs with the 500 it answers.
//
// One back end today, SQLite (OpenSqliteStore); another one implements the
// same class and gets its own Open... function.
#pragma once

#include <cstdint>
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
    // score first, and of equal scores the newer (later timestamp) first.
    virtual bool Table(int64_t table, int limit, std::vector<StoredRecord>& rows, std::string& error) = 0;

    // True when the data can be read now.
    virtual bool Healthy(std::string& error) = 0;
};

// The SQLite store in a database file (created when missing, with the
// process's umask). Null with a reason in error.
std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, std::string& error);
