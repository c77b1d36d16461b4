// score_server_rps — table downloads per second that mrdangleton-scores
// answers to 8 loopback clients, each making one request per connection
// as the game does (a full table of 30 rows). Beside it, in the same run
// and alternating with it, the rate of the same table's web page.
#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "online/online.h"
#include "online/thttp.h"
#include "scores/scramble.h"
#include "tests/net_fixtures.h"

static bool Answered(const std::string& address, const std::string& path) {
    Thttp http;
    if (http.Open(address, 1) != 1) return false;
    return ReplyStatus(http.Get(path)) == 200;
}

MRD_FIGURE(score_server_rps, "requests/s") {
    BuildDefaultKey();
    ScoreServerProcess server;
    if (!server.Start()) return 0;
    const std::string at = server.Address();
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
    // Table file and web page take turns, three times each, so both see the same machine.
    double rate[2] = {0, 0};
    long failures = 0;
    const char* const paths[2] = {"/enscore/tables/275/0.txt", "/tables/easy"};
    for (int round = 0; round < 6; ++round) {
        const int which = round % 2;
        const int Clients = 8;
        std::atomic<bool> stop{false};
        std::atomic<long> answered{0}, failed{0};
        std::vector<std::thread> clients;
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < Clients; ++c)
            clients.emplace_back([&] {
                while (!stop) {
                    if (Answered(at, paths[which])) ++answered;
                    else ++failed;
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        stop = true;
        for (std::thread& t : clients) t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rate[which] += double(answered.load()) / seconds / 3;
        failures += failed.load();
    }
    char page[160];
    std::snprintf(page, sizeof page,
                  "web page /tables/easy of the same table: %.0f requests/s (%.0f %% of the table file)", rate[1],
                  rate[0] > 0 ? 100 * rate[1] / rate[0] : 0.0);
    Note("8 clients, one table of 30 rows per request; failed requests: " + std::to_string(failures));
    Note(page);
    return rate[0];
}
