// store.h — the score server's storage: accounts and records in SQLite.
//
// Passwords are kept only as salted slow hashes (libsodium's pwhash string,
// Argon2id). Records are unique per account and timestamp. One connection,
// shared by the server's threads behind a mutex; the slow hashing happens
// outside it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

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
    ~ScoreStore();
    // Opens (creating when needed) the database file. False with a reason in error.
    bool Open(const std::string& path, std::string& error);
    enum class Login { Registered, Correct, Wrong, Failed };
    // Checks the password of a known account, or registers a new one.
    Login LogIn(const std::string& user, const std::string& password);
    // True when the account exists and the password is its own.
    bool Verify(const std::string& user, const std::string& password);
    enum class Stored { Added, AlreadyThere, Failed };
    Stored Add(const std::string& user, const StoredRecord& r);
    // The best records of a table (mode + 100 x level + 1000 x flags), best first.
    std::vector<StoredRecord> Table(int64_t table, int limit);

private:
    bool HashOf(const std::string& user, std::string& hash);
    sqlite3* db_ = nullptr;
    std::mutex lock_;
};
