// store_sqlite.cpp — ScoreStore over one SQLite connection in WAL mode,
// shared by the server's threads behind a mutex (every call is short).
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "server/store.h"

namespace {

// A prepared statement that finalizes itself.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    bool Ready() const { return s != nullptr; }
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

class SqliteStore : public ScoreStore {
public:
    ~SqliteStore() override {
        if (db_) sqlite3_close(db_);
    }

    bool Open(const std::string& path, std::string& error) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            error = db_ ? sqlite3_errmsg(db_) : "out of memory";
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 5000);
        char* msg = nullptr;
        if (sqlite3_exec(db_, Schema, nullptr, nullptr, &msg) != SQLITE_OK) {
            error = msg ? msg : "could not create the tables";
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

    Found HashOf(const std::string& user, std::string& hash, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "SELECT pwhash FROM users WHERE name = ?1");
        if (!st.Ready()) return Fail(error), Found::Failed;
        st.Text(1, user);
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_ROW) {
            hash = st.ColumnText(0);
            return Found::Yes;
        }
        if (rc == SQLITE_DONE) return Found::No;
        Fail(error);
        return Found::Failed;
    }

    Created AddUser(const std::string& user, const std::string& hash, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "INSERT OR IGNORE INTO users(name, pwhash, created) VALUES(?1, ?2, ?3)");
        if (!st.Ready()) return Fail(error), Created::Failed;
        st.Text(1, user);
        st.Text(2, hash);
        st.Int(3, int64_t(std::time(nullptr)));
        if (sqlite3_step(st.s) != SQLITE_DONE) return Fail(error), Created::Failed;
        return sqlite3_changes(db_) == 1 ? Created::Added : Created::Taken;
    }

    Stored Add(const std::string& user, const StoredRecord& r, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_,
                     "INSERT OR IGNORE INTO records(user, tableno, score, name, badges, stamp, level, mode, flags, "
                     "quit, bests, received) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        if (!st.Ready()) return Fail(error), Stored::Failed;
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
        if (sqlite3_step(st.s) != SQLITE_DONE) return Fail(error), Stored::Failed;
        return sqlite3_changes(db_) == 1 ? Stored::Added : Stored::AlreadyThere;
    }

    bool Table(int64_t table, int limit, std::vector<StoredRecord>& rows, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        rows.clear();
        Statement st(db_,
                     "SELECT score, name, badges, stamp, level, mode, flags, quit, bests, received FROM records "
                     "WHERE tableno = ?1 ORDER BY score DESC, stamp DESC LIMIT ?2");
        if (!st.Ready()) return Fail(error), false;
        st.Int(1, table);
        st.Int(2, limit);
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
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
            rows.push_back(r);
        }
        if (rc != SQLITE_DONE) return Fail(error), false;
        return true;
    }

    bool Healthy(std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "SELECT COUNT(*) FROM (SELECT 1 FROM users LIMIT 1)");
        if (!st.Ready() || sqlite3_step(st.s) != SQLITE_ROW) return Fail(error), false;
        return true;
    }

private:
    // The reason of the last failure, with SQLite's own words and code.
    void Fail(std::string& error) {
        const int lastErrno = errno;  // called right after the failed call
        const int code = sqlite3_extended_errcode(db_);
        error = std::string("database: ") + sqlite3_errmsg(db_) + " (code " + std::to_string(code);
        // What the system said, when a file operation was what failed.
        const int primary = code & 0xff;
        const int system = sqlite3_system_errno(db_) ? sqlite3_system_errno(db_) : lastErrno;
        if ((primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) && system != 0)
            error += std::string(", system: ") + std::strerror(system);
        error += ")";
    }

    sqlite3* db_ = nullptr;
    std::mutex lock_;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, std::string& error) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(path, error)) return nullptr;
    return store;
}
