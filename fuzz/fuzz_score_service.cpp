// fuzz_score_service — the score server's answer to any request, without
// the network: the real service over an in-memory database, with the
// cheapest password hash so that log-ins and submissions run quickly, and
// the tables' web pages.
//
// Input: lines. The first is the method, the second the path; each further
// line is an argument (and a request header), "name=value" as sent, or
// "name~text" for a value sent scrambled the game's way (so that the fuzzer
// can reach the account and record parsers behind the scramble). The answer
// must come exactly once, with a known status and a body (none with a 304);
// a 500 (the in-memory database cannot fail) or an answer the game cannot
// read is a finding.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "scores/scramble.h"
#include "server/service.h"
#include "server/web.h"

namespace {

struct World {
    std::unique_ptr<ScoreStore> store;
    Passwords passwords;
    HashWorkers workers{1, 4};
    LoginLimits limits{LimitSettings()};
    WebPages web;
    std::unique_ptr<Service> service;
    World() {
        BuildDefaultKey();
        std::string error;
        store = OpenSqliteStore(":memory:", error);
        if (!store || !passwords.Start(HashCost::Cheapest())) std::abort();
        const auto now = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
        service = std::make_unique<Service>(*store, passwords, workers, limits,
                                            ServiceConfig{"/nonexistent/motd", &web}, now);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size() && lines.size() < 16) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        lines.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    while (lines.size() < 2) lines.emplace_back();
    std::vector<std::pair<std::string, std::string>> args;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const size_t eq = l.find_first_of("=~");
        if (eq == std::string::npos) continue;
        std::string value = l.substr(eq + 1);
        if (l[eq] == '~') value = Scramble(value, "");
        args.emplace_back(l.substr(0, eq), value);
    }
    // The arguments serve as the request headers too (If-None-Match=...).
    const ArgumentLookup lookup = [&args](const char* name) -> const char* {
        for (const auto& a : args)
            if (a.first == name) return a.second.c_str();
        return nullptr;
    };
    Request request{lines[0], lines[1], "192.0.2.1", lookup, lookup, std::string()};

    std::mutex lock;
    std::condition_variable done;
    int answers = 0;
    Answer answer;
    world->service->Handle(request, [&](Answer a) {
        std::lock_guard<std::mutex> g(lock);
        answer = std::move(a);
        ++answers;
        done.notify_all();
    });
    std::unique_lock<std::mutex> g(lock);
    if (!done.wait_for(g, std::chrono::seconds(5), [&] { return answers > 0; })) std::abort();
    g.unlock();

    switch (answer.status) {
        case 200: case 304: case 400: case 403: case 404: case 405: case 429: case 503: break;
        default:
            std::fprintf(stderr, "status %d: %s\n", answer.status, answer.cause.c_str());
            std::abort();
    }
    if (answer.body.empty() != (answer.status == 304)) std::abort();
    if ((answer.status == 429 || answer.status == 503) && answer.retryAfter <= 0) std::abort();
    // A 200 of the log-in is one of the three answers the game knows.
    if (answer.status == 200 && request.path.find("login.php") != std::string::npos &&
        answer.body.rfind("Welcome!|", 0) != 0 && answer.body.rfind("Password Correct|", 0) != 0 &&
        answer.body != "Wrong Password")
        std::abort();
    return 0;
}
