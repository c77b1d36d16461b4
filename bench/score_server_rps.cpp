// score_server_rps — table downloads per second that mrdangleton-scores
// answers to 8 loopback clients, each making one request per connection
// as the game does (a full table of 30 rows).
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "online/online.h"
#include "online/thttp.h"
#include "scores/scores.h"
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
    const int Clients = 8;
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0}, failed{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&] {
            while (!stop) {
                if (Answered(at, "/enscore/tables/275/0.txt")) ++answered;
                else ++failed;
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    for (std::thread& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Note("8 clients, one table of 30 rows per request; failed requests: " + std::to_string(failed.load()));
    return double(answered.load()) / seconds;
}
