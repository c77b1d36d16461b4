// store_sqlite.cpp — ScoreStore over one SQLite file.
//
// One connection, shared by the server's threads behind a mutex.
#include <sqlite3.h>

#include <ctime>
#include <mutex>

#include "server/schema.h"
#include "server/store.h"

namespace {

// A prepared statement that finalizes itself.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
    void Int(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
    int64_t ColumnInt(int i) { return sqlite3_column_int64(s, i); }
    std::string ColumnText(int i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, i))) : std::string();
    }
};

int64_t Now() { return int64_t(std::time(nullptr)); }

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
        sqlite3_busy_timeout(db_, 5000);
        return Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) && Migrate(error);
    }

    Found HashOf(const std::string& user, std::string& hash, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "SELECT pwhash FROM users WHERE name = ?1");
        st.Text(1, user);
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_ROW) {
            hash = st.ColumnText(0);
            return Found::Yes;
        }
        if (rc == SQLITE_DONE) return Found::No;
        error = Why("reading an account");
        return Found::Failed;
    }

    Created AddUser(const std::string& user, const std::string& hash, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        return InsertUser(user, hash, Now(), error);
    }

    Stored Add(const std::string& user, const StoredRecord& r, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        return InsertRecord(user, r, Now(), error);
    }

    bool Table(int64_t table, int limit, std::vector<StoredRecord>& rows, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_,
                     "SELECT score, name, badges, stamp, level, mode, flags, quit, bests FROM records "
                     "WHERE tableno = ?1 ORDER BY score DESC, stamp DESC LIMIT ?2");
        st.Int(1, table);
        st.Int(2, limit);
        rows.clear();
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) rows.push_back(RecordAt(st, 0));
        if (rc == SQLITE_DONE) return true;
        error = Why("reading a table");
        return false;
    }

    bool Healthy(std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "SELECT COUNT(*) FROM schema_version");
        if (sqlite3_step(st.s) == SQLITE_ROW) return true;
        error = Why("reading the schema version");
        return false;
    }

    bool Dump(const std::function<bool(const AccountRow&)>& account, const std::function<bool(const RecordRow&)>& record,
              std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        // One read transaction: the accounts and records seen belong together.
        if (!Exec("BEGIN", error)) return false;
        const bool done = DumpIn(account, record, error);
        std::string ignored;
        Exec("COMMIT", ignored);
        return done;
    }

    bool Load(const std::vector<AccountRow>& accounts, const std::vector<RecordRow>& records, Loaded& added,
              std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        Loaded n;
        bool ok = true;
        for (const AccountRow& a : accounts) {
            const Created c = InsertUser(a.name, a.hash, a.created, error);
            if (c == Created::Failed) ok = false;
            if (c == Created::Added) ++n.accounts;
            if (!ok) break;
        }
        for (size_t i = 0; ok && i < records.size(); ++i) {
            const RecordRow& r = records[i];
            Statement st(db_, "SELECT pwhash FROM users WHERE name = ?1");
            st.Text(1, r.user);
            const int rc = sqlite3_step(st.s);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                error = Why("reading an account");
                ok = false;
            } else if (rc == SQLITE_DONE || st.ColumnText(0) != r.userHash) {
                ++n.skipped;
            } else {
                const Stored s = InsertRecord(r.user, r.record, r.received, error);
                if (s == Stored::Failed) ok = false;
                if (s == Stored::Added) ++n.records;
            }
        }
        std::string ignored;
        if (!ok || !Exec("COMMIT", error)) {
            Exec("ROLLBACK", ignored);
            return false;
        }
        added.accounts += n.accounts;
        added.records += n.records;
        added.skipped += n.skipped;
        return true;
    }

private:
    std::string Why(const char* what) { return std::string(what) + ": " + sqlite3_errmsg(db_); }

    bool Exec(const char* sql, std::string& error) {
        char* msg = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        error = msg ? msg : sqlite3_errmsg(db_);
        sqlite3_free(msg);
        return false;
    }

    // Applies the migrations this file lacks, each with its line in
    // schema_version, in one write transaction (two servers starting on one
    // file take turns).
    bool Migrate(std::string& error) {
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        std::string ignored;
        if (!MigrateIn(error)) {
            Exec("ROLLBACK", ignored);
            return false;
        }
        return Exec("COMMIT", error);
    }

    bool MigrateIn(std::string& error) {
        if (!Exec("CREATE TABLE IF NOT EXISTS schema_version("
                  "  version INTEGER PRIMARY KEY,"
                  "  applied INTEGER NOT NULL,"
                  "  what TEXT NOT NULL)",
                  error))
            return false;
        Statement st(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
        if (sqlite3_step(st.s) != SQLITE_ROW) {
            error = Why("reading the schema version");
            return false;
        }
        const int64_t current = st.ColumnInt(0);
        if (current > LatestSchema()) {
            error = NewerSchemaError(int(current));
            return false;
        }
        for (const Migration& m : Migrations()) {
            if (m.version <= current) continue;
            if (!Exec(m.sqlite, error)) {
                error = "migration " + std::to_string(m.version) + ": " + error;
                return false;
            }
            Statement mark(db_, "INSERT INTO schema_version(version, applied, what) VALUES(?1, ?2, ?3)");
            mark.Int(1, m.version);
            mark.Int(2, Now());
            mark.Text(3, m.what);
            if (sqlite3_step(mark.s) != SQLITE_DONE) {
                error = Why("recording a migration");
                return false;
            }
        }
        return true;
    }

    static StoredRecord RecordAt(Statement& st, int from) {
        StoredRecord r;
        r.score = st.ColumnInt(from);
        r.name = st.ColumnText(from + 1);
        r.badges = st.ColumnInt(from + 2);
        r.timestamp = st.ColumnInt(from + 3);
        r.level = st.ColumnInt(from + 4);
        r.mode = st.ColumnInt(from + 5);
        r.flags = st.ColumnInt(from + 6);
        r.quit = st.ColumnInt(from + 7);
        r.bests = st.ColumnText(from + 8);
        return r;
    }

    Created InsertUser(const std::string& user, const std::string& hash, int64_t created, std::string& error) {
        Statement st(db_, "INSERT OR IGNORE INTO users(name, pwhash, created) VALUES(?1, ?2, ?3)");
        st.Text(1, user);
        st.Text(2, hash);
        st.Int(3, created);
        if (sqlite3_step(st.s) != SQLITE_DONE) {
            error = Why("adding an account");
            return Created::Failed;
        }
        return sqlite3_changes(db_) == 1 ? Created::Added : Created::Taken;
    }

    Stored InsertRecord(const std::string& user, const StoredRecord& r, int64_t received, std::string& error) {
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
        st.Int(12, received);
        if (sqlite3_step(st.s) != SQLITE_DONE) {
            error = Why("adding a record");
            return Stored::Failed;
        }
        return sqlite3_changes(db_) == 1 ? Stored::Added : Stored::AlreadyThere;
    }

    bool DumpIn(const std::function<bool(const AccountRow&)>& account, const std::function<bool(const RecordRow&)>& record,
                std::string& error) {
        {
            Statement st(db_, "SELECT name, pwhash, created FROM users ORDER BY rowid");
            int rc;
            while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
                if (!account({st.ColumnText(0), st.ColumnText(1), st.ColumnInt(2)})) return false;
            if (rc != SQLITE_DONE) {
                error = Why("reading the accounts");
                return false;
            }
        }
        Statement st(db_,
                     "SELECT score, records.name, badges, stamp, level, mode, flags, quit, bests, user, pwhash, "
                     "received FROM records JOIN users ON users.name = records.user ORDER BY records.id");
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            RecordRow row;
            row.record = RecordAt(st, 0);
            row.user = st.ColumnText(9);
            row.userHash = st.ColumnText(10);
            row.received = st.ColumnInt(11);
            if (!record(row)) return false;
        }
        if (rc == SQLITE_DONE) return true;
        error = Why("reading the records");
        return false;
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
