// The score service over a store that fails on demand: every failure of
// the store is a 500 that carries the store's reason for the log, the
// health path says 503 when the data cannot be read, and nothing that
// needs a hash is answered before a worker has computed it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "scores/scramble.h"
#include "server/service.h"
#include "server/web.h"

namespace {

// A ScoreStore kept in memory whose reads or writes fail while the matching flag is set. Each
// failure writes a fixed reason into error, and the tests expect that reason as the answer's
// cause.
struct FailingStore : ScoreStore {
    bool failReads = false, failWrites = false;
    std::map<std::string, std::string> users;
    Found HashOf(const std::string& user, std::string& hash, std::string& error) override {
        // The comma operator sets the reason and then returns Failed.
        if (failReads) return error = "disk gone", Found::Failed;
        const auto it = users.find(user);
        if (it == users.end()) return Found::No;
        hash = it->second;
        return Found::Yes;
    }
    Created AddUser(const std::string& user, const std::string& hash, std::string& error) override {
        if (failWrites) return error = "read-only", Created::Failed;
        // emplace leaves an existing user alone and reports false, which becomes Taken.
        return users.emplace(user, hash).second ? Created::Added : Created::Taken;
    }
    // Stored records are not kept, so every table read returns no rows.
    Stored Add(const std::string&, const StoredRecord&, std::string& error) override {
        if (failWrites) return error = "read-only", Stored::Failed;
        return Stored::Added;
    }
    bool Table(int64_t, int, bool, std::vector<StoredRecord>& rows, std::string& error) override {
        rows.clear();
        if (failReads) return error = "disk gone", false;
        return true;
    }
    bool Healthy(std::string& error) override {
        if (failReads) return error = "disk gone", false;
        return true;
    }
};

// Each test gets a fresh store, worker pool and service, and the store is shared with the service
// by reference.
class ScoreService : public ::testing::Test {
protected:
    FailingStore store;
    Passwords passwords;
    HashWorkers workers{1, 2};
    LoginLimits limits{LimitSettings()};
    WebPages web;
    std::unique_ptr<Service> service;
    void SetUp() override {
        BuildDefaultKey();
        ASSERT_TRUE(passwords.Start(HashCost::Cheapest()));
        // The last argument always returns 1000.0, so the service sees the same value on every
        // call.
        service = std::make_unique<Service>(store, passwords, workers, limits, ServiceConfig{"/nonexistent", &web},
                                            [] { return 1000.0; });
    }
    // The answer, waiting for a worker when it needs one.
    Answer Get(const std::string& path, const std::map<std::string, std::string>& args = {}) {
        // The answer may come from a worker, so it is handed over under a mutex. The wait uses a
        // predicate, which also covers an answer given before the wait starts. After 10 seconds
        // the expectation fails and a default Answer comes back.
        std::mutex lock;
        std::condition_variable done;
        bool have = false;
        Answer answer;
        service->Handle({"GET", path, "192.0.2.1",
                         [&args](const char* name) -> const char* {
                             const auto it = args.find(name);
                             return it == args.end() ? nullptr : it->second.c_str();
                         }},
                        [&](Answer a) {
                            std::lock_guard<std::mutex> g(lock);
                            answer = std::move(a);
                            have = true;
                            done.notify_all();
                        });
        std::unique_lock<std::mutex> g(lock);
        EXPECT_TRUE(done.wait_for(g, std::chrono::seconds(10), [&] { return have; }));
        return answer;
    }
    static std::string Input(const std::string& user, const std::string& password, const std::string& rest = "") {
        // Same layout as LogIn in the web test, with rest appended after the scrambled password,
        // inside the outer scramble.
        return Scramble(user + "|" + Scramble(user + "|" + password, CredentialKey) + rest, "");
    }
};

// The fields of a submission, a score of 40 by Ann, appended after the credentials. The leading
// bar separates them from the scrambled password.
const std::string Record = "|40|Ann|0|9000|0|0|0|0|;]*-\xA3?U82xJ5%|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1";

}  // namespace

TEST_F(ScoreService, StoreFailuresAre500sWithTheirCause) {
    // Alice is registered while the store still works, so the later login and submission are for
    // an existing user.
    ASSERT_EQ(Get("/enscore/login.php", {{"week", "275"}, {"input", Input("alice", "s3cret")}}).body.rfind("Welcome!", 0), 0u);
    store.failWrites = true;
    const struct {
        const char* what;
        std::string path;
        std::map<std::string, std::string> args;
        std::string cause;
    } writes[] = {
        {"registration", "/enscore/login.php", {{"week", "275"}, {"input", Input("bobby", "s3cret")}}, "read-only"},
        {"submission", "/enscore/scores.php", {{"Week", "275"}, {"Input", Input("alice", "s3cret", Record)}}, "read-only"},
    };
    for (const auto& c : writes) {
        const Answer a = Get(c.path, c.args);
        EXPECT_EQ(a.status, 500) << c.what;
        EXPECT_EQ(a.cause, c.cause) << c.what;
    }
    // With reads failing, both the game's table file and a login, which must look up the stored
    // hash, give 500.
    store.failReads = true;
    const Answer table = Get("/enscore/tables/275/0.txt");
    EXPECT_EQ(table.status, 500);
    EXPECT_EQ(table.cause, "disk gone");
    const Answer login = Get("/enscore/login.php", {{"week", "275"}, {"input", Input("alice", "s3cret")}});
    EXPECT_EQ(login.status, 500);
    EXPECT_EQ(login.cause, "disk gone");
}

TEST_F(ScoreService, HealthSaysWhetherTheDataCanBeRead) {
    EXPECT_EQ(Get("/health").status, 200);
    store.failReads = true;
    const Answer a = Get("/health");
    EXPECT_EQ(a.status, 503);
    EXPECT_EQ(a.cause, "disk gone");
}

TEST_F(ScoreService, AWebPageTheStoreCannotReadIs500AndIsNotKept) {
    store.failReads = true;
    // The failed page is not kept: once reads work again, the same path is built anew and shows
    // the empty table.
    const Answer failed = Get("/tables/easy");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.cause, "disk gone");
    store.failReads = false;
    const Answer page = Get("/tables/easy");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("No records in this table yet."), std::string::npos);
}
