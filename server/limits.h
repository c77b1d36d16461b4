// limits.h — how often one account or one address may guess passwords
// and open accounts.
//
// Failed log-ins are counted per account name and per client address.
// Reaching the limit within a minute locks that key for a while, and each
// further lock of the same key lasts twice as long as the one before (up
// to a day); a quiet day or a right password forgets it. A locked key is
// refused before any hash is computed. New accounts are counted per
// address over the last hour. Times are seconds, passed in so that the
// rules can be tested without waiting.
//
// LoginLimits keeps the counts in the process (a steady clock does);
// SharedLoginLimits keeps them in the database, for several server
// processes on one PostgreSQL database (the times are then the wall
// clock's, which every machine of the service shares).
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/store.h"

struct LimitSettings {
    int failuresPerAccount = 10;  // failed log-ins a minute, per account
    int failuresPerAddress = 30;  // failed log-ins a minute, per address
    int signupsPerHour = 10;      // new accounts an hour, per address
    double firstLock = 60;        // seconds of the first lock; it doubles
};

class LoginLimits {
public:
    explicit LoginLimits(const LimitSettings& settings) : settings_(settings) {}
    virtual ~LoginLimits() = default;
    // Seconds until this account may be tried from this address (0: now).
    virtual int Wait(const std::string& account, const std::string& address, double now);
    virtual void Failed(const std::string& account, const std::string& address, double now);
    // A right password: the account's count and locks are forgotten (not
    // the address's, or one known account would clear a guesser's count).
    virtual void Succeeded(const std::string& account);
    // Seconds until this address may open an account (0: now, and the
    // account is counted; Unused gives it back when none was made).
    virtual int SignUp(const std::string& address, double now);
    virtual void Unused(const std::string& address);

    static constexpr int MaxLock = 86400;

protected:
    // The rules, on the count of one key.
    static int WaitOf(const LimitCount& c, double now);
    void Fail(LimitCount& c, int limit, double now) const;
    // 0 with now added to the sign-up times, or the seconds to wait.
    int SignUpIn(std::deque<double>& times, double now) const;

    LimitSettings settings_;

private:
    int WaitOf(std::unordered_map<std::string, LimitCount>& map, const std::string& key, double now);
    void Prune(std::unordered_map<std::string, LimitCount>& map, double now);

    std::mutex lock_;
    std::unordered_map<std::string, LimitCount> accounts_, addresses_;
    std::unordered_map<std::string, std::deque<double>> signups_;
};

// The same rules on counts in the database, so that they hold across every
// process on it. When the database cannot be reached, nothing is locked
// (the log-in cannot go on then anyway) and the failure is logged.
class SharedLoginLimits : public LoginLimits {
public:
    SharedLoginLimits(const LimitSettings& settings, ScoreStore& store,
                      std::function<void(const std::string&)> log = nullptr);
    int Wait(const std::string& account, const std::string& address, double now) override;
    void Failed(const std::string& account, const std::string& address, double now) override;
    void Succeeded(const std::string& account) override;
    int SignUp(const std::string& address, double now) override;
    void Unused(const std::string& address) override;

private:
    void Change(const std::string& key, double now, const std::function<void(LimitCount&)>& change);
    void Report(const std::string& error);

    ScoreStore& store_;
    std::function<void(const std::string&)> log_;
    std::mutex pruneLock_;
    double lastPrune_ = 0;
};
