// score_server_rps — table downloads per second that mrdangleton-scores
// answers to 8 loopback clients, each making one request per connection
// as the game does (a full table of 30 rows): on a SQLite file, on a
// PostgreSQL database (a throwaway cluster on this machine), and with two
// server processes sharing that PostgreSQL database, the clients spread
// over both as a load balancer would.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "online/online.h"
#include "online/thttp.h"
#include "scores/scramble.h"
#include "tests/net_fixtures.h"
#include "tests/pg_cluster.h"

namespace {

bool Answered(const std::string& address, const std::string& path) {
    Thttp http;
    if (http.Open(address, 1) != 1) return false;
    return ReplyStatus(http.Get(path)) == 200;
}

// One account and a full table of 30 records, through the server at.
void Fill(const std::string& at) {
    BuildDefaultKey();
    OnlineUser = "bench";
    OnlinePassword = "benchpass";
    Answered(at, "/enscore/login.php?week=275&input=" + LoginInput());
    for (int i = 0; i < 30; ++i) {
        Scores s;
        s.Score = 1000 + i;
        s.Name = "Bench " + std::to_string(i);
        s.Timestamp = 60000000000LL + i;
        Answered(at, "/enscore/scores.php?Week=275&Input=" + SubmissionInput(s));
    }
}

// Table downloads a second for 3 s, the 8 clients taking the servers in turn.
double TableRps(const std::vector<std::string>& servers, const std::string& what) {
    const int Clients = 8;
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0}, failed{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&, c] {
            for (size_t next = size_t(c); !stop; ++next) {
                if (Answered(servers[next % servers.size()], "/enscore/tables/275/0.txt")) ++answered;
                else ++failed;
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    for (std::thread& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Note(what + ": 8 clients, one table of 30 rows per request; failed requests: " + std::to_string(failed.load()));
    return double(answered.load()) / seconds;
}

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
            if (!servers[i].Start()) return false;
        }
        Fill(servers[0].Address());
        return true;
    }
};

}  // namespace

MRD_FIGURE(score_server_rps, "requests/s") {
    ScoreServerProcess server;
    if (!server.Start()) return 0;
    Fill(server.Address());
    return TableRps({server.Address()}, "SQLite");
}

MRD_FIGURE(score_server_rps_postgres, "requests/s") {
    PostgresServers pg;
    if (!pg.Start(1)) return 0;
    return TableRps({pg.servers[0].Address()}, "PostgreSQL, one server process");
}

// Two processes, measured with one process of the same set-up in the same
// run (one, two, one, two), for the ratio.
MRD_FIGURE(score_server_rps_postgres_2proc, "requests/s") {
    PostgresServers pg;
    if (!pg.Start(2)) return 0;
    const std::vector<std::string> one = {pg.servers[0].Address()},
                                   two = {pg.servers[0].Address(), pg.servers[1].Address()};
    double single = 0, both = 0;
    for (int round = 0; round < 2; ++round) {
        single += TableRps(one, "one process") / 2;
        both += TableRps(two, "two processes") / 2;
    }
    char line[160];
    std::snprintf(line, sizeof line, "one process in the same run: %.0f requests/s; two / one = %.2f (%u cores)",
                  single, single > 0 ? both / single : 0.0, std::thread::hardware_concurrency());
    Note(line);
    return both;
}
