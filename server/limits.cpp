// limits.cpp — counts of failed log-ins and new accounts.
#include "server/limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const double Window = 60;      // failures are counted over a minute
const double Forget = 86400;   // a key quiet for a day starts afresh
const double SignupWindow = 3600;
const size_t PruneAt = 50000;  // keys kept before the quiet ones are dropped

}  // namespace

// Rounds part seconds up, so a lock ending at 100.2 gives ceil(1.2) = 2 at now 99; once
// lockedUntil has passed, this gives 0 and never a negative wait.
int LoginLimits::WaitOf(const LimitCount& c, double now) {
    return c.lockedUntil <= now ? 0 : int(std::ceil(c.lockedUntil - now));
}

// Uses find rather than operator[], so asking about a key that never failed adds no entry to the
// map.
int LoginLimits::WaitOf(std::unordered_map<std::string, LimitCount>& map, const std::string& key, double now) {
    const auto it = map.find(key);
    return it == map.end() ? 0 : WaitOf(it->second, now);
}

int LoginLimits::Wait(const std::string& account, const std::string& address, double now) {
    std::lock_guard<std::mutex> g(lock_);
    // The longer of the two waits is returned, so either key on its own can refuse the try.
    const int a = WaitOf(accounts_, account, now), b = WaitOf(addresses_, address, now);
    return a > b ? a : b;
}

void LoginLimits::Fail(LimitCount& c, int limit, double now) const {
    // A count whose last failure is over a day old starts again from nothing; one that has never
    // failed (lastFailure 0) is left as it is.
    if (c.lastFailure > 0 && now - c.lastFailure > Forget) c = LimitCount();
    // The first failure, or one more than a minute after windowStart, opens a new window starting
    // at now.
    if (c.failures == 0 || now - c.windowStart > Window) {
        c.failures = 0;
        c.windowStart = now;
    }
    c.lastFailure = now;
    if (++c.failures < limit) return;
    // Each lock doubles the one before: with firstLock 60 the locks last 60, 120, 240 s and so on,
    // and from the twelfth (60·2^11 = 122880) on they are held at MaxLock. Capping the exponent at
    // 30 keeps pow bounded.
    const double lock = std::min(double(MaxLock), settings_.firstLock * std::pow(2.0, std::min(c.locks, 30)));
    c.lockedUntil = now + lock;
    ++c.locks;
    // With failures back at 0, the next failure opens a fresh window.
    c.failures = 0;
}

void LoginLimits::Failed(const std::string& account, const std::string& address, double now) {
    std::lock_guard<std::mutex> g(lock_);
    // Pruning happens before the two operator[] calls below, because they insert any key that is
    // missing.
    for (auto* map : {&accounts_, &addresses_})
        if (map->size() >= PruneAt) Prune(*map, now);
    Fail(accounts_[account], settings_.failuresPerAccount, now);
    Fail(addresses_[address], settings_.failuresPerAddress, now);
}

void LoginLimits::Succeeded(const std::string& account) {
    std::lock_guard<std::mutex> g(lock_);
    // Only the account's entry goes; the address keeps its count.
    accounts_.erase(account);
}

void LoginLimits::Prune(std::unordered_map<std::string, LimitCount>& map, double now) {
    for (auto it = map.begin(); it != map.end();)
        it = now - it->second.lastFailure > Forget ? map.erase(it) : std::next(it);
    // When dropping the quiet keys still leaves PruneAt or more, every key whose lock has run out
    // goes too.
    if (map.size() < PruneAt) return;
    // Still full (a flood of names): keep the locked ones only.
    for (auto it = map.begin(); it != map.end();) it = it->second.lockedUntil <= now ? map.erase(it) : std::next(it);
}

int LoginLimits::SignUpIn(std::deque<double>& times, double now) const {
    while (!times.empty() && now - times.front() >= SignupWindow) times.pop_front();
    if (int(times.size()) >= settings_.signupsPerHour) {
        if (times.empty()) return int(SignupWindow);  // a limit of 0: none at all
        // The wait lasts until the oldest time leaves the hour: oldest 1000 and now 2800 give 1000
        // + 3600 − 2800 = 1800.
        return int(std::ceil(times.front() + SignupWindow - now));
    }
    // A sign-up is counted only when it is allowed; a refused one adds no time.
    times.push_back(now);
    return 0;
}

int LoginLimits::SignUp(const std::string& address, double now) {
    std::lock_guard<std::mutex> g(lock_);
    if (signups_.size() >= PruneAt)
        for (auto it = signups_.begin(); it != signups_.end();)
            it = it->second.empty() || now - it->second.back() > SignupWindow ? signups_.erase(it) : std::next(it);
    return SignUpIn(signups_[address], now);
}

void LoginLimits::Unused(const std::string& address) {
    std::lock_guard<std::mutex> g(lock_);
    const auto it = signups_.find(address);
    // Takes back the newest time, which is the one SignUp added.
    if (it != signups_.end() && !it->second.empty()) it->second.pop_back();
}

// The keys of the shared counts: one table for the three kinds.
namespace {
// The prefixes keep account names and addresses apart in the one shared table, even when an
// account name matches an address.
std::string AccountKey(const std::string& account) { return "account:" + account; }
std::string AddressKey(const std::string& address) { return "address:" + address; }
std::string SignupKey(const std::string& address) { return "signup:" + address; }
const double PruneEvery = 600;
}  // namespace

SharedLoginLimits::SharedLoginLimits(const LimitSettings& settings, ScoreStore& store,
                                     std::function<void(const std::string&)> log)
    : LoginLimits(settings), store_(store), log_(std::move(log)) {}

void SharedLoginLimits::Report(const std::string& error) {
    // A database away is logged by the store itself, once.
    if (log_ && !IsUnavailable(error)) log_("login limits: " + error);
}

int SharedLoginLimits::Wait(const std::string& account, const std::string& address, double now) {
    std::vector<LimitCount> counts;
    std::string error;
    // When the counts cannot be read, the wait is 0 and the error is reported.
    if (!store_.ReadLimits({AccountKey(account), AddressKey(address)}, counts, error)) {
        Report(error);
        return 0;
    }
    int wait = 0;
    for (const LimitCount& c : counts) wait = std::max(wait, WaitOf(c, now));
    return wait;
}

void SharedLoginLimits::Change(const std::string& key, double now, const std::function<void(LimitCount&)>& change) {
    std::string error;
    if (!store_.ChangeLimit(key, now, change, error)) Report(error);
}

void SharedLoginLimits::Failed(const std::string& account, const std::string& address, double now) {
    Change(AccountKey(account), now, [&](LimitCount& c) { Fail(c, settings_.failuresPerAccount, now); });
    Change(AddressKey(address), now, [&](LimitCount& c) { Fail(c, settings_.failuresPerAddress, now); });
    // Now and then, the counts quiet for a day go (by whichever process).
    bool prune = false;
    {
        std::lock_guard<std::mutex> g(pruneLock_);
        // lastPrune_ starts at 0, so the first failure in this process prunes. The lock guards
        // only this process's timer; every other process keeps its own.
        if (now - lastPrune_ >= PruneEvery) {
            lastPrune_ = now;
            prune = true;
        }
    }
    std::string error;
    // Passes a cut-off one day before now.
    if (prune && !store_.PruneLimits(now - Forget, now, error)) Report(error);
}

void SharedLoginLimits::Succeeded(const std::string& account) {
    // The time passed is 0 because the change ignores it and simply clears the count.
    Change(AccountKey(account), 0, [](LimitCount& c) { c = LimitCount(); });
}

int SharedLoginLimits::SignUp(const std::string& address, double now) {
    int wait = 0;
    std::string error;
    // wait is set inside the change, from the times the store holds for this address.
    if (!store_.ChangeLimit(SignupKey(address), now, [&](LimitCount& c) { wait = SignUpIn(c.times, now); }, error)) {
        Report(error);
        return 0;
    }
    return wait;
}

void SharedLoginLimits::Unused(const std::string& address) {
    // Takes back the newest sign-up time, as the in-process Unused does.
    Change(SignupKey(address), 0, [](LimitCount& c) {
        if (!c.times.empty()) c.times.pop_back();
    });
}
