// limits.h — how often one account or one address may guess passwords
// and open accounts.
//
// Failed log-ins are counted per account name and per client address.
// Reaching the limit within a minute locks that key for a while, and each
// further lock of the same key lasts twice as long as the one before (up
// to a day); a quiet day or a right password forgets it. A locked key is
// refused before any hash is computed. New accounts are counted per
// address over the last hour. Times are seconds on a steady clock, passed
// in so that the rules can be tested without waiting.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

struct LimitSettings {
    int failuresPerAccount = 10;  // failed log-ins a minute, per account
    int failuresPerAddress = 30;  // failed log-ins a minute, per address
    int signupsPerHour = 10;      // new accounts an hour, per address
    double firstLock = 60;        // seconds of the first lock; it doubles
};

class LoginLimits {
public:
    explicit LoginLimits(const LimitSettings& settings) : settings_(settings) {}
    // Seconds until this account may be tried from this address (0: now).
    int Wait(const std::string& account, const std::string& address, double now);
    void Failed(const std::string& account, const std::string& address, double now);
    // A right password: the account's count and locks are forgotten (not
    // the address's, or one known account would clear a guesser's count).
    void Succeeded(const std::string& account);
    // Seconds until this address may open an account (0: now, and the
    // account is counted; Unused gives it back when none was made).
    int SignUp(const std::string& address, double now);
    void Unused(const std::string& address);

    static constexpr int MaxLock = 86400;

private:
    struct Count {
        int failures = 0;
        double windowStart = 0, lockedUntil = 0, lastFailure = 0;
        int locks = 0;
    };
    int WaitOf(std::unordered_map<std::string, Count>& map, const std::string& key, double now);
    void Fail(std::unordered_map<std::string, Count>& map, const std::string& key, int limit, double now);
    void Prune(std::unordered_map<std::string, Count>& map, double now);

    LimitSettings settings_;
    std::mutex lock_;
    std::unordered_map<std::string, Count> accounts_, addresses_;
    std::unordered_map<std::string, std::deque<double>> signups_;
};
