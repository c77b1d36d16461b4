// The score server's databases: schema versions (an older database is
// upgraded, a newer one refused), several servers on one PostgreSQL
// database with one killed mid-burst, a database that goes away and comes
// back, and the copy from SQLite to PostgreSQL (and back, with the verified
// records' replays).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "online/online.h"
#include "online/thttp.h"
#include "scores/scramble.h"
#include "server/schema.h"
#include "tests/net_fixtures.h"
#include "tests/pg_cluster.h"
#include "tests/replay_games.h"

namespace {

struct Reply {
    int status = 0;
    std::string body;
};

Reply Ask(const std::string& address, const std::string& path) {
    Thttp http;
    Reply r;
    if (http.Open(address, 1) != 1) return r;
    const std::string raw = http.Get(path);
    r.status = ReplyStatus(raw);
    r.body = ReplyBody(raw);
    return r;
}

std::string Login(const std::string& user, const std::string& password) {
    return "/enscore/login.php?week=275&input=" +
           Scramble(user + "|" + Scramble(user + "|" + password, CredentialKey), "");
}

std::string Submit(const std::string& user, const std::string& password, int64_t score, int64_t stamp, int mode = 0) {
    Scores s;
    s.Score = score;
    s.Timestamp = stamp;
    s.GameMode = mode;
    s.Name = user;
    ScoreBook.OnlineUser = user;
    ScoreBook.OnlinePassword = password;
    return "/enscore/scores.php?Week=275&Input=" + SubmissionInput(s);
}

// Runs the server program to its end; its exit status and all it printed.
int RunServer(const std::vector<std::string>& args, std::string& output) {
    char tmpl[] = "/tmp/mrd-run-XXXXXX";
    const int fd = mkstemp(tmpl);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv = {const_cast<char*>(MRD_SCORE_SERVER)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MRD_SCORE_SERVER, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(fd);
    output = FileBytes(tmpl);
    unlink(tmpl);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SqliteExec(const std::string& path, const std::string& sql) {
    sqlite3* h = nullptr;
    bool ok = sqlite3_open(path.c_str(), &h) == SQLITE_OK &&
              sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// A database of either store, made empty for a test.
struct TestDatabase {
    explicit TestDatabase(const std::string& kind) : postgres(kind == "postgresql") {
        if (postgres) {
            std::string error;
            started = cluster.Start(error);
            EXPECT_TRUE(started) << error;
            name = started ? cluster.NewDatabase("scores") : "";
        } else {
            started = true;
            name = "sqlite:" + files.db;
        }
    }
    // Runs statements in the database, as they are (no server involved).
    bool Exec(const std::string& sql) {
        std::string error;
        if (!postgres) return SqliteExec(files.db, sql);
        const bool ok = cluster.Exec("scores", sql, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    int64_t Query(const std::string& sql) { return QueryStore(name, sql); }
    const char* Dialect(const Migration& m) const { return postgres ? m.postgres : m.sqlite; }

    bool postgres;
    bool started = false;
    PostgresCluster cluster;
    ScoreServerProcess files;  // its folder holds the SQLite file
    std::string name;
};

class Stores : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { BuildDefaultKey(); }
    void TearDown() override {
        ScoreBook.OnlineUser.clear();
        ScoreBook.OnlinePassword.clear();
    }
};

}  // namespace

TEST_P(Stores, ANewDatabaseGetsEveryMigrationRecorded) {
    TestDatabase db(GetParam());
    ASSERT_TRUE(db.started);
    db.files.store = db.name;
    ASSERT_TRUE(db.files.Start());
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM schema_version"), int64_t(Migrations().size()));
    EXPECT_EQ(db.Query("SELECT MAX(version) FROM schema_version"), LatestSchema());
    // A second server on the same database changes nothing.
    ScoreServerProcess second;
    second.store = db.name;
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM schema_version"), int64_t(Migrations().size()));
    EXPECT_EQ(second.Stop(), 0);
}

TEST_P(Stores, AnOlderDatabaseIsUpgradedWithItsRows) {
    TestDatabase db(GetParam());
    ASSERT_TRUE(db.started);
    // What the first release made, with an account and a record in it.
    const Migration& first = Migrations().front();
    ASSERT_TRUE(db.Exec(std::string("CREATE TABLE schema_version(version INTEGER PRIMARY KEY, applied BIGINT NOT "
                                    "NULL, what TEXT NOT NULL);") +
                        db.Dialect(first) +
                        "INSERT INTO schema_version VALUES(1, 1, 'accounts and records');"
                        "INSERT INTO users VALUES('alice', 'x', 5);"
                        "INSERT INTO records(\"user\", tableno, score, name, badges, stamp, level, mode, flags, quit, "
                        "bests, received) VALUES('alice', 0, 40, 'Ann', 0, 9000, 0, 0, 0, 0, "
                        "'0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1', 7);"));
    db.files.store = db.name;
    ASSERT_TRUE(db.files.Start());
    EXPECT_EQ(db.Query("SELECT MAX(version) FROM schema_version"), LatestSchema());
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM schema_version"), int64_t(Migrations().size()));
    EXPECT_EQ(Ask(db.files.Address(), "/enscore/tables/275/0.txt").body.rfind("40|Ann|0|9000|", 0), 0u);
    EXPECT_EQ(db.Query("SELECT received FROM records"), 7);
    EXPECT_EQ(db.Query("SELECT created FROM users"), 5);
}

TEST_P(Stores, ANewerDatabaseIsRefusedAndLeftAsItIs) {
    TestDatabase db(GetParam());
    ASSERT_TRUE(db.started);
    db.files.store = db.name;
    ASSERT_TRUE(db.files.Start());
    ASSERT_EQ(Ask(db.files.Address(), Login("alice", "s3cret")).body.rfind("Welcome!", 0), 0u);
    EXPECT_EQ(db.files.Stop(), 0);
    const int newer = LatestSchema() + 1;
    ASSERT_TRUE(db.Exec("INSERT INTO schema_version VALUES(" + std::to_string(newer) + ", 1, 'from the future')"));
    std::string output;
    EXPECT_EQ(RunServer({"--port", "0", "--db", db.name}, output), 1);
    EXPECT_NE(output.find("schema version " + std::to_string(newer) + ", newer than this server's"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("listening"), std::string::npos);
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(db.Query("SELECT MAX(version) FROM schema_version"), newer);
}

INSTANTIATE_TEST_SUITE_P(Both, Stores, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(SqliteStore, AFileFromBeforeVersionsIsTakenUpAsItIs) {
    ScoreServerProcess server;
    // The tables exactly as the server made them before it recorded versions.
    ASSERT_TRUE(SqliteExec(server.db, std::string("PRAGMA journal_mode=WAL;") + Migrations().front().sqlite +
                                          "INSERT INTO users VALUES('alice', 'x', 5);"
                                          "INSERT INTO records VALUES(1, 'alice', 0, 40, 'Ann', 0, 9000, 0, 0, 0, 0, "
                                          "'0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1', 7);"));
    ASSERT_TRUE(server.Start());
    BuildDefaultKey();
    EXPECT_EQ(Ask(server.Address(), "/enscore/tables/275/0.txt").body.rfind("40|Ann|0|9000|", 0), 0u);
    EXPECT_EQ(QueryStore(server.db, "SELECT MAX(version) FROM schema_version"), LatestSchema());
    EXPECT_EQ(QueryStore(server.db, "SELECT received FROM records"), 7);
}

// Three servers on one database, 8 clients registering and submitting at
// once through all of them; one server is killed (SIGKILL) in the middle.
// A client whose server does not answer tries the next, as a player's game
// tries again later. Every answered record and account is there once.
TEST(PostgresStore, ThreeServersOneKilledLoseAndDoubleNothing) {
    BuildDefaultKey();
    PostgresCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    const std::string db = cluster.NewDatabase("scores");
    ScoreServerProcess servers[3];
    {
        // Started at once: their migrations meet on the fresh database.
        for (ScoreServerProcess& s : servers) {
            s.store = db;
            ASSERT_TRUE(s.Launch({"--db-pool", "3", "--signups", "1000"}));
        }
        for (ScoreServerProcess& s : servers) ASSERT_TRUE(s.Listening());
    }
    const std::string addresses[3] = {servers[0].Address(), servers[1].Address(), servers[2].Address()};
    EXPECT_EQ(cluster.Query("scores", "SELECT COUNT(*) FROM schema_version"), int64_t(Migrations().size()));

    struct Step {
        std::string path, user;
        int64_t stamp = 0;  // 0: a log-in
    };
    const int Clients = 8, Records = 5;
    std::vector<std::vector<Step>> plans(Clients);
    for (int c = 0; c < Clients; ++c) {
        const std::string user = "player" + std::to_string(c), password = "pass" + std::to_string(c);
        plans[size_t(c)].push_back({Login("contested", password), "contested"});  // one name for all
        plans[size_t(c)].push_back({Login(user, password), user});
        for (int i = 0; i < Records; ++i) {
            const int64_t stamp = 70000 + 100 * c + i;
            plans[size_t(c)].push_back({Submit(user, password, 10 * c + i, stamp, i % 3), user, stamp});
        }
    }
    HttpLimits.ThttpReadTimeoutMs = 120000;
    std::atomic<int> answered{0};
    std::vector<std::vector<std::string>> answers(Clients);
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&, c] {
            int next = c;
            for (const Step& step : plans[size_t(c)]) {
                Reply r;
                for (int tries = 0; tries < 6 && r.status != 200; ++tries) r = Ask(addresses[next++ % 3], step.path);
                answers[size_t(c)].push_back(r.status == 200 ? r.body : "status " + std::to_string(r.status));
                ++answered;
            }
        });
    const int Total = Clients * (2 + Records);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (answered < Total / 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LT(answered.load(), Total) << "the kill comes in the middle of the burst";
    servers[1].Kill();
    for (std::thread& t : clients) t.join();

    int welcomes = 0, correct = 0, wrong = 0;
    for (int c = 0; c < Clients; ++c) {
        const std::vector<std::string>& got = answers[size_t(c)];
        ASSERT_EQ(got.size(), plans[size_t(c)].size());
        if (got[0].rfind("Welcome!", 0) == 0) ++welcomes;
        if (got[0].rfind("Password Correct", 0) == 0) ++correct;
        if (got[0] == "Wrong Password") ++wrong;
        EXPECT_TRUE(got[1].rfind("Welcome!", 0) == 0 || got[1].rfind("Password Correct", 0) == 0) << "[" << got[1] << "]";
        for (size_t i = 2; i < got.size(); ++i) {
            const Step& step = plans[size_t(c)][i];
            EXPECT_TRUE(got[i] == "Score Stored" || got[i] == "Score Already Stored") << "record " << step.stamp << " [" << got[i] << "]";
            EXPECT_EQ(cluster.Query("scores", "SELECT COUNT(*) FROM records WHERE \"user\" = '" + step.user +
                                                  "' AND stamp = " + std::to_string(step.stamp)),
                      1);
        }
    }
    // The name went to one client; the others were told it is taken.
    EXPECT_LE(welcomes, 1);
    EXPECT_EQ(welcomes + correct, 1);
    EXPECT_EQ(wrong, Clients - 1);
    EXPECT_EQ(cluster.Query("scores", "SELECT COUNT(*) FROM users"), Clients + 1);
    EXPECT_EQ(cluster.Query("scores", "SELECT COUNT(*) FROM records"), Clients * Records);
    EXPECT_EQ(servers[0].Stop(), 0);
    EXPECT_EQ(servers[2].Stop(), 0);
}

// The database goes away under a running server: the server answers 503,
// logs it and stays up; when the database is back, so is the service, and
// nothing was stored while it was away.
TEST(PostgresStore, ALostDatabaseIsAnswered503UntilItIsBack) {
    BuildDefaultKey();
    PostgresCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    ScoreServerProcess server;
    server.store = cluster.NewDatabase("scores");
    ASSERT_TRUE(server.Start());
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).body.rfind("Welcome!", 0), 0u);
    ASSERT_EQ(Ask(at, Submit("alice", "s3cret", 40, 9000)).body, "Score Stored");

    // Its connections cut by the database: the next call takes a new one.
    ASSERT_TRUE(cluster.Exec("postgres",
                             "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                             "WHERE application_name = 'mrdangleton-scores'",
                             error))
        << error;
    EXPECT_EQ(Ask(at, "/enscore/tables/275/0.txt").status, 200);

    cluster.Stop();
    const std::string paths[] = {"/enscore/tables/275/0.txt", Login("alice", "s3cret"), Login("newbie", "s3cret"),
                                 Submit("alice", "s3cret", 50, 9001)};
    for (int round = 0; round < 2; ++round)
        for (const std::string& path : paths) EXPECT_EQ(Ask(at, path).status, 503) << path;
    int status = 0;
    EXPECT_EQ(waitpid(server.pid, &status, WNOHANG), 0) << "the server is still up";
    EXPECT_NE(server.Log().find("database unavailable"), std::string::npos) << server.Log();

    ASSERT_TRUE(cluster.Start(error)) << error;
    Reply back;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (back.status != 200 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        back = Ask(at, "/enscore/tables/275/0.txt");
    }
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(cluster.Query("scores", "SELECT COUNT(*) FROM records"), 1);
    EXPECT_EQ(cluster.Query("scores", "SELECT COUNT(*) FROM users"), 1);
    EXPECT_EQ(Ask(at, Submit("alice", "s3cret", 50, 9001)).body, "Score Stored");
    EXPECT_NE(server.Log().find("database connection restored"), std::string::npos);
    EXPECT_EQ(server.Stop(), 0);
}

// A populated SQLite database copied into PostgreSQL: accounts with their
// hashes and times, records with theirs; a second run adds nothing; a
// namesake already in the target keeps the name and gets no records.
TEST(PostgresStore, TheCopyFromSqliteTakesEverythingOnce) {
    BuildDefaultKey();
    ScoreServerProcess old;
    ASSERT_TRUE(old.Start());
    const std::string users[] = {"alice", "bobby", "Jos\xE9", "carol"};
    int records = 0;
    for (const std::string& u : users) {
        ASSERT_EQ(Ask(old.Address(), Login(u, u + "pw")).body.rfind("Welcome!", 0), 0u);
        for (int i = 0; i < 4; ++i, ++records)
            ASSERT_EQ(Ask(old.Address(), Submit(u, u + "pw", 100 + records, 5000 + records, i % 3)).body,
                      "Score Stored");
    }
    EXPECT_EQ(old.Stop(), 0);

    PostgresCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    ScoreServerProcess fresh;
    fresh.store = cluster.NewDatabase("scores");
    ASSERT_TRUE(fresh.Start());
    // Someone took the name carol on the new server before the move.
    ASSERT_EQ(Ask(fresh.Address(), Login("carol", "another")).body.rfind("Welcome!", 0), 0u);

    std::string output;
    ASSERT_EQ(RunServer({"--migrate-from", "sqlite:" + old.db, "--db", fresh.store}, output), 0) << output;
    EXPECT_NE(output.find("accounts: 4 read, 3 added"), std::string::npos) << output;
    EXPECT_NE(output.find("records: 16 read, 12 added, 4 skipped"), std::string::npos) << output;
    ASSERT_EQ(RunServer({"--migrate-from", "sqlite:" + old.db, "--db", fresh.store}, output), 0) << output;
    EXPECT_NE(output.find("accounts: 4 read, 0 added"), std::string::npos) << output;
    EXPECT_NE(output.find("records: 16 read, 0 added, 4 skipped"), std::string::npos) << output;

    const char* sums[] = {"SELECT COUNT(*) FROM records WHERE \"user\" <> 'carol'",
                          "SELECT SUM(received) FROM records WHERE \"user\" <> 'carol'",
                          "SELECT SUM(score * stamp) FROM records WHERE \"user\" <> 'carol'",
                          "SELECT SUM(created) FROM users WHERE name <> 'carol'",
                          "SELECT SUM(LENGTH(pwhash)) FROM users WHERE name <> 'carol'"};
    for (const char* sql : sums) EXPECT_EQ(QueryStore(fresh.store, sql), QueryStore(old.db, sql)) << sql;
    EXPECT_EQ(QueryStore(fresh.store, "SELECT COUNT(*) FROM records WHERE \"user\" = 'carol'"), 0);
    // The hashes came along: the old passwords work on the new server.
    for (const std::string& u : users)
        EXPECT_EQ(Ask(fresh.Address(), Login(u, u + "pw")).body.rfind(u == "carol" ? "Wrong" : "Password Correct", 0),
                  0u)
            << u;
    ASSERT_TRUE(old.Start());
    for (const char* table : {"0", "1", "2"}) {
        const std::string path = std::string("/enscore/tables/275/") + table + ".txt";
        std::string expected = Ask(old.Address(), path).body, got = Ask(fresh.Address(), path).body;
        EXPECT_EQ(got.empty(), false);
        // carol's rows are the old server's only.
        std::string kept;
        for (size_t at = 0; at < expected.size();) {
            const size_t end = expected.find('\n', expected.find('\n', at) + 1);
            const std::string two = expected.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            if (two.find("|carol|") == std::string::npos) kept += two;
            at = end == std::string::npos ? expected.size() : end + 1;
        }
        while (!kept.empty() && kept.back() == '\n') kept.pop_back();
        EXPECT_EQ(got, kept) << table;
    }
}

// The limits on guessing and on new accounts hold across the processes on
// one database: a guesser taking turns between two servers is locked out
// of both after the same number of guesses as on one.
TEST(PostgresStore, TwoServersShareTheLogInLimits) {
    BuildDefaultKey();
    PostgresCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;
    const std::string db = cluster.NewDatabase("scores");
    ScoreServerProcess a, b;
    a.store = b.store = db;
    ASSERT_TRUE(a.Start({"--signups", "3"}));
    ASSERT_TRUE(b.Start({"--signups", "3"}));
    const std::string at[2] = {a.Address(), b.Address()};
    ASSERT_EQ(Ask(at[0], Login("alice", "s3cret")).body.rfind("Welcome!", 0), 0u);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Ask(at[i % 2], Login("alice", "guess" + std::to_string(i))).body, "Wrong Password");
    EXPECT_EQ(Ask(at[0], Login("alice", "s3cret")).status, 429);
    EXPECT_EQ(Ask(at[1], Login("alice", "s3cret")).status, 429);
    EXPECT_EQ(Ask(at[1], Submit("alice", "s3cret", 40, 9000)).status, 429);
    // Two more accounts (three from this address in all), one on each...
    EXPECT_EQ(Ask(at[0], Login("bobby", "s3cret")).body.rfind("Welcome!", 0), 0u);
    EXPECT_EQ(Ask(at[1], Login("carol", "s3cret")).body.rfind("Welcome!", 0), 0u);
    // ...and the fourth is refused by either.
    EXPECT_EQ(Ask(at[0], Login("daisy", "s3cret")).status, 429);
    EXPECT_EQ(Ask(at[1], Login("daisy", "s3cret")).status, 429);
    EXPECT_EQ(cluster.Query("scores", "SELECT COUNT(*) FROM users"), 3);
    EXPECT_EQ(a.Stop(), 0);
    EXPECT_EQ(b.Stop(), 0);
}

namespace {

// Bytes as SQL of either dialect (a BLOB or a BYTEA).
std::string BytesSql(bool postgres, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return postgres ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
}

// Marks a record verified with its replay bytes, as the server would.
std::string MarkSql(bool postgres, int64_t stamp, const std::string& bytes) {
    const std::string id = "(SELECT id FROM records WHERE stamp = " + std::to_string(stamp) + ")";
    return "UPDATE records SET verified = 1 WHERE stamp = " + std::to_string(stamp) +
           "; INSERT INTO replays(record, bytes, verified_at) VALUES(" + id + ", " + BytesSql(postgres, bytes) + ", 9)";
}

// The body of a download of a replay (status and bytes).
std::pair<int, std::string> Download(int port, int64_t id) {
    const RawReply r = Exchange(port, "GET //enscore/replays/" + std::to_string(id) + ".rpl HTTP/1.0\n\n");
    return {r.status, r.body};
}

// The replay id of the record of a timestamp in a table file with ids.
int64_t ReplayIdOf(const std::string& at, int table, int64_t stamp) {
    const std::string body = Ask(at, "/enscore/tables/275/" + std::to_string(table) + ".txt?replays=1").body;
    const std::string key = "|" + std::to_string(stamp) + "|";
    const size_t line = body.find(key);
    if (line == std::string::npos) return -1;
    const size_t end = body.find('\n', line);
    const std::string record = body.substr(0, end);
    return std::atoll(record.c_str() + record.rfind('|') + 1);
}

}  // namespace

TEST_P(Stores, ASchemaTwoDatabaseGainsVerifiedRecordsAndReplays) {
    TestDatabase db(GetParam());
    ASSERT_TRUE(db.started);
    // The tables before replays were verified, with a record in them.
    ASSERT_TRUE(db.Exec(std::string("CREATE TABLE schema_version(version INTEGER PRIMARY KEY, applied BIGINT NOT "
                                    "NULL, what TEXT NOT NULL);") +
                        db.Dialect(Migrations()[0]) + db.Dialect(Migrations()[1]) +
                        "INSERT INTO schema_version VALUES(1, 1, 'accounts and records');"
                        "INSERT INTO schema_version VALUES(2, 2, 'shared counts');"
                        "INSERT INTO users VALUES('alice', 'x', 5);"
                        "INSERT INTO records(\"user\", tableno, score, name, badges, stamp, level, mode, flags, quit, "
                        "bests, received) VALUES('alice', 0, 40, 'Ann', 0, 9000, 0, 0, 0, 0, "
                        "'0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1', 7);"));
    db.files.store = db.name;
    ASSERT_TRUE(db.files.Start());
    const std::string at = db.files.Address();
    EXPECT_EQ(db.Query("SELECT MAX(version) FROM schema_version"), 3);
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM records WHERE verified = 0"), 1) << "an older record is not verified";
    EXPECT_EQ(ReplayIdOf(at, 0, 9000), 0);
    EXPECT_EQ(Ask(at, "/enscore/tables/275/0.txt").body.rfind("40|Ann|0|9000|0|0|0|0\n", 0), 0u);
    // The new tables work: a replay kept beside it is listed and served.
    const std::string bytes("MRD\0\r\n\xff\x80 replay", 14);
    ASSERT_TRUE(db.Exec(MarkSql(db.postgres, 9000, bytes)));
    const int64_t id = ReplayIdOf(at, 0, 9000);
    EXPECT_GT(id, 0);
    EXPECT_EQ(Download(db.files.port, id), std::make_pair(200, bytes));
}

// The copy tool both ways, SQLite to PostgreSQL and back: the verified
// marks and the replays' bytes come along, once.
TEST_P(Stores, TheCopyCarriesVerifiedMarksAndReplays) {
    const bool toPostgres = std::string(GetParam()) == "sqlite";
    TestDatabase from(GetParam()), to(toPostgres ? "postgresql" : "sqlite");
    ASSERT_TRUE(from.started && to.started);
    from.files.store = from.name;
    ASSERT_TRUE(from.files.Start());
    ASSERT_EQ(Ask(from.files.Address(), Login("alice", "s3cret")).body.rfind("Welcome!", 0), 0u);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Ask(from.files.Address(), Submit("alice", "s3cret", 100 + i, 9000 + i)).body, "Score Stored");
    EXPECT_EQ(from.files.Stop(), 0);
    // Two verified, one of them a large replay with every byte value.
    std::string large;
    for (int i = 0; i < 200000; ++i) large += char((i * 7 + i / 256) & 255);
    const std::string small("\0\n\r\xff", 4);
    ASSERT_TRUE(from.Exec(MarkSql(from.postgres, 9000, small)));
    ASSERT_TRUE(from.Exec(MarkSql(from.postgres, 9002, large)));

    std::string output;
    ASSERT_EQ(RunServer({"--migrate-from", from.name, "--db", to.name}, output), 0) << output;
    EXPECT_NE(output.find("records: 3 read, 3 added, 0 skipped, 2 verified"), std::string::npos) << output;
    ASSERT_EQ(RunServer({"--migrate-from", from.name, "--db", to.name}, output), 0) << output;
    EXPECT_NE(output.find("records: 3 read, 0 added, 0 skipped, 0 verified"), std::string::npos) << output;
    EXPECT_EQ(to.Query("SELECT COUNT(*) FROM records WHERE verified = 1"), 2);
    EXPECT_EQ(to.Query("SELECT COUNT(*) FROM replays"), 2);

    to.files.store = to.name;
    ASSERT_TRUE(to.files.Start());
    const std::string at = to.files.Address();
    EXPECT_EQ(ReplayIdOf(at, 0, 9001), 0);
    const int64_t a = ReplayIdOf(at, 0, 9000), b = ReplayIdOf(at, 0, 9002);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(Download(to.files.port, a), std::make_pair(200, small));
    EXPECT_EQ(Download(to.files.port, b), std::make_pair(200, large));
}
