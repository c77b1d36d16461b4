// store_postgres.cpp — ScoreStore over PostgreSQL (libpq).
//
// Each process keeps a pool of at most StoreSettings::poolSize connections,
// opened when first needed. A call borrows one, and waits a few seconds for
// one when all are busy. A connection found lost during a call is dropped
// (with the other idle ones, which most often went with it) and the call is
// made once more on a new connection: every write is idempotent (a second
// insert of the same account or record changes nothing), so a retry never
// stores twice. When the database cannot be reached the call fails at once
// with DatabaseUnavailable for a second before the next attempt to connect,
// and the change from reachable to not and back is logged once each way.
//
// Names and texts are the game's 8-bit characters: the connections speak
// LATIN1, which PostgreSQL converts to and from the database's encoding, so
// every byte comes back as it went in.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "server/schema.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;
const auto PoolWait = std::chrono::seconds(5);
const auto ReconnectPause = std::chrono::seconds(1);
const long long MigrationLock = 0x6d72642d73636f72LL;  // any fixed number: "mrd-scor"
const int DumpPage = 1000;
// Records come with their replays (up to a megabyte each): fewer at a time.
const int RecordPage = 100;

int64_t Now() { return int64_t(std::time(nullptr)); }

struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* result) : r(result) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(r); }
    bool Ok() const {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int Rows() const { return PQntuples(r); }
    bool Changed() const { return std::strcmp(PQcmdTuples(r), "1") == 0; }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(r, row, column), size_t(PQgetlength(r, row, column)));
    }
    int64_t Int(int row, int column) const { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }
};

// Runs a statement with text parameters.
PGresult* Exec(PGconn* c, const char* sql, const std::vector<std::string>& params = {}) {
    if (params.empty()) return PQexec(c, sql);
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    return PQexecParams(c, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
}

// The statements of every request, prepared once per connection.
const char* const TableSql =
    "SELECT score, name, badges, stamp, level, mode, flags, quit, bests, received, "
    "CASE WHEN verified = 1 THEN id ELSE 0 END, COALESCE(verified_at, 0) FROM records "
    "LEFT JOIN replays ON replays.record = records.id "
    "WHERE tableno = $1 ORDER BY score DESC, stamp DESC LIMIT $2";
// Only the verified ones (the partial index holds just them).
const char* const VerifiedTableSql =
    "SELECT score, name, badges, stamp, level, mode, flags, quit, bests, received, id, COALESCE(verified_at, 0) "
    "FROM records LEFT JOIN replays ON replays.record = records.id "
    "WHERE tableno = $1 AND verified = 1 ORDER BY score DESC, stamp DESC LIMIT $2";
const char* const HashSql = "SELECT pwhash FROM users WHERE name = $1";

PGresult* ExecPrepared(PGconn* c, const char* name, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    return PQexecPrepared(c, name, int(values.size()), values.data(), nullptr, nullptr, 0);
}

// True when a failure means the connection is gone (or the server is going
// away or not ready), not that the statement was wrong.
bool ConnectionLost(PGconn* c, const Result& r) {
    if (PQstatus(c) != CONNECTION_OK) return true;
    const char* state = PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
    if (!state) return r.r == nullptr;
    return std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P0", 4) == 0;
}

std::string MessageOf(PGconn* c) {
    std::string m = PQerrorMessage(c);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    for (char& ch : m)
        if (ch == '\n') ch = ' ';
    return m;
}

enum class Step { Done, Failed, Lost };

class PostgresStore : public ScoreStore {
public:
    PostgresStore(std::string conninfo, const StoreSettings& settings)
        : conninfo_(std::move(conninfo)), size_(settings.poolSize > 0 ? settings.poolSize : 1), log_(settings.log) {
        if (!log_) log_ = [](const std::string& line) { std::fprintf(stderr, "mrdangleton-scores: %s\n", line.c_str()); };
    }

    ~PostgresStore() override {
        for (PGconn* c : idle_) PQfinish(c);
    }

    bool Open(std::string& error) {
        // The statements are prepared on connections made once the tables
        // are there.
        PGconn* c = ConnectOnly(error);
        if (!c) return false;
        const bool ok = Migrate(c, error);
        PQfinish(c);
        migrated_ = ok;
        return ok;
    }

    Found HashOf(const std::string& user, std::string& hash, std::string& error) override {
        Found found = Found::Failed;
        Run("reading an account", error, [&](PGconn* c, std::string& why) {
            Result r(ExecPrepared(c, "hash", {user}));
            if (!r.Ok()) return Fail(c, r, why);
            found = r.Rows() == 1 ? Found::Yes : Found::No;
            if (found == Found::Yes) hash = r.Text(0, 0);
            return Step::Done;
        });
        return found;
    }

    Created AddUser(const std::string& user, const std::string& hash, std::string& error) override {
        Created created = Created::Failed;
        Run("adding an account", error, [&](PGconn* c, std::string& why) {
            Result r(Exec(c, "INSERT INTO users(name, pwhash, created) VALUES($1, $2, $3) ON CONFLICT (name) DO NOTHING",
                          {user, hash, std::to_string(Now())}));
            if (!r.Ok()) return Fail(c, r, why);
            created = r.Changed() ? Created::Added : Created::Taken;
            return Step::Done;
        });
        return created;
    }

    Stored Add(const std::string& user, const StoredRecord& r, std::string& error) override {
        Stored stored = Stored::Failed;
        Run("adding a record", error, [&](PGconn* c, std::string& why) {
            Result q(Exec(c, InsertRecordSql, RecordParams(user, r, Now())));
            if (!q.Ok()) return Fail(c, q, why);
            stored = q.Changed() ? Stored::Added : Stored::AlreadyThere;
            return Step::Done;
        });
        return stored;
    }

    bool Table(int64_t table, int limit, bool verifiedOnly, std::vector<StoredRecord>& rows,
               std::string& error) override {
        return Run("reading a table", error, [&](PGconn* c, std::string& why) {
            Result r(ExecPrepared(c, verifiedOnly ? "verified_table" : "table",
                                  {std::to_string(table), std::to_string(limit)}));
            if (!r.Ok()) return Fail(c, r, why);
            rows.clear();
            for (int i = 0; i < r.Rows(); ++i) {
                rows.push_back(RecordAt(r, i, 0));
                rows.back().received = r.Int(i, 9);
                rows.back().replayId = r.Int(i, 10);
                rows.back().verifiedAt = r.Int(i, 11);
            }
            return Step::Done;
        });
    }

    Found FindRecord(const std::string& user, int64_t timestamp, FoundRecord& found, std::string& error) override {
        Found out = Found::Failed;
        Run("reading a record", error, [&](PGconn* c, std::string& why) {
            Result r(Exec(c,
                          "SELECT score, name, badges, stamp, level, mode, flags, quit, bests, received, id, verified "
                          "FROM records WHERE \"user\" = $1 AND stamp = $2",
                          {user, std::to_string(timestamp)}));
            if (!r.Ok()) return Fail(c, r, why);
            out = r.Rows() == 1 ? Found::Yes : Found::No;
            if (out == Found::Yes) {
                found.record = RecordAt(r, 0, 0);
                found.record.received = r.Int(0, 9);
                found.id = r.Int(0, 10);
                found.verified = r.Int(0, 11) == 1;
                found.record.replayId = found.verified ? found.id : 0;
            }
            return Step::Done;
        });
        return out;
    }

    Stored MarkVerified(int64_t id, const std::string& replay, std::string& error) override {
        Stored stored = Stored::Failed;
        Run("keeping a replay", error, [&](PGconn* c, std::string& why) {
            Result begin(Exec(c, "BEGIN"));
            if (!begin.Ok()) return Fail(c, begin, why);
            const Step step = MarkIn(c, id, Hex(replay), Now(), stored, why);
            if (step != Step::Done) {
                Result rollback(Exec(c, "ROLLBACK"));
                return step;
            }
            Result commit(Exec(c, "COMMIT"));
            return commit.Ok() ? Step::Done : Fail(c, commit, why);
        });
        return stored;
    }

    Found ReplayOf(int64_t id, std::string& replay, std::string& error) override {
        Found out = Found::Failed;
        Run("reading a replay", error, [&](PGconn* c, std::string& why) {
            Result r(Exec(c,
                          "SELECT encode(bytes, 'hex') FROM replays JOIN records ON records.id = replays.record "
                          "WHERE replays.record = $1 AND verified = 1",
                          {std::to_string(id)}));
            if (!r.Ok()) return Fail(c, r, why);
            out = r.Rows() == 1 ? Found::Yes : Found::No;
            if (out == Found::Yes && !Unhex(r.Text(0, 0), replay)) {
                why = "a replay's bytes came back unreadable";
                out = Found::Failed;
                return Step::Failed;
            }
            return Step::Done;
        });
        return out;
    }

    bool Healthy(std::string& error) override {
        return Run("reading the schema version", error, [&](PGconn* c, std::string& why) {
            Result r(Exec(c, "SELECT MAX(version) FROM schema_version"));
            return r.Ok() ? Step::Done : Fail(c, r, why);
        });
    }

    bool Dump(const std::function<bool(const AccountRow&)>& account, const std::function<bool(const RecordRow&)>& record,
              std::string& error) override {
        PGconn* c = Borrow(error);
        if (!c) return false;
        // One snapshot: the accounts and records seen belong together.
        Result begin(Exec(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        bool ok = begin.Ok() && DumpIn(c, account, record, error);
        if (!begin.Ok()) error = "reading the database: " + MessageOf(c);
        Result end(Exec(c, "COMMIT"));
        GiveBack(c);
        return ok;
    }

    bool Load(const std::vector<AccountRow>& accounts, const std::vector<RecordRow>& records, Loaded& added,
              std::string& error) override {
        Loaded n;
        const bool ok = Run("copying rows", error, [&](PGconn* c, std::string& why) {
            n = Loaded();
            Result begin(Exec(c, "BEGIN"));
            if (!begin.Ok()) return Fail(c, begin, why);
            const Step step = LoadIn(c, accounts, records, n, why);
            if (step != Step::Done) {
                Result rollback(Exec(c, "ROLLBACK"));
                return step;
            }
            Result commit(Exec(c, "COMMIT"));
            return commit.Ok() ? Step::Done : Fail(c, commit, why);
        });
        if (ok) {
            added.accounts += n.accounts;
            added.records += n.records;
            added.skipped += n.skipped;
            added.verified += n.verified;
        }
        return ok;
    }

    bool ReadLimits(const std::vector<std::string>& keys, std::vector<LimitCount>& counts,
                    std::string& error) override {
        std::string in;
        for (size_t i = 0; i < keys.size(); ++i) in += (i ? ", $" : "$") + std::to_string(i + 1);
        const std::string sql =
            "SELECT key, failures, window_start, locked_until, last_failure, locks, times FROM login_limits "
            "WHERE key IN (" + in + ")";
        return Run("reading the log-in limits", error, [&](PGconn* c, std::string& why) {
            Result r(Exec(c, sql.c_str(), keys));
            if (!r.Ok()) return Fail(c, r, why);
            counts.assign(keys.size(), LimitCount());
            for (int row = 0; row < r.Rows(); ++row)
                for (size_t i = 0; i < keys.size(); ++i)
                    if (keys[i] == r.Text(row, 0)) counts[i] = LimitAt(r, row, 1);
            return Step::Done;
        });
    }

    bool ChangeLimit(const std::string& key, double now, const std::function<void(LimitCount&)>& change,
                     std::string& error) override {
        return Run("counting a log-in limit", error, [&](PGconn* c, std::string& why) {
            Result begin(Exec(c, "BEGIN"));
            if (!begin.Ok()) return Fail(c, begin, why);
            // The row exists before it is locked, so that two processes
            // counting a new key wait for each other.
            Result made(Exec(c, "INSERT INTO login_limits(key) VALUES($1) ON CONFLICT (key) DO NOTHING", {key}));
            Result read(Exec(c,
                             "SELECT key, failures, window_start, locked_until, last_failure, locks, times "
                             "FROM login_limits WHERE key = $1 FOR UPDATE",
                             {key}));
            const Step step = !made.Ok() ? Fail(c, made, why) : !read.Ok() ? Fail(c, read, why) : Step::Done;
            if (step != Step::Done || read.Rows() != 1) {
                Result rollback(Exec(c, "ROLLBACK"));
                if (step == Step::Done) why = "the count vanished";
                return step == Step::Done ? Step::Failed : step;
            }
            LimitCount count = LimitAt(read, 0, 1);
            change(count);
            Result write(count.Empty() ? Exec(c, "DELETE FROM login_limits WHERE key = $1", {key})
                                       : Exec(c,
                                              "UPDATE login_limits SET failures = $2, window_start = $3, "
                                              "locked_until = $4, last_failure = $5, locks = $6, times = $7, "
                                              "last_seen = GREATEST(last_seen, $8) WHERE key = $1",
                                              {key, std::to_string(count.failures), Real(count.windowStart),
                                               Real(count.lockedUntil), Real(count.lastFailure),
                                               std::to_string(count.locks), TimesText(count.times), Real(now)}));
            if (!write.Ok()) {
                const Step failed = Fail(c, write, why);
                Result rollback(Exec(c, "ROLLBACK"));
                return failed;
            }
            Result commit(Exec(c, "COMMIT"));
            return commit.Ok() ? Step::Done : Fail(c, commit, why);
        });
    }

    bool PruneLimits(double before, double now, std::string& error) override {
        return Run("forgetting old log-in limits", error, [&](PGconn* c, std::string& why) {
            Result r(Exec(c, "DELETE FROM login_limits WHERE last_seen < $1 AND locked_until <= $2",
                          {Real(before), Real(now)}));
            return r.Ok() ? Step::Done : Fail(c, r, why);
        });
    }

private:
    // Bytes as the hexadecimal text that decode(..., 'hex') takes and
    // encode(..., 'hex') gives: the connection's text encoding cannot
    // change them on the way.
    static std::string Hex(const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        out.reserve(bytes.size() * 2);
        for (char ch : bytes) {
            const unsigned char b = static_cast<unsigned char>(ch);
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }
    static bool Unhex(const std::string& text, std::string& bytes) {
        if (text.size() % 2) return false;
        auto value = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        bytes.clear();
        bytes.reserve(text.size() / 2);
        for (size_t i = 0; i < text.size(); i += 2) {
            const int hi = value(text[i]), lo = value(text[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes += char(hi * 16 + lo);
        }
        return true;
    }

    // Within a transaction: marks record id verified and keeps its replay
    // (given in hexadecimal).
    static Step MarkIn(PGconn* c, int64_t id, const std::string& hex, int64_t now, Stored& stored, std::string& why) {
        Result mark(Exec(c, "UPDATE records SET verified = 1 WHERE id = $1 AND verified = 0", {std::to_string(id)}));
        if (!mark.Ok()) return Fail(c, mark, why);
        if (!mark.Changed()) {
            stored = Stored::AlreadyThere;
            return Step::Done;
        }
        Result keep(Exec(c,
                         "INSERT INTO replays(record, bytes, verified_at) VALUES($1, decode($2, 'hex'), $3) "
                         "ON CONFLICT (record) DO UPDATE SET bytes = EXCLUDED.bytes, "
                         "verified_at = EXCLUDED.verified_at",
                         {std::to_string(id), hex, std::to_string(now)}));
        if (!keep.Ok()) return Fail(c, keep, why);
        stored = Stored::Added;
        return Step::Done;
    }

    static std::string Real(double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.3f", v);
        return buf;
    }

    static LimitCount LimitAt(const Result& q, int row, int from) {
        LimitCount c;
        c.failures = int(q.Int(row, from));
        c.windowStart = std::strtod(PQgetvalue(q.r, row, from + 1), nullptr);
        c.lockedUntil = std::strtod(PQgetvalue(q.r, row, from + 2), nullptr);
        c.lastFailure = std::strtod(PQgetvalue(q.r, row, from + 3), nullptr);
        c.locks = int(q.Int(row, from + 4));
        c.times = TimesOf(q.Text(row, from + 5));
        return c;
    }

    static constexpr const char* InsertRecordSql =
        "INSERT INTO records(\"user\", tableno, score, name, badges, stamp, level, mode, flags, quit, bests, "
        "received) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT (\"user\", stamp) DO NOTHING";

    static std::vector<std::string> RecordParams(const std::string& user, const StoredRecord& r, int64_t received) {
        return {user,
                std::to_string(r.mode + 100 * r.level + 1000 * r.flags),
                std::to_string(r.score),
                r.name,
                std::to_string(r.badges),
                std::to_string(r.timestamp),
                std::to_string(r.level),
                std::to_string(r.mode),
                std::to_string(r.flags),
                std::to_string(r.quit),
                r.bests,
                std::to_string(received)};
    }

    static StoredRecord RecordAt(const Result& q, int row, int from) {
        StoredRecord r;
        r.score = q.Int(row, from);
        r.name = q.Text(row, from + 1);
        r.badges = q.Int(row, from + 2);
        r.timestamp = q.Int(row, from + 3);
        r.level = q.Int(row, from + 4);
        r.mode = q.Int(row, from + 5);
        r.flags = q.Int(row, from + 6);
        r.quit = q.Int(row, from + 7);
        r.bests = q.Text(row, from + 8);
        return r;
    }

    // A failed statement: Lost when the connection went with it.
    static Step Fail(PGconn* c, const Result& r, std::string& why) {
        why = r.r ? PQresultErrorMessage(r.r) : MessageOf(c);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        return ConnectionLost(c, r) ? Step::Lost : Step::Failed;
    }

    PGconn* Connect(std::string& error) {
        PGconn* c = ConnectOnly(error);
        if (!c || !migrated_) return c;
        for (const auto& [name, sql] : {std::pair<const char*, const char*>{"table", TableSql},
                                        {"verified_table", VerifiedTableSql},
                                        {"hash", HashSql}}) {
            Result r(PQprepare(c, name, sql, 0, nullptr));
            if (!r.Ok()) {
                error = "preparing: " + MessageOf(c);
                PQfinish(c);
                return nullptr;
            }
        }
        return c;
    }

    PGconn* ConnectOnly(std::string& error) {
        // Settings given in the connection string win over these defaults,
        // except the encoding, which the stored bytes depend on.
        const char* keys[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                              "application_name", "dbname", "client_encoding", nullptr};
        const char* values[] = {"5", "30", "10", "3", "mrdangleton-scores", conninfo_.c_str(), "LATIN1", nullptr};
        PGconn* c = PQconnectdbParams(keys, values, 1);
        if (c && PQstatus(c) == CONNECTION_OK) {
            // Notices ("already exists, skipping") are not for the log.
            PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
            return c;
        }
        error = c ? MessageOf(c) : "out of memory";
        PQfinish(c);
        return nullptr;
    }

    bool Migrate(PGconn* c, std::string& error) {
        Result begin(Exec(c, "BEGIN"));
        Result lock(Exec(c, "SELECT pg_advisory_xact_lock($1)", {std::to_string(MigrationLock)}));
        Result table(Exec(c,
                          "CREATE TABLE IF NOT EXISTS schema_version("
                          "  version INTEGER PRIMARY KEY,"
                          "  applied BIGINT NOT NULL,"
                          "  what TEXT NOT NULL)"));
        Result version(Exec(c, "SELECT COALESCE(MAX(version), 0) FROM schema_version"));
        if (!begin.Ok() || !lock.Ok() || !table.Ok() || !version.Ok()) {
            error = "reading the schema version: " + MessageOf(c);
            Result rollback(Exec(c, "ROLLBACK"));
            return false;
        }
        const int64_t current = version.Int(0, 0);
        bool ok = true;
        if (current > LatestSchema()) {
            error = NewerSchemaError(int(current));
            ok = false;
        }
        for (const Migration& m : Migrations()) {
            if (!ok || m.version <= current) continue;
            Result step(Exec(c, m.postgres));
            Result mark(Exec(c, "INSERT INTO schema_version(version, applied, what) VALUES($1, $2, $3)",
                             {std::to_string(m.version), std::to_string(Now()), m.what}));
            if (!step.Ok() || !mark.Ok()) {
                error = "migration " + std::to_string(m.version) + ": " +
                        (step.Ok() ? MessageOf(c) : std::string(PQresultErrorMessage(step.r)));
                ok = false;
            }
        }
        Result end(Exec(c, ok ? "COMMIT" : "ROLLBACK"));
        if (ok && !end.Ok()) {
            error = "migrating: " + MessageOf(c);
            ok = false;
        }
        return ok;
    }

    // A pooled connection, or null (error says why) when none can be had.
    PGconn* Borrow(std::string& error) {
        std::unique_lock<std::mutex> l(lock_);
        const auto until = Clock::now() + PoolWait;
        for (;;) {
            if (!idle_.empty()) {
                PGconn* c = idle_.back();
                idle_.pop_back();
                return c;
            }
            if (open_ < size_) {
                if (down_ && Clock::now() < retryAt_) {
                    error = std::string(DatabaseUnavailable) + ": " + lastError_;
                    return nullptr;
                }
                ++open_;
                l.unlock();
                std::string why;
                PGconn* c = Connect(why);
                l.lock();
                if (c) {
                    if (down_) log_("database connection restored");
                    down_ = false;
                    return c;
                }
                --open_;
                freed_.notify_one();
                MarkDown("cannot connect: " + why);
                error = std::string(DatabaseUnavailable) + ": " + lastError_;
                return nullptr;
            }
            if (freed_.wait_until(l, until) == std::cv_status::timeout && idle_.empty() && open_ >= size_) {
                error = std::string(DatabaseUnavailable) + ": all " + std::to_string(size_) +
                        " database connections stayed busy";
                return nullptr;
            }
        }
    }

    void GiveBack(PGconn* c) {
        std::lock_guard<std::mutex> g(lock_);
        if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE) {
            idle_.push_back(c);
        } else {
            PQfinish(c);
            --open_;
        }
        freed_.notify_one();
    }

    // A connection that was lost: it and the idle ones are closed.
    void Drop(PGconn* c, const std::string& why) {
        std::vector<PGconn*> idle;
        {
            std::lock_guard<std::mutex> g(lock_);
            idle.swap(idle_);
            open_ -= int(idle.size()) + 1;
            MarkDown("connection lost: " + why);
            retryAt_ = Clock::now();  // a new connection may be tried at once
            freed_.notify_all();
        }
        PQfinish(c);
        for (PGconn* i : idle) PQfinish(i);
    }

    // Called with lock_ held.
    void MarkDown(const std::string& why) {
        if (!down_) log_("database unavailable: " + why);
        down_ = true;
        lastError_ = why;
        retryAt_ = Clock::now() + ReconnectPause;
    }

    // Runs step on a pooled connection, once more on a new one when the
    // connection was lost on the way. False (error says why) when it failed.
    template <class Body>
    bool Run(const char* what, std::string& error, Body step) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string why;
            PGconn* c = Borrow(why);
            if (!c) {
                error = why;
                return false;
            }
            const Step s = step(c, why);
            if (s == Step::Lost) {
                Drop(c, why);
                error = std::string(DatabaseUnavailable) + ": " + what + ": " + why;
                continue;
            }
            GiveBack(c);
            if (s == Step::Done) return true;
            error = std::string(what) + ": " + why;
            return false;
        }
        return false;
    }

    bool DumpIn(PGconn* c, const std::function<bool(const AccountRow&)>& account,
                const std::function<bool(const RecordRow&)>& record, std::string& error) {
        std::string after;
        for (bool first = true;; first = false) {
            Result r(Exec(c,
                          first ? "SELECT name, pwhash, created FROM users ORDER BY name LIMIT $1"
                                : "SELECT name, pwhash, created FROM users WHERE name > $2 ORDER BY name LIMIT $1",
                          first ? std::vector<std::string>{std::to_string(DumpPage)}
                                : std::vector<std::string>{std::to_string(DumpPage), after}));
            if (!r.Ok()) {
                error = "reading the accounts: " + MessageOf(c);
                return false;
            }
            for (int i = 0; i < r.Rows(); ++i)
                if (!account({r.Text(i, 0), r.Text(i, 1), r.Int(i, 2)})) return false;
            if (r.Rows() < DumpPage) break;
            after = r.Text(r.Rows() - 1, 0);
        }
        int64_t last = 0;
        for (;;) {
            Result r(Exec(c,
                          "SELECT score, records.name, badges, stamp, level, mode, flags, quit, bests, \"user\", "
                          "pwhash, received, id, verified, encode(bytes, 'hex') FROM records "
                          "JOIN users ON users.name = records.\"user\" "
                          "LEFT JOIN replays ON replays.record = records.id "
                          "WHERE id > $1 ORDER BY id LIMIT $2",
                          {std::to_string(last), std::to_string(RecordPage)}));
            if (!r.Ok()) {
                error = "reading the records: " + MessageOf(c);
                return false;
            }
            for (int i = 0; i < r.Rows(); ++i) {
                RecordRow row;
                row.record = RecordAt(r, i, 0);
                row.user = r.Text(i, 9);
                row.userHash = r.Text(i, 10);
                row.received = r.Int(i, 11);
                row.verified = r.Int(i, 13) == 1 && !PQgetisnull(r.r, i, 14);
                if (row.verified && !Unhex(r.Text(i, 14), row.replay)) {
                    error = "reading the records: a replay's bytes came back unreadable";
                    return false;
                }
                if (!record(row)) return false;
            }
            if (r.Rows() < RecordPage) return true;
            last = r.Int(r.Rows() - 1, 12);
        }
    }

    Step LoadIn(PGconn* c, const std::vector<AccountRow>& accounts, const std::vector<RecordRow>& records, Loaded& n,
                std::string& why) {
        for (const AccountRow& a : accounts) {
            Result r(Exec(c, "INSERT INTO users(name, pwhash, created) VALUES($1, $2, $3) ON CONFLICT (name) DO NOTHING",
                          {a.name, a.hash, std::to_string(a.created)}));
            if (!r.Ok()) return Fail(c, r, why);
            if (r.Changed()) ++n.accounts;
        }
        for (const RecordRow& row : records) {
            Result owner(Exec(c, "SELECT pwhash FROM users WHERE name = $1", {row.user}));
            if (!owner.Ok()) return Fail(c, owner, why);
            if (owner.Rows() != 1 || owner.Text(0, 0) != row.userHash) {
                ++n.skipped;
                continue;
            }
            Result r(Exec(c, InsertRecordSql, RecordParams(row.user, row.record, row.received)));
            if (!r.Ok()) return Fail(c, r, why);
            if (r.Changed()) ++n.records;
            if (!row.verified) continue;
            // The verified mark and the replay, onto the record here when it
            // is the same game.
            Result same(Exec(c,
                             "SELECT id FROM records WHERE \"user\" = $1 AND stamp = $2 AND score = $3 AND mode = $4 "
                             "AND quit = $5 AND verified = 0",
                             {row.user, std::to_string(row.record.timestamp), std::to_string(row.record.score),
                              std::to_string(row.record.mode), std::to_string(row.record.quit)}));
            if (!same.Ok()) return Fail(c, same, why);
            if (same.Rows() != 1) continue;
            Stored stored = Stored::Failed;
            const Step step = MarkIn(c, same.Int(0, 0), Hex(row.replay), Now(), stored, why);
            if (step != Step::Done) return step;
            if (stored == Stored::Added) ++n.verified;
        }
        return Step::Done;
    }

    const std::string conninfo_;
    bool migrated_ = false;
    const int size_;
    std::function<void(const std::string&)> log_;
    std::mutex lock_;
    std::condition_variable freed_;
    std::vector<PGconn*> idle_;
    int open_ = 0;  // idle and borrowed
    bool down_ = false;
    Clock::time_point retryAt_;
    std::string lastError_;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& conninfo, const StoreSettings& settings,
                                              std::string& error) {
    auto store = std::make_unique<PostgresStore>(conninfo, settings);
    if (!store->Open(error)) return nullptr;
    return store;
}
