// mrdangleton-scores as a real process: the three paths, registration and
// passwords, deduplicated records, tables best first; bad paths, junk and
// huge inputs answered without a crash; a burst of 1000 requests from 8
// clients that loses no stored record. Every test runs on both stores: a
// SQLite file and a database of a throwaway PostgreSQL cluster.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "online/online.h"
#include "online/thttp.h"
#include "scores/scramble.h"
#include "tests/net_fixtures.h"
#include "tests/pg_cluster.h"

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

Scores Rec(int64_t score, int64_t stamp, int mode = 0, const std::string& name = "Ann") {
    Scores s;
    s.Score = score;
    s.Timestamp = stamp;
    s.GameMode = mode;
    s.Name = name;
    s.Best[30] = 1;
    return s;
}

std::string Submit(const std::string& user, const std::string& password, const Scores& s) {
    OnlineUser = user;
    OnlinePassword = password;
    return "/enscore/scores.php?Week=275&Input=" + SubmissionInput(s);
}

// A submission input of any plain text after the account.
std::string SubmitRaw(const std::string& user, const std::string& password, const std::string& record) {
    return "/enscore/scores.php?Week=275&Input=" +
           Scramble(user + "|" + Scramble(user + "|" + password, CredentialKey) + "|" + record, "");
}

// The store a test runs on, by name: "sqlite" or "postgresql".
class ScoreServer : public ::testing::TestWithParam<const char*> {
protected:
    PostgresCluster cluster;
    ScoreServerProcess server;
    std::string at;
    void SetUp() override {
        BuildDefaultKey();
        if (std::string(GetParam()) == "postgresql") {
            std::string error;
            ASSERT_TRUE(cluster.Start(error)) << error;
            server.store = cluster.NewDatabase("scores");
            ASSERT_FALSE(server.store.empty());
        }
        ASSERT_TRUE(server.Start());
        at = server.Address();
    }
    int64_t CountRows(const char* sql) { return QueryStore(server.Store(), sql); }
    void TearDown() override {
        EXPECT_EQ(server.Stop(), 0) << "the server ends cleanly";
        OnlineUser.clear();
        OnlinePassword.clear();
    }
};

const std::string Bests = "|;]*-\xA3?U82xJ5%|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1";

}  // namespace

TEST_P(ScoreServer, RegistersLogsInStoresAndServesTables) {
    const Reply first = Ask(at, Login("alice", "s3cret"));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "Welcome!|Welcome to the tables\nBe kind") << "the client drops the last line break";
    EXPECT_EQ(Ask(at, Login("alice", "s3cret")).body.rfind("Password Correct|Welcome", 0), 0u);
    EXPECT_EQ(Ask(at, Login("alice", "wrong!")).body, "Wrong Password");
    EXPECT_EQ(Ask(at, "/enscore/tables/275/0.txt").status, 404) << "no table yet";

    EXPECT_EQ(Ask(at, Submit("alice", "s3cret", Rec(40, 9000))).body, "Score Stored");
    EXPECT_EQ(Ask(at, Submit("alice", "s3cret", Rec(40, 9000))).body, "Score Already Stored");
    EXPECT_EQ(Ask(at, Submit("alice", "s3cret", Rec(70, 9001, 0, "  Bo  "))).status, 200);
    EXPECT_EQ(Ask(at, Submit("alice", "s3cret", Rec(55, 9002, 2))).status, 200);
    EXPECT_EQ(Ask(at, Submit("alice", "wrong!", Rec(99, 9003))).status, 403);
    EXPECT_EQ(Ask(at, Submit("nobody", "s3cret", Rec(99, 9004))).status, 403) << "only a log-in registers";

    const std::string bests = "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1";
    const Reply table = Ask(at, "//enscore/tables/275/0.txt");
    EXPECT_EQ(table.status, 200);
    EXPECT_EQ(table.body, "70|Bo|0|9001|0|0|0|0\n" + bests + "\n40|Ann|0|9000|0|0|0|0\n" + bests);
    EXPECT_EQ(Ask(at, "/enscore/tables/275/2.txt").body, "55|Ann|0|9002|0|2|0|0\n" + bests);
    EXPECT_EQ(ParseTableRows(table.body, 0, 0, 0).size(), 2u) << "the game reads what the server writes";
}

TEST_P(ScoreServer, BadRequestsAreAnsweredAndChangeNothing) {
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    ASSERT_EQ(Ask(at, Submit("alice", "s3cret", Rec(40, 9000))).status, 200);
    const std::string good = Scramble("alice|" + Scramble("alice|s3cret", CredentialKey), "");
    std::string lower = good;
    for (char& c : lower) c = char(std::tolower(c));
    const struct {
        const char* what;
        std::string path;
        int status;
    } cases[] = {
        {"unknown path", "/index.html", 404},
        {"root", "/", 404},
        {"dot dot", "/enscore/tables/../../etc/passwd", 404},
        {"table not a number", "/enscore/tables/275/x.txt", 404},
        {"table without .txt", "/enscore/tables/275/0", 404},
        {"other week's table", "/enscore/tables/274/0.txt", 404},
        {"huge table number", "/enscore/tables/275/99999999999999999999.txt", 404},
        {"no input", "/enscore/login.php?week=275", 400},
        {"other week", "/enscore/login.php?week=274&input=" + good, 400},
        {"week not a number", "/enscore/login.php?week=2x75&input=" + good, 400},
        {"lower-case hex", "/enscore/login.php?week=275&input=" + lower, 400},
        {"odd length", "/enscore/login.php?week=275&input=" + good.substr(1), 400},
        {"not hex", "/enscore/login.php?week=275&input=ZZZZ", 400},
        {"damaged", "/enscore/login.php?week=275&input=" + good.substr(0, good.size() - 2) + "00", 400},
        {"huge input", "/enscore/login.php?week=275&input=" + std::string(20000, 'A'), 400},
        {"short name", Login("bob", "s3cret"), 400},
        {"name with a bar", Login("a|ice", "s3cret"), 400},
        {"control character", Login("al\x01ice", "s3cret"), 400},
        {"another's pair", "/enscore/login.php?week=275&input=" +
                               Scramble("mallory|" + Scramble("alice|s3cret", CredentialKey), ""), 400},
        {"mode 3", Submit("alice", "s3cret", Rec(40, 9100, 3)), 400},
        {"negative mode", SubmitRaw("alice", "s3cret", "40|Ann|0|9100|0|-1|0|0" + Bests), 400},
        {"seven fields", SubmitRaw("alice", "s3cret", "40|Ann|0|9100|0|0|0" + Bests), 400},
        {"29 bests", SubmitRaw("alice", "s3cret", "40|Ann|0|9100|0|0|0|0" + Bests.substr(0, Bests.size() - 2)), 400},
        {"score not a number", SubmitRaw("alice", "s3cret", "4x|Ann|0|9100|0|0|0|0" + Bests), 400},
        {"negative score", SubmitRaw("alice", "s3cret", "-4|Ann|0|9100|0|0|0|0" + Bests), 400},
        {"huge score", SubmitRaw("alice", "s3cret", "99999999999999999999|Ann|0|9100|0|0|0|0" + Bests), 400},
        {"no separator", SubmitRaw("alice", "s3cret", "40|Ann|0|9100|0|0|0|0"), 400},
        {"long name", SubmitRaw("alice", "s3cret", "40|" + std::string(100, 'n') + "|0|9100|0|0|0|0" + Bests), 400},
        {"SQL in the name", SubmitRaw("alice", "s3cret", "41|x'); DROP TABLE records;--|0|9101|0|0|0|0" + Bests), 200},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(at, c.path).status, c.status) << c.what;

    // A URL far beyond any request line, and a post, are refused too.
    EXPECT_NE(Ask(at, "/enscore/tables/275/0.txt?" + std::string(300000, 'x')).status, 200);
    {
        Thttp http;
        ASSERT_EQ(http.Open(at, 1), 1);
        EXPECT_EQ(ReplyStatus(http.Post("enscore/login.php", {"week"}, {"275"})), 405);
    }
    // Still alive, and the stored record is still there.
    EXPECT_EQ(Ask(at, Login("alice", "s3cret")).body.rfind("Password Correct", 0), 0u);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM records"), 2);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM users"), 1);
}

TEST_P(ScoreServer, ABurstFromEightClientsLosesNothing) {
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    ASSERT_EQ(Ask(at, Login("bobby", "hunter2")).status, 200);
    // Prepared here: the scramble key and the account globals are not for threads.
    const int Clients = 8, PerClient = 125, Submissions = 5;
    std::vector<std::vector<std::string>> plans(Clients);
    for (int c = 0; c < Clients; ++c)
        for (int i = 0; i < PerClient; ++i) {
            std::string path;
            if (i < Submissions)
                path = Submit(c % 2 ? "bobby" : "alice", c % 2 ? "hunter2" : "s3cret",
                              Rec(100 * c + i, 50000 + 100 * c + i, i % 3));
            else if (i % 10 == 7)
                path = "/enscore/login.php?week=275&input=" + std::string(size_t(i * 7), 'F');
            else if (i % 10 == 9)
                path = "/nothing/here";
            else
                path = "/enscore/tables/275/" + std::to_string(i % 3) + ".txt";
            plans[size_t(c)].push_back(path);
        }
    // Each submission checks a slow password hash; on a loaded machine the
    // queue behind them may outlast the game's 10 s read time-out, which is
    // not what this test is about (nothing crashes, nothing is lost).
    ThttpReadTimeoutMs = 120000;
    std::atomic<int> unanswered{0}, stored{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&, c] {
            for (const std::string& path : plans[size_t(c)]) {
                const Reply r = Ask(at, path);
                if (r.status == 0) ++unanswered;
                if (r.body == "Score Stored") ++stored;
            }
        });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(stored.load(), Clients * Submissions);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM records"), Clients * Submissions);
    EXPECT_EQ(ParseTableRows(Ask(at, "/enscore/tables/275/0.txt").body, 0, 0, 0).size(), 16u);
}

TEST_P(ScoreServer, EightBitNamesComeBackAsSent) {
    // The game's names are 8-bit characters (ISO-8859-1), not UTF-8.
    const std::string user = "Jos\xE9\xFF", password = "p\xE4ss\xA0";
    EXPECT_EQ(Ask(at, Login(user, password)).body.rfind("Welcome!", 0), 0u);
    EXPECT_EQ(Ask(at, Login(user, password)).body.rfind("Password Correct", 0), 0u);
    EXPECT_EQ(Ask(at, Login("Jos\xE9\xFE", password)).body.rfind("Welcome!", 0), 0u) << "another name";
    EXPECT_EQ(Ask(at, Submit(user, password, Rec(40, 9000, 0, "Ren\xE9\x85\xA9"))).body, "Score Stored");
    EXPECT_EQ(Ask(at, "/enscore/tables/275/0.txt").body.rfind("40|Ren\xE9\x85\xA9|", 0), 0u);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM users"), 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreServer, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
