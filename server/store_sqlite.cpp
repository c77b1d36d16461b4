// store_sqlite.cpp — ScoreStore over one SQLite connection in WAL mode,
// shared by the server's threads behind a mutex (every call is short).
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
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
    bool Ready() const { return s != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes while binding, so the caller's string may go
    // away before the statement is stepped.
    void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
    void Int(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
    // Uses the 64-bit length variant, so a replay larger than an int can describe is bound without
    // truncating its size.
    void Blob(int i, const std::string& v) { sqlite3_bind_blob64(s, i, v.data(), v.size(), SQLITE_TRANSIENT); }
    int64_t ColumnInt(int i) { return sqlite3_column_int64(s, i); }
    // A NULL column and a zero-length blob both come back as an empty string. The byte count is
    // read after the pointer, the order SQLite requires for the count to match the returned
    // buffer.
    std::string ColumnBlob(int i) {
        const void* b = sqlite3_column_blob(s, i);
        return b ? std::string(static_cast<const char*>(b), size_t(sqlite3_column_bytes(s, i))) : std::string();
    }
    // A NULL column reads as an empty string, so callers cannot tell NULL from "".
    std::string ColumnText(int i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, i))) : std::string();
    }
};

// Whole seconds since the epoch, stored as the created, received, verified_at and applied times.
int64_t Now() { return int64_t(std::time(nullptr)); }

class SqliteStore : public ScoreStore {
public:
    // sqlite3_open_v2 can leave a handle behind even when it fails, so a store whose Open failed
    // still closes it here.
    ~SqliteStore() override {
        if (db_) sqlite3_close(db_);
    }

    // Extended result codes are turned on so Fail can report the precise code and mask it down to
    // its primary class. The busy timeout makes a call wait up to 5000 ms for another connection's
    // lock (for example a second server on the same file) before failing with SQLITE_BUSY. WAL
    // mode is set before Migrate runs.
    bool Open(const std::string& path, std::string& error) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // A null handle after a failed open only happens when SQLite could not allocate one,
            // so there is no message to read.
            error = db_ ? sqlite3_errmsg(db_) : "out of memory";
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 5000);
        return Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) && Migrate(error);
    }

    // Returns Yes with the stored hash, No when no user row has that name, or Failed with error
    // set. Only the first matching row is read.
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

    // INSERT OR IGNORE means an existing name yields Taken and keeps its old hash and creation
    // time.
    Created AddUser(const std::string& user, const std::string& hash, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        return InsertUser(user, hash, Now(), error);
    }

    // The record's received time is always the server's clock at insertion, not anything the
    // caller supplies.
    Stored Add(const std::string& user, const StoredRecord& r, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        return InsertRecord(user, r, Now(), error);
    }

    // The verifiedOnly filter is a fixed literal, so no caller text enters the SQL. A negative
    // limit means no upper bound in SQLite. Ties on score list the newer stamp first.
    bool Table(int64_t table, int limit, bool verifiedOnly, std::vector<StoredRecord>& rows,
               std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        const std::string sql =
            std::string("SELECT score, name, badges, stamp, level, mode, flags, quit, bests, received, "
                        "CASE WHEN verified = 1 THEN id ELSE 0 END, COALESCE(verified_at, 0) "
                        "FROM records LEFT JOIN replays ON replays.record = records.id WHERE tableno = ?1") +
            (verifiedOnly ? " AND verified = 1" : "") + " ORDER BY score DESC, stamp DESC LIMIT ?2";
        Statement st(db_, sql.c_str());
        if (!st.Ready()) return Fail(error), false;
        st.Int(1, table);
        st.Int(2, limit);
        // Rows are cleared only after the statement prepared. A step failure part-way leaves the
        // rows read so far in the vector.
        rows.clear();
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            rows.push_back(RecordAt(st, 0));
            rows.back().received = st.ColumnInt(9);
            // Column 10 is the record id only when verified, else 0. The LEFT JOIN turns a missing
            // replay into NULL, which reads back as 0, and COALESCE does the same for verified_at.
            rows.back().replayId = st.ColumnInt(10);
            rows.back().verifiedAt = st.ColumnInt(11);
        }
        if (rc == SQLITE_DONE) return true;
        Fail(error);
        return false;
    }

    // Looks up a record by owner and game stamp. If several rows match, only the first one stepped
    // is returned. replayId mirrors Table: it is the id for a verified record and 0 otherwise.
    Found FindRecord(const std::string& user, int64_t timestamp, FoundRecord& found, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_,
                     "SELECT score, name, badges, stamp, level, mode, flags, quit, bests, received, id, verified "
                     "FROM records WHERE user = ?1 AND stamp = ?2");
        if (!st.Ready()) return Fail(error), Found::Failed;
        st.Text(1, user);
        st.Int(2, timestamp);
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) return Found::No;
        if (rc != SQLITE_ROW) return Fail(error), Found::Failed;
        found.record = RecordAt(st, 0);
        found.record.received = st.ColumnInt(9);
        found.id = st.ColumnInt(10);
        found.verified = st.ColumnInt(11) == 1;
        found.record.replayId = found.verified ? found.id : 0;
        return Found::Yes;
    }

    // BEGIN IMMEDIATE takes the write lock before MarkIn runs, so the verified flag and the replay
    // row are committed together or not at all. AlreadyThere still commits, since nothing was
    // changed.
    Stored MarkVerified(int64_t id, const std::string& replay, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        if (!Exec("BEGIN IMMEDIATE", error)) return Stored::Failed;
        const Stored s = MarkIn(id, replay, Now(), error);
        std::string ignored;
        // When COMMIT fails, error keeps the commit message while the rollback's own error is
        // dropped.
        if (s == Stored::Failed || !Exec("COMMIT", error)) {
            Exec("ROLLBACK", ignored);
            return Stored::Failed;
        }
        return s;
    }

    // Only a replay whose record is verified is served. A replay row on an unverified record reads
    // as No, the same as a missing one.
    Found ReplayOf(int64_t id, std::string& replay, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_,
                     "SELECT bytes FROM replays JOIN records ON records.id = replays.record "
                     "WHERE replays.record = ?1 AND verified = 1");
        if (!st.Ready()) return Fail(error), Found::Failed;
        st.Int(1, id);
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) return Found::No;
        if (rc != SQLITE_ROW) return Fail(error), Found::Failed;
        replay = st.ColumnBlob(0);
        return Found::Yes;
    }

    // Stepping any row from schema_version proves both that the connection works and that the
    // migrated schema is readable.
    bool Healthy(std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "SELECT COUNT(*) FROM schema_version");
        if (st.Ready() && sqlite3_step(st.s) == SQLITE_ROW) return true;
        Fail(error);
        return false;
    }

    // Either callback may return false to stop early. Dump then returns false with error left
    // untouched. The callbacks run while lock_ is held, so they must not call back into this
    // store, since std::mutex is not recursive.
    bool Dump(const std::function<bool(const AccountRow&)>& account, const std::function<bool(const RecordRow&)>& record,
              std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        // One read transaction: the accounts and records seen belong together.
        if (!Exec("BEGIN", error)) return false;
        const bool done = DumpIn(account, record, error);
        std::string ignored;
        // The transaction only read, so a failed COMMIT cannot lose data and its result is
        // ignored.
        Exec("COMMIT", ignored);
        return done;
    }

    // Copies accounts and then records in one write transaction, all or nothing. Accounts go first
    // so each record can find its owner. The counts are added to `added` only after a successful
    // commit, so a caller can sum several loads.
    bool Load(const std::vector<AccountRow>& accounts, const std::vector<RecordRow>& records, Loaded& added,
              std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        Loaded n;
        bool ok = true;
        for (const AccountRow& a : accounts) {
            const Created c = InsertUser(a.name, a.hash, a.created, error);
            if (c == Created::Failed) ok = false;
            // A name that already exists counts as Taken, not Added, and its local hash is kept.
            // Records of that name whose hash differs are then skipped below.
            if (c == Created::Added) ++n.accounts;
            if (!ok) break;
        }
        for (size_t i = 0; ok && i < records.size(); ++i) {
            const RecordRow& r = records[i];
            Statement st(db_, "SELECT pwhash FROM users WHERE name = ?1");
            st.Text(1, r.user);
            const int rc = sqlite3_step(st.s);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                Fail(error);
                ok = false;
            } else if (rc == SQLITE_DONE || st.ColumnText(0) != r.userHash) {
                ++n.skipped;
            } else {
                const Stored s = InsertRecord(r.user, r.record, r.received, error);
                if (s == Stored::Failed) ok = false;
                if (s == Stored::Added) ++n.records;
                // The verified mark is carried whether the record was just inserted or already
                // existed; CarryVerified finds the local row either way.
                if (ok && r.verified && !CarryVerified(r, n, error)) ok = false;
            }
        }
        std::string ignored;
        if (!ok || !Exec("COMMIT", error)) {
            Exec("ROLLBACK", ignored);
            return false;
        }
        // These are increments, not assignments, so the totals accumulate across calls.
        added.accounts += n.accounts;
        added.records += n.records;
        added.skipped += n.skipped;
        added.verified += n.verified;
        return true;
    }

    // Fills one LimitCount per key in key order. A key without a row stays default-constructed. On
    // failure, counts holds the entries read up to the failing key.
    bool ReadLimits(const std::vector<std::string>& keys, std::vector<LimitCount>& counts,
                    std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        counts.clear();
        for (const std::string& key : keys) {
            counts.emplace_back();
            if (!ReadLimit(key, counts.back(), error)) return false;
        }
        return true;
    }

    // Read, change and write happen inside one immediate transaction, so two servers updating the
    // same key cannot lose each other's change. The change callback runs with lock_ held. A count
    // left Empty deletes the row instead of storing it.
    bool ChangeLimit(const std::string& key, double now, const std::function<void(LimitCount&)>& change,
                     std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        LimitCount c;
        bool ok = ReadLimit(key, c, error);
        if (ok) {
            change(c);
            Statement st(db_, c.Empty() ? "DELETE FROM login_limits WHERE key = ?1"
                                        : "INSERT INTO login_limits(key, failures, window_start, locked_until, "
                                          "last_failure, locks, times, last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                                          "?8) ON CONFLICT(key) DO UPDATE SET failures = ?2, window_start = ?3, "
                                          "locked_until = ?4, last_failure = ?5, locks = ?6, times = ?7, "
                                          "last_seen = MAX(last_seen, ?8)");
            ok = st.Ready();
            if (ok) {
                st.Text(1, key);
                if (!c.Empty()) {
                    st.Int(2, c.failures);
                    sqlite3_bind_double(st.s, 3, c.windowStart);
                    sqlite3_bind_double(st.s, 4, c.lockedUntil);
                    sqlite3_bind_double(st.s, 5, c.lastFailure);
                    st.Int(6, c.locks);
                    st.Text(7, TimesText(c.times));
                    sqlite3_bind_double(st.s, 8, now);
                }
                ok = sqlite3_step(st.s) == SQLITE_DONE;
            }
            // Fail runs both for a prepare failure and for a failed step, before the rollback
            // below can replace SQLite's last error.
            if (!ok) Fail(error);
        }
        std::string ignored;
        if (!ok || !Exec("COMMIT", error)) {
            Exec("ROLLBACK", ignored);
            return false;
        }
        return true;
    }

    // Deletes rows not seen since `before` only once their lock has also expired. For example,
    // with before=1000 and now=5000, a row seen at 900 but locked until 6000 is kept.
    bool PruneLimits(double before, double now, std::string& error) override {
        std::lock_guard<std::mutex> g(lock_);
        Statement st(db_, "DELETE FROM login_limits WHERE last_seen < ?1 AND locked_until <= ?2");
        if (!st.Ready()) return Fail(error), false;
        sqlite3_bind_double(st.s, 1, before);
        sqlite3_bind_double(st.s, 2, now);
        if (sqlite3_step(st.s) != SQLITE_DONE) return Fail(error), false;
        return true;
    }

private:
    // Within a transaction: marks record id verified and keeps its replay.
    Stored MarkIn(int64_t id, const std::string& replay, int64_t now, std::string& error) {
        // The `verified = 0` guard makes verification happen once. Zero changed rows means either
        // no such id or an already verified record, and both report AlreadyThere without touching
        // the replay.
        Statement mark(db_, "UPDATE records SET verified = 1 WHERE id = ?1 AND verified = 0");
        if (!mark.Ready()) return Fail(error), Stored::Failed;
        mark.Int(1, id);
        if (sqlite3_step(mark.s) != SQLITE_DONE) return Fail(error), Stored::Failed;
        if (sqlite3_changes(db_) != 1) return Stored::AlreadyThere;
        // REPLACE overwrites any replay row left for this record, so at most one replay row stays
        // per record.
        Statement keep(db_, "INSERT OR REPLACE INTO replays(record, bytes, verified_at) VALUES(?1, ?2, ?3)");
        if (!keep.Ready()) return Fail(error), Stored::Failed;
        keep.Int(1, id);
        keep.Blob(2, replay);
        keep.Int(3, now);
        if (sqlite3_step(keep.s) != SQLITE_DONE) return Fail(error), Stored::Failed;
        return Stored::Added;
    }

    // Within the copy's transaction: the verified mark and the replay of a
    // copied record, onto the record here when it is the same game.
    bool CarryVerified(const RecordRow& r, Loaded& n, std::string& error) {
        Statement st(db_,
                     "SELECT id FROM records WHERE user = ?1 AND stamp = ?2 AND score = ?3 AND mode = ?4 AND "
                     "quit = ?5 AND verified = 0");
        if (!st.Ready()) return Fail(error), false;
        st.Text(1, r.user);
        st.Int(2, r.record.timestamp);
        st.Int(3, r.record.score);
        st.Int(4, r.record.mode);
        st.Int(5, r.record.quit);
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return Fail(error), false;
        const Stored s = MarkIn(st.ColumnInt(0), r.replay, r.verifiedAt, error);
        if (s == Stored::Added) ++n.verified;
        return s != Stored::Failed;
    }

    // When no row exists, c is left as the caller passed it and true is returned, so "no record"
    // is not a failure.
    bool ReadLimit(const std::string& key, LimitCount& c, std::string& error) {
        Statement st(db_,
                     "SELECT failures, window_start, locked_until, last_failure, locks, times FROM login_limits "
                     "WHERE key = ?1");
        if (!st.Ready()) return Fail(error), false;
        st.Text(1, key);
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_ROW) {
            c.failures = int(st.ColumnInt(0));
            c.windowStart = sqlite3_column_double(st.s, 1);
            c.lockedUntil = sqlite3_column_double(st.s, 2);
            c.lastFailure = sqlite3_column_double(st.s, 3);
            c.locks = int(st.ColumnInt(4));
            // Times are stored as a single text column and turned back into the list by TimesOf,
            // the counterpart of TimesText.
            c.times = TimesOf(st.ColumnText(5));
            return true;
        }
        if (rc == SQLITE_DONE) return true;
        Fail(error);
        return false;
    }

    // The reason of the last failure, with SQLite's own words and code.
    void Fail(std::string& error) {
        // Saved first, because the SQLite calls below may themselves change errno.
        const int lastErrno = errno;  // called right after the failed call
        const int code = sqlite3_extended_errcode(db_);
        error = std::string("database: ") + sqlite3_errmsg(db_) + " (code " + std::to_string(code);
        // What the system said, when a file operation was what failed.
        const int primary = code & 0xff;
        // SQLite's own recorded OS error is preferred; errno as captured at entry is the fallback.
        const int system = sqlite3_system_errno(db_) ? sqlite3_system_errno(db_) : lastErrno;
        if ((primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) && system != 0)
            error += std::string(", system: ") + std::strerror(system);
        error += ")";
    }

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
        // Any failure rolls back, so a half-applied migration never leaves its tables or its
        // schema_version row behind.
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        std::string ignored;
        if (!MigrateIn(error)) {
            Exec("ROLLBACK", ignored);
            return false;
        }
        return Exec("COMMIT", error);
    }

    // current is the highest version applied, 0 on a new file. A file migrated past LatestSchema
    // is refused rather than used. Each later migration runs in list order and is recorded, so
    // with current 2 and migrations 1 to 4, only 3 and 4 run.
    bool MigrateIn(std::string& error) {
        if (!Exec("CREATE TABLE IF NOT EXISTS schema_version("
                  "  version INTEGER PRIMARY KEY,"
                  "  applied INTEGER NOT NULL,"
                  "  what TEXT NOT NULL)",
                  error))
            return false;
        Statement st(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
        if (sqlite3_step(st.s) != SQLITE_ROW) {
            Fail(error);
            return false;
        }
        const int64_t current = st.ColumnInt(0);
        if (current > LatestSchema()) {
            error = NewerSchemaError(int(current));
            return false;
        }
        for (const Migration& m : Migrations()) {
            if (m.version <= current) continue;
            // The migration number is prefixed to the message so the failing step can be
            // identified.
            if (!Exec(m.sqlite, error)) {
                error = "migration " + std::to_string(m.version) + ": " + error;
                return false;
            }
            Statement mark(db_, "INSERT INTO schema_version(version, applied, what) VALUES(?1, ?2, ?3)");
            mark.Int(1, m.version);
            mark.Int(2, Now());
            mark.Text(3, m.what);
            if (sqlite3_step(mark.s) != SQLITE_DONE) {
                Fail(error);
                return false;
            }
        }
        return true;
    }

    // Reads nine consecutive columns starting at `from`. Each SELECT that uses it must list score
    // through bests in exactly this order.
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

    // sqlite3_changes is 1 only when the row was really inserted; an ignored duplicate leaves it
    // 0, which maps to Taken.
    Created InsertUser(const std::string& user, const std::string& hash, int64_t created, std::string& error) {
        Statement st(db_, "INSERT OR IGNORE INTO users(name, pwhash, created) VALUES(?1, ?2, ?3)");
        if (!st.Ready()) return Fail(error), Created::Failed;
        st.Text(1, user);
        st.Text(2, hash);
        st.Int(3, created);
        if (sqlite3_step(st.s) != SQLITE_DONE) {
            Fail(error);
            return Created::Failed;
        }
        return sqlite3_changes(db_) == 1 ? Created::Added : Created::Taken;
    }

    // The table number is derived as mode + 100·level + 1000·flags. For example mode 2, level 3
    // and flags 1 give 2 + 300 + 1000 = 1302, the value Table filters on. An ignored insert
    // reports AlreadyThere.
    Stored InsertRecord(const std::string& user, const StoredRecord& r, int64_t received, std::string& error) {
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
        st.Int(12, received);
        if (sqlite3_step(st.s) != SQLITE_DONE) {
            Fail(error);
            return Stored::Failed;
        }
        return sqlite3_changes(db_) == 1 ? Stored::Added : Stored::AlreadyThere;
    }

    // Accounts are streamed in rowid order, then records in id order. The inner JOIN omits records
    // whose user has no row in users. A record is exported as verified only when its replay bytes
    // exist too.
    bool DumpIn(const std::function<bool(const AccountRow&)>& account, const std::function<bool(const RecordRow&)>& record,
                std::string& error) {
        {
            // The inner block finalizes the accounts statement before the records query is
            // prepared.
            Statement st(db_, "SELECT name, pwhash, created FROM users ORDER BY rowid");
            int rc;
            while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
                if (!account({st.ColumnText(0), st.ColumnText(1), st.ColumnInt(2)})) return false;
            if (rc != SQLITE_DONE) {
                Fail(error);
                return false;
            }
        }
        Statement st(db_,
                     "SELECT score, records.name, badges, stamp, level, mode, flags, quit, bests, user, pwhash, "
                     "received, verified, bytes, verified_at FROM records JOIN users ON users.name = records.user "
                     "LEFT JOIN replays ON replays.record = records.id ORDER BY records.id");
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            RecordRow row;
            row.record = RecordAt(st, 0);
            row.user = st.ColumnText(9);
            row.userHash = st.ColumnText(10);
            row.received = st.ColumnInt(11);
            row.verified = st.ColumnInt(12) == 1 && sqlite3_column_type(st.s, 13) == SQLITE_BLOB;
            if (row.verified) row.replay = st.ColumnBlob(13);
            if (row.verified) row.verifiedAt = st.ColumnInt(14);
            if (!record(row)) return false;
        }
        if (rc == SQLITE_DONE) return true;
        Fail(error);
        return false;
    }

    // One connection for the whole store. lock_ serializes every public call on it, and SQLite's
    // full-mutex mode is a second guard.
    sqlite3* db_ = nullptr;
    std::mutex lock_;
};

}  // namespace

// Returns nullptr with error set when opening or migrating fails. Destroying the half-opened store
// then closes any handle it holds.
std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, std::string& error) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(path, error)) return nullptr;
    return store;
}
