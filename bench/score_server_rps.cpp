// score_server_rps — table downloads per second that mrdangleton-scores
// answers to 8 loopback clients, each making one request per connection
// as the game does (a full table of 30 rows), on a SQLite file; beside it,
// in the same run and taking turns with it, the rate of the same table's
// web page.
// score_server_rps_postgres — the same on a PostgreSQL database (a
// throwaway cluster on this machine); score_server_rps_postgres_2proc with
// two server processes sharing that database, the clients spread over both
// as a load balancer would, beside one process in the same run.
// score_server_rps_during_login_flood — the same while 8 more clients log
// in without a pause (each log-in a password hash), with the quiet figure
// of the same run beside it: the goal is at least half of it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "online/online.h"
#include "online/thttp.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "tests/net_fixtures.h"
#include "tests/pg_cluster.h"

static bool Answered(const std::string& address, const std::string& path) {
    Thttp http;
    if (http.Open(address, 1) != 1) return false;
    return ReplyStatus(http.Get(path)) == 200;
}

// Every client of a benchmark comes from 127.0.0.1, standing for many
// players: the limit of connections per address is lifted.
static bool StartUnlimited(ScoreServerProcess& server) { return server.Start({"--per-address", "1000"}); }

// A server with one account and a full table; false when it did not start.
static bool StartFilled(ScoreServerProcess& server) {
    BuildDefaultKey();
    if (!StartUnlimited(server)) return false;
    const std::string at = server.Address();
    ScoreBook.OnlineUser = "bench";
    ScoreBook.OnlinePassword = "benchpass";
    Answered(at, "/enscore/login.php?week=275&input=" + LoginInput());
    for (int i = 0; i < 30; ++i) {
        Scores s;
        s.Score = 1000 + i;
        s.Name = "Bench " + std::to_string(i);
        s.Timestamp = 60000000000LL + i;
        Answered(at, "/enscore/scores.php?Week=275&Input=" + SubmissionInput(s));
    }
    return true;
}

// Answers per second to 8 clients asking for path over the given time,
// the clients taking the servers in turn.
static double Rate(const std::vector<std::string>& servers, const std::string& path, std::chrono::milliseconds time,
                   long& failed) {
    const int Clients = 8;
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0}, failures{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&, c] {
            for (size_t next = size_t(c); !stop; ++next) {
                if (Answered(servers[next % servers.size()], path)) ++answered;
                else ++failures;
            }
        });
    std::this_thread::sleep_for(time);
    stop = true;
    for (std::thread& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    failed = failures.load();
    return double(answered.load()) / seconds;
}

// Table downloads per second of 8 clients over 3 s.
static double TableRate(const std::vector<std::string>& servers, long& failed) {
    return Rate(servers, "/enscore/tables/275/0.txt", std::chrono::seconds(3), failed);
}

MRD_FIGURE(score_server_rps, "requests/s") {
    ScoreServerProcess server;
    if (!StartFilled(server)) return 0;
    // Table file and web page take turns, three times each, so both see the same machine.
    double rate[2] = {0, 0};
    long failures = 0;
    const char* const paths[2] = {"/enscore/tables/275/0.txt", "/tables/easy"};
    for (int round = 0; round < 6; ++round) {
        long failed = 0;
        rate[round % 2] += Rate({server.Address()}, paths[round % 2], std::chrono::seconds(1), failed) / 3;
        failures += failed;
    }
    char page[160];
    std::snprintf(page, sizeof page,
                  "web page /tables/easy of the same table: %.0f requests/s (%.0f %% of the table file)", rate[1],
                  rate[0] > 0 ? 100 * rate[1] / rate[0] : 0.0);
    Note("8 clients, one table of 30 rows per request; failed requests: " + std::to_string(failures));
    Note(page);
    return rate[0];
}

// Servers on one database of a throwaway PostgreSQL cluster.
struct PostgresServers {
    PostgresCluster cluster;
    ScoreServerProcess servers[2];
    bool Start(int count) {
        std::string error;
        if (!cluster.Start(error)) {
            Note("no PostgreSQL cluster: " + error);
            return false;
        }
        const std::string db = cluster.NewDatabase("scores");
        for (int i = 0; i < count; ++i) {
            servers[i].store = db;
            if (!(i == 0 ? StartFilled(servers[i]) : StartUnlimited(servers[i]))) return false;
        }
        return true;
    }
};

MRD_FIGURE(score_server_rps_postgres, "requests/s") {
    PostgresServers pg;
    if (!pg.Start(1)) return 0;
    long failed = 0;
    const double rate = TableRate({pg.servers[0].Address()}, failed);
    Note("one process, 8 clients, one table of 30 rows per request; failed requests: " + std::to_string(failed));
    return rate;
}

// Two processes, measured with one process of the same set-up in the same
// run (one, two, one, two), for the ratio.
MRD_FIGURE(score_server_rps_postgres_2proc, "requests/s") {
    PostgresServers pg;
    if (!pg.Start(2)) return 0;
    const std::vector<std::string> one = {pg.servers[0].Address()},
                                   two = {pg.servers[0].Address(), pg.servers[1].Address()};
    double single = 0, both = 0;
    long failed = 0, f = 0;
    for (int round = 0; round < 2; ++round) {
        single += TableRate(one, f) / 2;
        failed += f;
        both += TableRate(two, f) / 2;
        failed += f;
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "one process in the same run: %.0f requests/s; two / one = %.2f (%u cores); failed requests: %ld",
                  single, single > 0 ? both / single : 0.0, std::thread::hardware_concurrency(), failed);
    Note(line);
    return both;
}

MRD_FIGURE(score_server_rps_during_login_flood, "requests/s") {
    ScoreServerProcess server;
    if (!StartFilled(server)) return 0;
    const std::string at = server.Address();
    long quietFailed = 0, failed = 0;
    const double quiet = TableRate({at}, quietFailed);

    const std::string login = "/enscore/login.php?week=275&input=" + LoginInput();
    std::atomic<bool> stop{false};
    std::atomic<long> logins{0}, busy{0};
    std::vector<std::thread> flood;
    for (int c = 0; c < 8; ++c)
        flood.emplace_back([&] {
            while (!stop) {
                Thttp http;
                if (http.Open(at, 1) != 1) continue;
                const int status = ReplyStatus(http.Get(login));
                if (status == 200) ++logins;
                else if (status == 503) ++busy;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double rate = TableRate({at}, failed);
    stop = true;
    for (std::thread& t : flood) t.join();
    Note("quiet figure of the same run: " + std::to_string(int(quiet)) + " requests/s; during the flood " +
         std::to_string(int(100 * rate / (quiet > 0 ? quiet : 1))) + " % of it (goal: at least 50 %)");
    Note("8 log-in clients: " + std::to_string(logins.load()) + " log-ins answered, " + std::to_string(busy.load()) +
         " answered 503; failed table requests: " + std::to_string(failed));
    return rate;
}
