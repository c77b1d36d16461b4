// The score server's counts of failed log-ins and new accounts, on a clock
// the test moves: the limit per account and per address, the lock that
// doubles at each repeat, what a right password and a quiet day forget,
// and new accounts an hour. Each rule holds for the counts in memory and
// for the counts shared in a database (a SQLite file, a database of a
// throwaway PostgreSQL cluster).
#include <gtest/gtest.h>

#include <memory>

#include "server/limits.h"
#include "tests/pg_cluster.h"

namespace {

LimitSettings Settings() {
    LimitSettings s;
    s.failuresPerAccount = 10;
    s.failuresPerAddress = 30;
    s.signupsPerHour = 3;
    s.firstLock = 60;
    return s;
}

void FailTimes(LoginLimits& l, int n, const std::string& account, const std::string& address, double at) {
    for (int i = 0; i < n; ++i) l.Failed(account, address, at);
}

// Where a test's counts live: "memory", "sqlite" or "postgresql".
class Limits : public ::testing::TestWithParam<const char*> {
protected:
    // New counts of their own (a new database for the shared ones).
    LoginLimits& Make() {
        const std::string kind = GetParam();
        if (kind == "memory") {
            limits_.push_back(std::make_unique<LoginLimits>(Settings()));
            return *limits_.back();
        }
        std::string name, error;
        const std::string n = std::to_string(limits_.size());
        if (kind == "sqlite") {
            name = "sqlite:" + cluster_.folder + "limits" + n + ".db";
        } else if (cluster_.Running() || cluster_.Start(error)) {
            name = cluster_.NewDatabase("limits" + n);
        }
        std::unique_ptr<ScoreStore> store = name.empty() ? nullptr : OpenStore(name, StoreSettings(), error);
        if (!store) {
            ADD_FAILURE() << "no store " << name << ": " << error;
            limits_.push_back(std::make_unique<LoginLimits>(Settings()));
            return *limits_.back();
        }
        stores_.push_back(std::move(store));
        limits_.push_back(std::make_unique<SharedLoginLimits>(Settings(), *stores_.back()));
        return *limits_.back();
    }

private:
    PostgresCluster cluster_;  // its folder holds the SQLite files too
    std::vector<std::unique_ptr<ScoreStore>> stores_;
    std::vector<std::unique_ptr<LoginLimits>> limits_;
};

}  // namespace

TEST_P(Limits, TenFailuresAMinuteLockTheAccountForLongerEachTime) {
    LoginLimits& l = Make();
    FailTimes(l, 9, "alice", "1.1.1.1", 100);
    EXPECT_EQ(l.Wait("alice", "1.1.1.1", 100), 0);
    l.Failed("alice", "1.1.1.1", 100);
    EXPECT_EQ(l.Wait("alice", "1.1.1.1", 100), 60);
    EXPECT_EQ(l.Wait("alice", "2.2.2.2", 130), 30) << "from any address";
    EXPECT_EQ(l.Wait("bobby", "1.1.1.1", 100), 0) << "other accounts are not locked";
    EXPECT_EQ(l.Wait("alice", "1.1.1.1", 160), 0);
    // Locked again: twice as long, then four times.
    FailTimes(l, 10, "alice", "3.3.3.3", 200);
    EXPECT_EQ(l.Wait("alice", "3.3.3.3", 200), 120);
    FailTimes(l, 10, "alice", "4.4.4.4", 400);
    EXPECT_EQ(l.Wait("alice", "4.4.4.4", 400), 240);
    // Never past a day, however often.
    for (int i = 0; i < 40; ++i) FailTimes(l, 10, "alice", "5.5." + std::to_string(i), 1000 + i * 0.5);
    EXPECT_LE(l.Wait("alice", "6.6.6.6", 1020), LoginLimits::MaxLock);
}

TEST_P(Limits, FailuresSpreadOverMinutesAreNotLocked) {
    LoginLimits& l = Make();
    for (int minute = 0; minute < 10; ++minute) FailTimes(l, 9, "alice", "1.1.1." + std::to_string(minute), minute * 61.0);
    EXPECT_EQ(l.Wait("alice", "9.9.9.9", 700), 0);
}

TEST_P(Limits, ARightPasswordForgetsTheAccountNotTheAddress) {
    LoginLimits& l = Make();
    FailTimes(l, 10, "alice", "1.1.1.1", 100);
    l.Succeeded("alice");  // e.g. a log-in that was already being checked
    EXPECT_EQ(l.Wait("alice", "2.2.2.2", 101), 0);
    FailTimes(l, 10, "alice", "2.2.2.2", 200);
    EXPECT_EQ(l.Wait("alice", "2.2.2.2", 200), 60) << "its first lock again";

    // One address guessing many accounts: 30 a minute, whatever the names.
    LoginLimits& m = Make();
    for (int i = 0; i < 30; ++i) {
        m.Failed("name" + std::to_string(i), "6.6.6.6", 100);
        m.Succeeded("name" + std::to_string(i));
    }
    EXPECT_EQ(m.Wait("fresh", "6.6.6.6", 100), 60);
    EXPECT_EQ(m.Wait("fresh", "7.7.7.7", 100), 0);
}

TEST_P(Limits, AQuietDayStartsAfresh) {
    LoginLimits& l = Make();
    FailTimes(l, 10, "alice", "1.1.1.1", 0);
    FailTimes(l, 10, "alice", "1.1.1.1", 100);
    EXPECT_EQ(l.Wait("alice", "1.1.1.1", 100), 120);
    const double nextDay = 100 + 86400 + 10;
    FailTimes(l, 10, "alice", "1.1.1.1", nextDay);
    EXPECT_EQ(l.Wait("alice", "1.1.1.1", nextDay), 60);
}

TEST_P(Limits, NewAccountsPerAddressAnHour) {
    LoginLimits& l = Make();
    EXPECT_EQ(l.SignUp("1.1.1.1", 0), 0);
    EXPECT_EQ(l.SignUp("1.1.1.1", 10), 0);
    EXPECT_EQ(l.SignUp("1.1.1.1", 20), 0);
    EXPECT_EQ(l.SignUp("1.1.1.1", 30), 3570);
    EXPECT_EQ(l.SignUp("2.2.2.2", 30), 0) << "per address";
    l.Unused("1.1.1.1");  // the last one made no account (e.g. the name was just taken)
    EXPECT_EQ(l.SignUp("1.1.1.1", 40), 0);
    EXPECT_EQ(l.SignUp("1.1.1.1", 3599), 1);
    EXPECT_EQ(l.SignUp("1.1.1.1", 3600), 0) << "the first one is an hour old";
}

INSTANTIATE_TEST_SUITE_P(Counts, Limits, ::testing::Values("memory", "sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
