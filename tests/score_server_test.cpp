// mrdangleton-scores as a real process: the three paths, registration and
// passwords, deduplicated records, tables best first; bad paths, junk and
// huge inputs answered without a crash; a burst of 1000 requests from 8
// clients that loses no stored record. Then the server on the open
// internet: one address trickling its maximum of connections, a flood of
// log-ins, password guessing, the stop, a full disk, the log, IPv6 and
// host names, the files' permissions, the options. Replays of real games
// uploaded, verified, listed and downloaded, forgeries refused, the
// verifier's bounded queue. Every test of what the server keeps runs on both
// stores: a SQLite file and a database of a throwaway PostgreSQL cluster.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "online/online.h"
#include "online/thttp.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "tests/net_fixtures.h"
#include "tests/pg_cluster.h"
#include "tests/replay_games.h"

namespace {

struct Reply {
    int status = 0;
    std::string body;
    std::string raw;  // headers included
    double ms = 0;    // from connecting to the last byte
};

Reply Ask(const std::string& address, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    Thttp http;
    Reply r;
    if (http.Open(address, 1) != 1) return r;
    r.raw = http.Get(path);
    r.status = ReplyStatus(r.raw);
    r.body = ReplyBody(r.raw);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
    ScoreBook.OnlineUser = user;
    ScoreBook.OnlinePassword = password;
    return "/enscore/scores.php?Week=275&Input=" + SubmissionInput(s);
}

// A submission input of any plain text after the account.
std::string SubmitRaw(const std::string& user, const std::string& password, const std::string& record) {
    return "/enscore/scores.php?Week=275&Input=" +
           Scramble(user + "|" + Scramble(user + "|" + password, CredentialKey) + "|" + record, "");
}

// The stores, by name: a test of what the server keeps runs on each.
const auto BothStores = ::testing::Values("sqlite", "postgresql");
std::string StoreName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

// A fixture's store: the server's own SQLite file, or a new database of a
// cluster started for the test.
struct TestStore {
    PostgresCluster cluster;
    int databases = 0;
    // Points the server at the store named; false when it cannot be had.
    bool Use(const std::string& kind, ScoreServerProcess& server) {
        if (kind != "postgresql") return true;
        std::string error;
        if (!cluster.Start(error)) {
            ADD_FAILURE() << error;
            return false;
        }
        server.store = cluster.NewDatabase("scores" + std::to_string(++databases));
        return !server.store.empty();
    }
};

int64_t CountRows(const ScoreServerProcess& server, const char* sql) { return QueryStore(server.Store(), sql); }

class ScoreServer : public ::testing::TestWithParam<const char*> {
protected:
    TestStore store;
    ScoreServerProcess server;
    std::string at;
    void SetUp() override {
        BuildDefaultKey();
        ASSERT_TRUE(store.Use(GetParam(), server));
        ASSERT_TRUE(server.Start());
        at = server.Address();
    }
    void TearDown() override {
        EXPECT_EQ(server.Stop(), 0) << "the server ends cleanly";
        ScoreBook.OnlineUser.clear();
        ScoreBook.OnlinePassword.clear();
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
    // Equal scores: the newer first, whichever came in first.
    EXPECT_EQ(Ask(at, Submit("alice", "s3cret", Rec(70, 9005, 0, "Cy"))).status, 200);
    EXPECT_EQ(Ask(at, Submit("alice", "wrong!", Rec(99, 9003))).status, 403);
    EXPECT_EQ(Ask(at, Submit("nobody", "s3cret", Rec(99, 9004))).status, 403) << "only a log-in registers";

    const std::string bests = "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1";
    const Reply table = Ask(at, "//enscore/tables/275/0.txt");
    EXPECT_EQ(table.status, 200);
    EXPECT_EQ(table.body, "70|Cy|0|9005|0|0|0|0\n" + bests + "\n70|Bo|0|9001|0|0|0|0\n" + bests +
                              "\n40|Ann|0|9000|0|0|0|0\n" + bests);
    EXPECT_EQ(Ask(at, "/enscore/tables/275/2.txt").body, "55|Ann|0|9002|0|2|0|0\n" + bests);
    EXPECT_EQ(ParseTableRows(table.body, 0, 0, 0).size(), 3u) << "the game reads what the server writes";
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
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM records"), 2);
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM users"), 1);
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
    HttpLimits.ThttpReadTimeoutMs = 120000;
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
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM records"), Clients * Submissions);
    EXPECT_EQ(ParseTableRows(Ask(at, "/enscore/tables/275/0.txt").body, 0, 0, 0).size(), 16u);
}

namespace {

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A TCP connection from a chosen loopback source address (127.0.0.2 is
// another client as far as the server can tell); -1 when refused.
int ConnectFrom(const char* source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(uint16_t(port));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// One request over a connection from a chosen loopback source address.
Reply AskFrom(const char* source, int port, const std::string& path, const std::string& headers = "") {
    const auto start = std::chrono::steady_clock::now();
    Reply r;
    const int fd = ConnectFrom(source, port);
    if (fd < 0) return r;
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string request = "GET " + path + " HTTP/1.0\r\n" + headers + "\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[4096];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] != '\r') r.raw += buf[i];
    }
    close(fd);
    r.status = ReplyStatus(r.raw);
    r.body = ReplyBody(r.raw);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return r;
}

// True once the server closed its end (or the connection broke).
bool ClosedByServer(int fd) {
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The program run with these arguments: exit status and standard output.
int RunServer(const std::string& args, std::string& out) {
    FILE* p = popen((std::string(MRD_SCORE_SERVER) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    out.clear();
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Header(const std::string& raw, const std::string& name) {
    const size_t at = raw.find("\n" + name + ": ");
    if (at == std::string::npos || at > raw.find("\n\n")) return "";
    const size_t from = at + name.size() + 3;
    return raw.substr(from, raw.find('\n', from) - from);
}

class ScoreServerProgram : public ::testing::Test {
protected:
    void SetUp() override { BuildDefaultKey(); }
    void TearDown() override {
        ScoreBook.OnlineUser.clear();
        ScoreBook.OnlinePassword.clear();
    }
};

// The program's tests that depend on what it keeps, on each store.
class ScoreServerOnStores : public ScoreServerProgram, public ::testing::WithParamInterface<const char*> {
protected:
    TestStore store;
    // Starts server on this test's store.
    bool Start(ScoreServerProcess& server, const std::vector<std::string>& options = {}) {
        return store.Use(GetParam(), server) && server.Start(options);
    }
};

struct StopServer {
    ScoreServerProcess& s;
    ~StopServer() { s.Stop(); }
};

}  // namespace

TEST_F(ScoreServerProgram, HelpVersionAndBadOptions) {
    std::string out;
    EXPECT_EQ(RunServer("--help", out), 0);
    for (const char* option : {"--per-address N", "(16)", "--hash-workers N", "--hash-queue N", "--account-failures N",
                               "--signups N", "--log FILE", "--tls-cert FILE", "--request-timeout S",
                               "--replay-queue N", "--replay-frames N", "--verified-only"})
        EXPECT_NE(out.find(option), std::string::npos) << option << " in --help";
    EXPECT_EQ(RunServer("--version", out), 0);
    EXPECT_EQ(out.rfind("mrdangleton-scores ", 0), 0u);
    const struct {
        const char* args;
        int status;
    } cases[] = {
        {"--bogus", 2},      {"--port", 2},           {"--port 70000", 2},           {"--per-address 0", 2},
        {"--hash-queue x", 2}, {"--tls-cert /nonexistent", 2}, {"--port 0 --bind no.such.host.invalid", 1},
        {"--replay-queue -1", 2}, {"--replay-frames 0", 2}, {"--replay-frames 648001", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(RunServer(c.args, out), c.status) << c.args;
}

TEST_F(ScoreServerProgram, PlaysGamesWithoutAWindowLibrary) {
    // The game's simulation is linked over the headless back end: no SDL
    // (nor its image, font or sound libraries) in the server.
    std::string libraries;
    FILE* p = popen(("ldd " + std::string(MRD_SCORE_SERVER)).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) libraries.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(libraries.find("libmicrohttpd"), std::string::npos) << libraries;
    for (const char* lib : {"libSDL2", "libSDL2_ttf", "libpng", "libvorbis", "libX11"})
        EXPECT_EQ(libraries.find(lib), std::string::npos) << lib << " in\n" << libraries;
}

TEST_F(ScoreServerProgram, OneAddressTricklingItsMaximumLeavesOthersServed) {
    ScoreServerProcess server;
    ASSERT_TRUE(server.Start({"--per-address", "16", "--request-timeout", "2"}));
    StopServer stop{server};
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);

    // Another address opens 40 connections and feeds each a byte every 300 ms
    // of a header line that never ends; the server keeps 16 at most, and
    // closes those at its request deadline however busy the trickle.
    std::vector<int> fds;
    for (int i = 0; i < 40; ++i) fds.push_back(ConnectFrom("127.0.0.2", server.port));
    ASSERT_GE(std::count_if(fds.begin(), fds.end(), [](int fd) { return fd >= 0; }), 16);
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> closedAfter(fds.size(), -1);
    std::atomic<bool> stopTrickle{false};
    std::thread trickle([&] {
        const std::string head = "GET /enscore/tables/275/0.txt HTTP/1.1\r\nX-Slow: ";
        for (int fd : fds)
            if (fd >= 0) send(fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (!stopTrickle) {
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] < 0 || closedAfter[i] >= 0) continue;
                if (ClosedByServer(fds[i]) || send(fds[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1)
                    closedAfter[i] = t;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // Meanwhile a client of its own is served, each request well within a second.
    std::vector<double> times;
    int served = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3500)) {
        const Reply r = Ask(at, served % 2 ? "/enscore/tables/275/0.txt" : "/health");
        served += r.status == 404 || r.status == 200;
        times.push_back(r.ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    stopTrickle = true;
    trickle.join();
    EXPECT_EQ(served, int(times.size()));
    EXPECT_LT(Percentile(times, 1.0), 1000) << "the slowest of " << times.size() << " requests";

    int held = 0, open = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) continue;
        if (closedAfter[i] < 0) ++open;
        else if (closedAfter[i] >= 1.5) ++held;
        EXPECT_TRUE(closedAfter[i] < 0 || closedAfter[i] < 3.5) << "connection " << i << " closed after "
                                                               << closedAfter[i] << " s";
        close(fds[i]);
    }
    EXPECT_EQ(open, 0) << "every trickling connection is closed at the deadline";
    EXPECT_EQ(held, 16) << "the address held its maximum until the deadline";
    EXPECT_NE(server.Log().find("127.0.0.2 - - 408 - request not complete within 2 s"), std::string::npos);
}

TEST_P(ScoreServerOnStores, ALogInFloodNeitherDelaysTablesNorWaits) {
    ScoreServerProcess server;
    ASSERT_TRUE(Start(server, {"--hash-workers", "1", "--hash-queue", "2"}));
    StopServer stop{server};
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    ASSERT_EQ(Ask(at, Submit("alice", "s3cret", Rec(40, 9000))).status, 200);

    // Eight clients, each from its own address, ask without a pause (a
    // little one after a 503) while table and health reads are timed.
    struct Flood {
        std::atomic<int> correct{0}, busy{0}, other{0}, busyWithoutRetry{0}, otherStatus{0};
        std::vector<double> busyTimes, readTimes;
    };
    const auto flood = [&](const std::string& path, bool burn, Flood& f) {
        std::atomic<bool> stopFlood{false};
        std::mutex busyLock;
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&, c] {
                const std::string source = "127.0.0." + std::to_string(10 + c);
                while (!stopFlood) {
                    const Reply r = AskFrom(source.c_str(), server.port, path);
                    if (r.status == 200 && r.body.rfind("Password Correct", 0) == 0) {
                        ++f.correct;
                    } else if (r.status == 503) {
                        ++f.busy;
                        {
                            std::lock_guard<std::mutex> g(busyLock);
                            f.busyTimes.push_back(r.ms);
                        }
                        f.busyWithoutRetry += Header(r.raw, "Retry-After") != "1";
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    } else {
                        if (r.status != 404) ++f.other, f.otherStatus = r.status;
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    }
                }
            });
        // The control burns the CPU of the one hash worker in a plain loop.
        std::thread burner;
        if (burn)
            burner = std::thread([&stopFlood] {
                volatile uint64_t x = 0;
                while (!stopFlood) x = x + 1;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < 200; ++i) {
            const Reply r = Ask(at, i % 4 == 3 ? "/health" : "/enscore/tables/275/0.txt");
            EXPECT_EQ(r.status, 200);
            f.readTimes.push_back(r.ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stopFlood = true;
        for (std::thread& t : clients) t.join();
        if (burner.joinable()) burner.join();
    };
    // First the same load without log-ins: on a shared machine the delays
    // the machine itself makes count against no server. (Reads waiting
    // behind hashes, as when the request threads computed them, waited
    // hundreds of milliseconds.)
    // Other work on a shared machine comes and goes between the two: the
    // best of three rounds counts (reads behind hashes lose every round).
    double quiet = 0, during = 1e9;
    std::unique_ptr<Flood> last;
    for (int round = 0; round < 3 && during >= 50 + quiet; ++round) {
        auto control = std::make_unique<Flood>();
        last = std::make_unique<Flood>();
        flood("/nothing/here", true, *control);
        flood("/" + Login("alice", "s3cret"), false, *last);
        quiet = Percentile(control->readTimes, 0.99);
        during = Percentile(last->readTimes, 0.99);
    }
    const Flood& logins = *last;
    EXPECT_LT(during, 50 + quiet) << "99th percentile of table and health reads, ms (" << quiet
                                  << " without the log-ins)";
    EXPECT_GT(logins.correct.load(), 0);
    EXPECT_GT(logins.busy.load(), 0);
    EXPECT_EQ(logins.other.load(), 0) << "answers neither right nor busy, the last with status "
                                      << logins.otherStatus.load();
    EXPECT_EQ(logins.busyWithoutRetry.load(), 0) << "every 503 says when to come back";
    EXPECT_LT(Percentile(logins.busyTimes, 0.5), 20) << "median time of " << logins.busy.load() << " answers 503, ms";
}

TEST_P(ScoreServerOnStores, PasswordGuessingIsLimited) {
    ScoreServerProcess server;
    ASSERT_TRUE(Start(server, {"--signups", "3"}));
    StopServer stop{server};
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).body.rfind("Welcome!", 0), 0u);
    ASSERT_EQ(Ask(at, Login("bobby", "hunter2")).body.rfind("Welcome!", 0), 0u);

    double slowestWrong = 1e9;
    for (int i = 0; i < 10; ++i) {
        const Reply r = Ask(at, Login("alice", "guess" + std::to_string(i)));
        ASSERT_EQ(r.body, "Wrong Password") << "guess " << i + 1;
        slowestWrong = std::min(slowestWrong, r.ms);
    }
    // The 11th in the minute is refused before any hash, the right password
    // too. The quickest of the refusals is timed: one alone may be slowed by
    // whatever else the machine runs.
    const Reply eleventh = Ask(at, Login("alice", "guess10"));
    EXPECT_EQ(eleventh.status, 429);
    const int wait = std::atoi(Header(eleventh.raw, "Retry-After").c_str());
    EXPECT_GT(wait, 50);
    EXPECT_LE(wait, 60);
    const Reply right = Ask(at, Login("alice", "s3cret"));
    EXPECT_EQ(right.status, 429);
    const Reply submission = Ask(at, Submit("alice", "s3cret", Rec(40, 9000)));
    EXPECT_EQ(submission.status, 429);
    EXPECT_LT(std::min({eleventh.ms, right.ms, submission.ms}), slowestWrong / 2) << "refused without hashing";
    // Another account from the same address is not locked by alice's.
    EXPECT_EQ(Ask(at, Login("bobby", "hunter2")).body.rfind("Password Correct", 0), 0u);

    // The game's Online tab says the account is locked for a while, not
    // that the password the player typed is wrong.
    Online.OnlineServer = at;
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "s3cret";
    PerformLogin();
    ASSERT_TRUE(SettleOnline());  // the log-in moves on frame by frame
    EXPECT_EQ(Online.LoginError, "TOO MANY TRIES: WAIT");
    EXPECT_EQ(Online.LoggedIn, 0);
    Online.OnlineServer.clear();

    // New accounts: three an hour from one address.
    EXPECT_EQ(Ask(at, Login("carol", "s3cret")).body.rfind("Welcome!", 0), 0u);
    const Reply fourth = Ask(at, Login("daisy", "s3cret"));
    EXPECT_EQ(fourth.status, 429);
    EXPECT_GT(std::atoi(Header(fourth.raw, "Retry-After").c_str()), 3500);
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM users"), 3);
}

TEST_P(ScoreServerOnStores, UnknownAndKnownNamesTakeTheSameTimeToRefuse) {
    ScoreServerProcess server;
    // A second round comes only when the first was tilted: the account must
    // not be locked by then.
    ASSERT_TRUE(Start(server, {"--address-failures", "1000", "--account-failures", "1000"}));
    StopServer stop{server};
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    // Up to three rounds: a busy machine can tilt one round, while a name
    // refused without its hash (a hundredth of the time) fails every round.
    double k = 0, u = 0;
    for (int round = 0; round < 3; ++round) {
        std::vector<double> known, unknown;
        for (int i = 0; i < 8; ++i) {  // alternately, so that the machine's load falls on both
            const int n = 8 * round + i;
            const Reply kr = Ask(at, Submit("alice", "wrong" + std::to_string(n), Rec(40, 9000 + n)));
            const Reply ur = Ask(at, Submit("nobody" + std::to_string(n), "wrong", Rec(40, 9000 + n)));
            ASSERT_EQ(kr.status, 403);
            ASSERT_EQ(ur.status, 403);
            known.push_back(kr.ms);
            unknown.push_back(ur.ms);
        }
        k = Percentile(known, 0.5);
        u = Percentile(unknown, 0.5);
        if (std::abs(u / k - 1.0) <= 0.2) break;
    }
    EXPECT_NEAR(u / k, 1.0, 0.2) << "median refusal: known " << k << " ms, unknown " << u << " ms";
}

TEST_P(ScoreServerOnStores, StopAnswersEverySubmissionItStored) {
    ScoreServerProcess server;
    ASSERT_TRUE(Start(server));
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    std::vector<std::string> plans;
    for (int i = 0; i < 40; ++i) plans.push_back(Submit("alice", "s3cret", Rec(100 + i, 70000 + i)));
    HttpLimits.ThttpReadTimeoutMs = 60000;
    std::atomic<int> next{0}, stored{0}, answeredOther{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            for (int i; (i = next++) < 40;) {
                const Reply r = Ask(at, plans[size_t(i)]);
                if (r.body == "Score Stored") ++stored;
                else if (r.status != 0) ++answeredOther;
            }
        });
    // The stop comes once the first few are stored, with the rest on their way.
    for (int waited = 0; stored.load() < 4 && waited < 20000; waited += 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int status = server.Stop();
    for (std::thread& t : clients) t.join();
    HttpLimits = {};
    EXPECT_EQ(status, 0);
    const int64_t rows = CountRows(server, "SELECT COUNT(*) FROM records");
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 40) << "the stop came while submissions were still coming";
    EXPECT_EQ(stored.load(), rows) << "every stored record was answered";
    EXPECT_EQ(answeredOther.load(), 0);
    EXPECT_NE(server.Log().find("stopped"), std::string::npos);
}

TEST_F(ScoreServerProgram, AFullDiskIsLoggedWithItsCause) {
    ScoreServerProcess server;
    server.fileSizeLimit = 160 * 1024;
    ASSERT_TRUE(server.Start());
    StopServer stop{server};
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    int status = 0;
    for (int i = 0; i < 200 && status != 500; ++i) status = Ask(at, Submit("alice", "s3cret", Rec(i, 80000 + i))).status;
    ASSERT_EQ(status, 500);
    // The file size limit stands for the full disk: the system's word for it
    // is "File too large" where a full disk says "No space left on device".
    EXPECT_NE(server.Log().find("GET //enscore/scores.php 500 "), std::string::npos) << server.Log();
    EXPECT_NE(server.Log().find("cause=\"database: disk I/O error (code 778, system: File too large)\""),
              std::string::npos)
        << server.Log();
}

TEST_P(ScoreServerOnStores, LogsEachRequestWithoutSecretsAndReopensOnHangUp) {
    ScoreServerProcess server;
    const std::string log = server.folder + "requests.log";
    ASSERT_TRUE(Start(server, {"--log", log}));
    StopServer stop{server};
    const std::string at = server.Address();
    const std::string login = Login("alice", "s3cret");
    ASSERT_EQ(Ask(at, login).status, 200);
    ASSERT_EQ(Ask(at, "/enscore/tables/275/0.txt").status, 404);
    std::string text = FileBytes(log);
    EXPECT_NE(text.find(" 127.0.0.1 GET //enscore/login.php 200 "), std::string::npos) << text;
    EXPECT_NE(text.find(" 127.0.0.1 GET //enscore/tables/275/0.txt 404 "), std::string::npos) << text;
    EXPECT_EQ(text.find(login.substr(login.find("input=") + 6, 16)), std::string::npos) << "no scrambled account";
    EXPECT_EQ(text.find("s3cret"), std::string::npos);

    // The operator's log rotation: the file moved away, a hang-up, a new file.
    ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
    kill(server.pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(Ask(at, "/health").status, 200) << "alive after SIGHUP";
    text = FileBytes(log);
    EXPECT_NE(text.find(" 127.0.0.1 GET //health 200 "), std::string::npos) << text;
    EXPECT_EQ(FileBytes(log + ".1").find("/health"), std::string::npos);
}

TEST_F(ScoreServerProgram, ListensOnIpv6AndHostNames) {
    const struct {
        const char* bind;
        std::vector<std::string> reach;  // with the port appended
    } cases[] = {
        {"::1", {"[::1]:"}},
        {"localhost", {"127.0.0.1:"}},  // and ::1 too where the name has it
        {"::", {"[::1]:", "127.0.0.1:"}},
    };
    for (const auto& c : cases) {
        ScoreServerProcess server;
        ASSERT_TRUE(server.Start({"--bind", c.bind})) << c.bind;
        for (const std::string& where : c.reach) {
            const Reply r = Ask(where + std::to_string(server.port), "/health");
            EXPECT_EQ(r.status, 200) << c.bind << " reached at " << where;
        }
        EXPECT_EQ(server.Stop(), 0);
    }
}

TEST_F(ScoreServerProgram, FilesAreForTheServerAlone) {
    ScoreServerProcess server;
    // A database an older version left readable by everyone is closed up too.
    { std::ofstream(server.db); }
    ASSERT_EQ(chmod(server.db.c_str(), 0644), 0);
    const std::string log = server.folder + "requests.log";
    ASSERT_TRUE(server.Start({"--log", log}));
    StopServer stop{server};
    ASSERT_EQ(Ask(server.Address(), Login("alice", "s3cret")).status, 200);
    for (const std::string& path : {server.db, server.db + "-wal", server.db + "-shm", log}) {
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
}

TEST_F(ScoreServerProgram, ServesHttpsWithItsOwnCertificate) {
    ScoreServerProcess server;
    const std::string cert = server.folder + "cert.pem", key = server.folder + "key.pem";
    ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                           "-subj /CN=localhost -keyout " + key + " -out " + cert + " 2>/dev/null")
                              .c_str()),
              0);
    ASSERT_TRUE(server.Start({"--tls-cert", cert, "--tls-key", key}));
    StopServer stop{server};
    const std::string url = "https://localhost:" + std::to_string(server.port) + "/health";
    std::string out;
    FILE* p = popen(("curl -s -m 10 --cacert " + cert + " " + url).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, "OK\n") << "over HTTPS, the certificate checked";
    EXPECT_EQ(Ask(server.Address(), "/health").status, 0) << "no plain HTTP on the HTTPS port";
}

TEST_P(ScoreServer, EightBitNamesComeBackAsSent) {
    // The game's names are 8-bit characters (ISO-8859-1), not UTF-8.
    const std::string user = "Jos\xE9\xFF", password = "p\xE4ss\xA0";
    EXPECT_EQ(Ask(at, Login(user, password)).body.rfind("Welcome!", 0), 0u);
    EXPECT_EQ(Ask(at, Login(user, password)).body.rfind("Password Correct", 0), 0u);
    EXPECT_EQ(Ask(at, Login("Jos\xE9\xFE", password)).body.rfind("Welcome!", 0), 0u) << "another name";
    EXPECT_EQ(Ask(at, Submit(user, password, Rec(40, 9000, 0, "Ren\xE9\x85\xA9"))).body, "Score Stored");
    EXPECT_EQ(Ask(at, "/enscore/tables/275/0.txt").body.rfind("40|Ren\xE9\x85\xA9|", 0), 0u);
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM users"), 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreServer, BothStores, StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, ScoreServerOnStores, BothStores, StoreName);

TEST_F(ScoreServerProgram, TakesTheClientFromItsProxyOnly) {
    // Behind a proxy every request comes from its address: the client is
    // what the proxy adds to X-Forwarded-For, for the limits and the log.
    ScoreServerProcess server;
    ASSERT_TRUE(server.Start({"--signups", "1", "--proxy", "127.0.0.1"}));
    StopServer stop{server};
    const auto from = [&](const std::string& forwarded, const std::string& name) {
        return AskFrom("127.0.0.1", server.port, "/" + Login(name, "s3cret"), "X-Forwarded-For: " + forwarded + "\r\n");
    };
    EXPECT_EQ(from("203.0.113.7", "alice").body.rfind("Welcome!", 0), 0u);
    EXPECT_EQ(from("203.0.113.7, 203.0.113.8", "bobby").body.rfind("Welcome!", 0), 0u) << "the last one counts";
    EXPECT_EQ(from("203.0.113.9, 203.0.113.7", "carol").status, 429) << "203.0.113.7 has had its one";
    EXPECT_EQ(from("2001:db8::1", "daisy").body.rfind("Welcome!", 0), 0u);
    // No address in the header: the proxy's own, which has one too, then none.
    EXPECT_EQ(from("not an address", "erika").body.rfind("Welcome!", 0), 0u);
    EXPECT_EQ(from("", "fritz").status, 429);
    EXPECT_NE(server.Log().find(" 203.0.113.8 GET //enscore/login.php 200 "), std::string::npos) << server.Log();

    // A client that is not the proxy names no one.
    ScoreServerProcess direct;
    ASSERT_TRUE(direct.Start({"--signups", "1", "--proxy", "127.0.0.2"}));
    StopServer stopDirect{direct};
    const auto to = [&](const std::string& forwarded, const std::string& name) {
        return AskFrom("127.0.0.1", direct.port, "/" + Login(name, "s3cret"), "X-Forwarded-For: " + forwarded + "\r\n");
    };
    EXPECT_EQ(to("203.0.113.7", "alice").body.rfind("Welcome!", 0), 0u);
    EXPECT_EQ(to("203.0.113.8", "bobby").status, 429);

    std::string out;
    EXPECT_EQ(RunServer("--proxy proxy.example", out), 2) << "numeric addresses only";
}

// Replays proved to the server: real games of the swinging player, their
// records submitted and their replays uploaded as the game sends them.
namespace {

std::string Table(const std::string& at, int table, bool withIds) {
    return Ask(at, "/enscore/tables/275/" + std::to_string(table) + ".txt" + (withIds ? "?replays=1" : "")).body;
}

// The replay id a table file with ids gives the record of a timestamp (-1: not listed).
int64_t ReplayIdIn(const std::string& table, int64_t stamp) {
    std::istringstream lines(table);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n % 2) continue;  // the bests line
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
        if (f.size() == 9 && std::stoll(f[3]) == stamp) return std::stoll(f[8]);
    }
    return -1;
}

std::string Upload(int port, const std::string& user, const std::string& password, const Replay& r) {
    const RawReply reply = Exchange(port, UploadRequest(user, password, EncodeReplay(r)));
    return std::to_string(reply.status) + " " + reply.body;
}

}  // namespace

TEST_P(ScoreServerOnStores, RealReplaysAreVerifiedListedAndDownloadedAndForgeriesRefused) {
    ScoreServerProcess server;
    ASSERT_TRUE(Start(server, {"--account-failures", "2", "--request-timeout", "2"}));
    StopServer stop{server};
    const std::string at = server.Address();
    const int port = server.port;
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    ASSERT_EQ(Ask(at, Login("bobby", "hunter2")).status, 200);
    ASSERT_EQ(Ask(at, Login("carol", "pa55word")).status, 200);

    // An honest game on Medium, played until the time ran out.
    const Replay honest = PlayedGame(1, 0, 61000, "Ann");
    ASSERT_GT(honest.score, 0);
    ASSERT_EQ(honest.quit, 0);
    ASSERT_EQ(Ask(at, Submit("alice", "s3cret", RecordOf(honest))).body, "Score Stored");
    const std::string before = Table(at, 1, false);
    EXPECT_EQ(ReplayIdIn(Table(at, 1, true), 61000), 0) << "not verified yet";
    EXPECT_EQ(Upload(port, "alice", "s3cret", honest), "200 Replay Verified");
    EXPECT_EQ(Upload(port, "alice", "s3cret", honest), "200 Replay Already Verified");
    // The table file old clients read is byte for byte what it was; the
    // new form has the id, the download the very bytes uploaded.
    EXPECT_EQ(Table(at, 1, false), before);
    const int64_t id = ReplayIdIn(Table(at, 1, true), 61000);
    ASSERT_GT(id, 0);
    const RawReply download = Exchange(port, "GET //enscore/replays/" + std::to_string(id) + ".rpl HTTP/1.0\n\n");
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, EncodeReplay(honest));
    EXPECT_EQ(download.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(download.Header("Content-Length"), std::to_string(EncodeReplay(honest).size()));
    EXPECT_EQ(download.Header("Content-Disposition"),
              "attachment; filename=\"mrdangleton-" + std::to_string(id) + ".rpl\"");

    // A game quit half-way on Hard: its replay says so, and is taken too.
    const Replay quitter = PlayedGame(2, 700, 61001, "Ann");
    ASSERT_EQ(quitter.quit, 1);
    ASSERT_EQ(Ask(at, Submit("alice", "s3cret", RecordOf(quitter))).body, "Score Stored");
    EXPECT_EQ(Upload(port, "alice", "s3cret", quitter), "200 Replay Verified");

    // Forgeries and mistakes, each for a record of its own that stays unverified.
    Replay changedInput;
    const Replay base = PlayedGame(0, 900, 0, "Bo");
    ASSERT_TRUE(WithOutcomeChanged(base, changedInput));
    struct Case {
        const char* what;
        Replay replay;
        Scores record;        // submitted by bobby first (when its stamp is not 0)
        std::string user, password, answer;
    };
    std::vector<Case> cases;
    auto stamped = [](Replay r, int64_t stamp) {
        r.timestamp = stamp;
        return r;
    };
    {
        // One input frame changed: the claim is the record's, the game is not.
        const Replay r = stamped(changedInput, 62000);
        cases.push_back({"an input frame changed", r, RecordOf(stamped(base, 62000)), "bobby", "hunter2", "422 "});
    }
    {
        // A score the inputs cannot give, claimed by record and replay alike.
        Replay r = stamped(base, 62001);
        r.score += 1000;
        cases.push_back({"a claimed score raised", r, RecordOf(r), "bobby", "hunter2", "422 "});
    }
    {
        Replay r = stamped(base, 62002);
        Scores record = RecordOf(r);
        record.GameMode = 2;
        cases.push_back({"another difficulty than the record's", r, record, "bobby", "hunter2", "422 "});
    }
    {
        Replay r = stamped(base, 62003);
        Scores record = RecordOf(r);
        ++record.Score;
        cases.push_back({"another score than the record's", r, record, "bobby", "hunter2", "422 "});
    }
    {
        Replay r = stamped(base, 62004);
        cases.push_back({"a record of another account", r, RecordOf(r), "carol", "pa55word", "404 No Such Record\n"});
    }
    {
        Replay r = stamped(base, 62005);
        cases.push_back({"no such record", r, Scores(), "bobby", "hunter2", "404 No Such Record\n"});
    }
    {
        Replay r = stamped(base, 62006);
        cases.push_back({"a wrong password", r, RecordOf(r), "bobby", "wrong!", "403 Forbidden\n"});
    }
    {
        Replay r = stamped(base, 62007);
        cases.push_back({"an unknown account", r, RecordOf(r), "nobody", "hunter2", "403 Forbidden\n"});
    }
    {
        // Hands busy in every frame of a long game: a body of hundreds of
        // kilobytes, read whole and refused for its claim (a score that is
        // not the record's), before any frame is played.
        Replay r = stamped(base, 62008);
        r.runs.clear();
        r.frames = 0;
        for (uint32_t f = 0; f < 400000; ++f) r.AddFrame(int(f % 3));
        ASSERT_GT(EncodeReplay(r).size(), size_t(256 * 1024));
        ASSERT_LE(EncodeReplay(r).size(), MaxReplayBytes);
        Scores record = RecordOf(r);
        record.Score += 7;
        cases.push_back({"a long game of wild hands", r, record, "bobby", "hunter2", "422 Replay Refused: score "});
    }
    for (const Case& c : cases) {
        if (c.record.Timestamp) {
            ASSERT_EQ(Ask(at, Submit("bobby", "hunter2", c.record)).body, "Score Stored") << c.what;
        }
        const std::string got = Upload(port, c.user, c.password, c.replay);
        EXPECT_EQ(got.substr(0, c.answer.size()), c.answer) << c.what << ": " << got;
        if (c.answer == "422 ") {
            EXPECT_EQ(got.rfind("422 Replay Refused: ", 0), 0u) << c.what << ": " << got;
        }
    }
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM records WHERE verified = 1"), 2);
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM replays"), 2);
    for (int table = 0; table < 3; ++table) {
        const std::string file = Table(at, table, true);
        for (int64_t stamp = 62000; stamp <= 62008; ++stamp)
            EXPECT_LE(ReplayIdIn(file, stamp), 0) << "record " << stamp << " stays unverified";
    }

    // Bytes that are no replay, a body larger than any replay, and the
    // upload without a length; then the downloads that are not there.
    std::string damaged = EncodeReplay(stamped(base, 62003));
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x40);
    const std::string head = UploadRequest("bobby", "hunter2", "");
    const std::string input = head.substr(0, head.find(" HTTP/"));  // "POST //enscore/replay.php?..."
    const struct {
        const char* what;
        std::string request;
        std::string answer;
    } raw[] = {
        {"damaged", UploadRequest("bobby", "hunter2", damaged), "400 Bad Request: replay: "},
        {"binary junk", UploadRequest("bobby", "hunter2", std::string("\0\r\n\n\xff junk\r\n\r\n", 13)),
         "400 Bad Request: replay: "},
        {"too large by its length", input + " HTTP/1.0\nContent-Length: 1048577\n\n", "413 Payload Too Large\n"},
        {"no length", input + " HTTP/1.1\nHost: x\nTransfer-Encoding: chunked\nConnection: close\n\n4\nMRDR\n0\n\n",
         "411 "},
        {"a replay as a GET", "GET " + input.substr(5) + " HTTP/1.0\n\n", "405 "},
        {"unverified record", "GET //enscore/replays/" + std::to_string(id + 2) + ".rpl HTTP/1.0\n\n",
         "404 Not Found\n"},
        {"no such id", "GET //enscore/replays/999999.rpl HTTP/1.0\n\n", "404 Not Found\n"},
        {"id 0", "GET //enscore/replays/0.rpl HTTP/1.0\n\n", "404 Not Found\n"},
        {"not a number", "GET //enscore/replays/1x.rpl HTTP/1.0\n\n", "404 Not Found\n"},
        {"path beyond", "GET //enscore/replays/../replays/1.rpl HTTP/1.0\n\n", "404 Not Found\n"},
    };
    for (const auto& c : raw) {
        const RawReply reply = Exchange(port, c.request);
        const std::string got = std::to_string(reply.status) + " " + reply.body;
        EXPECT_EQ(got.substr(0, c.answer.size()), c.answer) << c.what << ": " << got;
    }

    // An upload whose body trickles in is cut at the request's deadline.
    {
        const std::string request = UploadRequest("alice", "s3cret", EncodeReplay(honest));
        const int fd = ConnectFrom("127.0.0.1", port);
        ASSERT_GE(fd, 0);
        size_t sent = request.size() - 40;
        ASSERT_EQ(send(fd, request.data(), sent, MSG_NOSIGNAL), ssize_t(sent));
        bool closed = false, logged = false;
        for (int waited = 0; waited < 8000 && !(closed && logged); waited += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // A byte every quarter second: never silent, never complete.
            if (waited % 250 == 0 && !closed && sent < request.size())
                closed = send(fd, request.data() + sent++, 1, MSG_NOSIGNAL) != 1;
            closed = closed || ClosedByServer(fd);
            logged = server.Log().find("408 - request not complete within 2 s") != std::string::npos;
        }
        close(fd);
        EXPECT_TRUE(closed) << "the connection was left open";
        EXPECT_TRUE(logged) << server.Log();
        EXPECT_LT(sent, request.size());
    }

    // Wrong passwords count as failed log-ins: two in a row lock bobby out.
    EXPECT_EQ(Upload(port, "bobby", "wrong!", stamped(base, 62006)).substr(0, 4), "403 ");
    EXPECT_EQ(Upload(port, "bobby", "wrong2", stamped(base, 62006)).substr(0, 4), "403 ");
    EXPECT_EQ(Upload(port, "bobby", "hunter2", stamped(base, 62006)).substr(0, 4), "429 ");
    EXPECT_EQ(Ask(at, Login("bobby", "hunter2")).status, 429);
}

TEST_P(ScoreServerOnStores, VerifiedOnlyListsNoForgedRecord) {
    ScoreServerProcess server;
    ASSERT_TRUE(Start(server, {"--verified-only"}));
    StopServer stop{server};
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    const Replay honest = PlayedGame(1, 800, 63000, "Honest Ann");
    Replay forged = PlayedGame(1, 800, 63001, "Forger");
    forged.score += 5000;
    ASSERT_EQ(Ask(at, Submit("alice", "s3cret", RecordOf(honest))).body, "Score Stored");
    ASSERT_EQ(Ask(at, Submit("alice", "s3cret", RecordOf(forged))).body, "Score Stored");
    EXPECT_EQ(Ask(at, "/enscore/tables/275/1.txt").status, 404) << "nothing verified yet";
    EXPECT_EQ(Upload(server.port, "alice", "s3cret", honest), "200 Replay Verified");
    EXPECT_EQ(Upload(server.port, "alice", "s3cret", forged).substr(0, 20), "422 Replay Refused: ");
    for (const bool withIds : {false, true}) {
        const std::string file = Table(at, 1, withIds);
        EXPECT_EQ(file.rfind(std::to_string(honest.score) + "|Honest Ann|", 0), 0u) << file;
        EXPECT_EQ(file.find("Forger"), std::string::npos) << file;
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << "one record and its bests: " << file;
    }
    const std::string page = Ask(at, "/tables/medium").body;
    EXPECT_NE(page.find("Honest Ann"), std::string::npos);
    EXPECT_EQ(page.find("Forger"), std::string::npos);
    EXPECT_EQ(Ask(at, "/").body.find("Forger"), std::string::npos);
}

// The verifier's queue is bounded: with one replay running and one waiting,
// more long games at once are answered 503 with a time to come back, while
// table reads go on being answered; then a stop answers what is left.
TEST_P(ScoreServerOnStores, AFullVerifierQueueIsAnswered503WhileTablesAreServed) {
    ScoreServerProcess server;
    ASSERT_TRUE(Start(server,
                      {"--replay-queue", "1", "--hash-workers", "4", "--hash-queue", "16", "--shutdown-wait", "0"}));
    const std::string at = server.Address();
    ASSERT_EQ(Ask(at, Login("alice", "s3cret")).status, 200);
    // Long games: each played to the end of its time.
    const Replay game = PlayedGame(0, 0, 0, "Ann");
    const int Uploads = 8, Late = 3;
    std::vector<std::string> requests;
    for (int i = 0; i < Uploads + Late; ++i) {
        Replay r = game;
        r.timestamp = 64000 + i;
        ASSERT_EQ(Ask(at, Submit("alice", "s3cret", RecordOf(r))).body, "Score Stored");
        requests.push_back(UploadRequest("alice", "s3cret", EncodeReplay(r)));
    }
    std::vector<RawReply> replies(Uploads);
    std::vector<std::thread> clients;
    std::atomic<int> done{0};
    for (int i = 0; i < Uploads; ++i)
        clients.emplace_back([&, i] {
            replies[size_t(i)] = Exchange(server.port, requests[size_t(i)]);
            ++done;
        });
    // Tables are read while the verifier works (at least a few, whatever
    // the machine's speed).
    int reads = 0;
    for (; reads < 5 || (done < Uploads && reads < 400); ++reads) {
        const Reply r = Ask(at, "/enscore/tables/275/0.txt?replays=1");
        ASSERT_EQ(r.status, 200) << "read " << reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& t : clients) t.join();
    int verified = 0, busy = 0;
    for (const RawReply& r : replies) {
        if (r.status == 200 && r.body == "Replay Verified") ++verified;
        else if (r.status == 503 && std::atoi(r.Header("Retry-After").c_str()) > 0) ++busy;
        else ADD_FAILURE() << r.status << " " << r.body;
    }
    EXPECT_GE(verified, 1);
    EXPECT_GE(busy, 1) << "one runs and one waits: not all " << Uploads << " at once";
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM records WHERE verified = 1"), verified);

    // The stop: every upload still in flight is answered, verified or 503.
    std::vector<RawReply> late(Late);
    clients.clear();
    for (int i = 0; i < Late; ++i)
        clients.emplace_back([&, i] { late[size_t(i)] = Exchange(server.port, requests[size_t(Uploads + i)]); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.Stop(), 0);
    for (std::thread& t : clients) t.join();
    int lateVerified = 0;
    for (const RawReply& r : late) {
        EXPECT_TRUE(r.status == 200 || r.status == 503) << r.status << " " << r.body << "\n" << server.Log();
        lateVerified += r.body == "Replay Verified";
    }
    EXPECT_EQ(CountRows(server, "SELECT COUNT(*) FROM records WHERE verified = 1"), verified + lateVerified)
        << "every verified record was answered so";
}
