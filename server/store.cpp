// store.cpp — ScoreStore over SQLite, password hashes by libsodium.
#include "server/store.h"

#include <sodium.h>
#include <sqlite3.h>

#include <ctime>

namespace {

// A prepared statement that finalizes itself.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
    void Int(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
    std::string ColumnText(int i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, i))) : std::string();
    }
};

const char* const Schema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS users("
    "  name TEXT PRIMARY KEY,"
    "  pwhash TEXT NOT NULL,"
    "  created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS records("
    "  id INTEGER PRIMARY KEY,"
    "  user TEXT NOT NULL REFERENCES users(name),"
    "  tableno INTEGER NOT NULL,"
    "  score INTEGER NOT NULL, name TEXT NOT NULL, badges INTEGER NOT NULL,"
    "  stamp INTEGER NOT NULL, level INTEGER NOT NULL, mode INTEGER NOT NULL,"
    "  flags INTEGER NOT NULL, quit INTEGER NOT NULL, bests TEXT NOT NULL,"
    "  received INTEGER NOT NULL,"
    "  UNIQUE(user, stamp));"
    "CREATE INDEX IF NOT EXISTS records_by_table ON records(tableno, score DESC, stamp DESC);";

}  // namespace

ScoreStore::~ScoreStore() {
    if (db_) sqlite3_close(db_);
}

bool ScoreStore::Open(const std::string& path, std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium did not start";
        return false;
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    char* msg = nullptr;
    if (sqlite3_exec(db_, Schema, nullptr, nullptr, &msg) != SQLITE_OK) {
        error = msg ? msg : "could not create the tables";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool ScoreStore::HashOf(const std::string& user, std::string& hash) {
    std::lock_guard<std::mutex> g(lock_);
    Statement st(db_, "SELECT pwhash FROM users WHERE name = ?1");
    st.Text(1, user);
    if (sqlite3_step(st.s) != SQLITE_ROW) return false;
    hash = st.ColumnText(0);
    return true;
}

static bool Matches(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

ScoreStore::Login ScoreStore::LogIn(const std::string& user, const std::string& password) {
    std::string hash;
    if (HashOf(user, hash)) return Matches(hash, password) ? Login::Correct : Login::Wrong;
    char made[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(made, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return Login::Failed;
    {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "INSERT OR IGNORE INTO users(name, pwhash, created) VALUES(?1, ?2, ?3)");
        st.Text(1, user);
        st.Text(2, made);
        st.Int(3, int64_t(std::time(nullptr)));
        if (sqlite3_step(st.s) != SQLITE_DONE) return Login::Failed;
        if (sqlite3_changes(db_) == 1) return Login::Registered;
    }
    // Someone registered the name a moment ago: theirs is the password.
    if (!HashOf(user, hash)) return Login::Failed;
    return Matches(hash, password) ? Login::Correct : Login::Wrong;
}

bool ScoreStore::Verify(const std::string& user, const std::string& password) {
    std::string hash;
    return HashOf(user, hash) && Matches(hash, password);
}

ScoreStore::Stored ScoreStore::Add(const std::string& user, const StoredRecord& r) {
    std::lock_guard<std::mutex> g(lock_);
    Statement st(db_,
                 "INSERT OR IGNORE INTO records(user, tableno, score, name, badges, stamp, level, mode, flags, "
                 "quit, bests, received) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    st.Text(1, user);
    st.Int(2, r.mode + 100 * r.level + 1000 * r.flags);
    st.Int(3, r.score);
    st.Text(4, r.name);
    st.Int(5, r.badges);
    st.Int(6, r.timestamp);
    st.Int(7, r.level);
    st.Int(8, r.mode);
    st.Int(9, r.flags);
    st.Int(10, r.quit);
    st.Text(11, r.bests);
    st.Int(12, int64_t(std::time(nullptr)));
    if (sqlite3_step(st.s) != SQLITE_DONE) return Stored::Failed;
    return sqlite3_changes(db_) == 1 ? Stored::Added : Stored::AlreadyThere;
}

std::vector<StoredRecord> ScoreStore::Table(int64_t table, int limit) {
    std::lock_guard<std::mutex> g(lock_);
    Statement st(db_,
                 "SELECT score, name, badges, stamp, level, mode, flags, quit, bests, received FROM records "
                 "WHERE tableno = ?1 ORDER BY score DESC, stamp DESC LIMIT ?2");
    st.Int(1, table);
    st.Int(2, limit);
    std::vector<StoredRecord> out;
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        StoredRecord r;
        r.score = sqlite3_column_int64(st.s, 0);
        r.name = st.ColumnText(1);
        r.badges = sqlite3_column_int64(st.s, 2);
        r.timestamp = sqlite3_column_int64(st.s, 3);
        r.level = sqlite3_column_int64(st.s, 4);
        r.mode = sqlite3_column_int64(st.s, 5);
        r.flags = sqlite3_column_int64(st.s, 6);
        r.quit = sqlite3_column_int64(st.s, 7);
        r.bests = st.ColumnText(8);
        r.received = sqlite3_column_int64(st.s, 9);
        out.push_back(r);
    }
    return out;
}
