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

int LoginLimits::WaitOf(std::unordered_map<std::string, Count>& map, const std::string& key, double now) {
    const auto it = map.find(key);
    if (it == map.end() || it->second.lockedUntil <= now) return 0;
    return int(std::ceil(it->second.lockedUntil - now));
}

int LoginLimits::Wait(const std::string& account, const std::string& address, double now) {
    std::lock_guard<std::mutex> g(lock_);
    const int a = WaitOf(accounts_, account, now), b = WaitOf(addresses_, address, now);
    return a > b ? a : b;
}

void LoginLimits::Fail(std::unordered_map<std::string, Count>& map, const std::string& key, int limit, double now) {
    if (map.size() >= PruneAt) Prune(map, now);
    Count& c = map[key];
    if (c.lastFailure > 0 && now - c.lastFailure > Forget) c = Count();
    if (c.failures == 0 || now - c.windowStart > Window) {
        c.failures = 0;
        c.windowStart = now;
    }
    c.lastFailure = now;
    if (++c.failures < limit) return;
    const double lock = std::min(double(MaxLock), settings_.firstLock * std::pow(2.0, std::min(c.locks, 30)));
    c.lockedUntil = now + lock;
    ++c.locks;
    c.failures = 0;
}

void LoginLimits::Failed(const std::string& account, const std::string& address, double now) {
    std::lock_guard<std::mutex> g(lock_);
    Fail(accounts_, account, settings_.failuresPerAccount, now);
    Fail(addresses_, address, settings_.failuresPerAddress, now);
}

void LoginLimits::Succeeded(const std::string& account) {
    std::lock_guard<std::mutex> g(lock_);
    accounts_.erase(account);
}

void LoginLimits::Prune(std::unordered_map<std::string, Count>& map, double now) {
    for (auto it = map.begin(); it != map.end();)
        it = now - it->second.lastFailure > Forget ? map.erase(it) : std::next(it);
    if (map.size() < PruneAt) return;
    // Still full (a flood of names): keep the locked ones only.
    for (auto it = map.begin(); it != map.end();) it = it->second.lockedUntil <= now ? map.erase(it) : std::next(it);
}

int LoginLimits::SignUp(const std::string& address, double now) {
    std::lock_guard<std::mutex> g(lock_);
    if (signups_.size() >= PruneAt)
        for (auto it = signups_.begin(); it != signups_.end();)
            it = it->second.empty() || now - it->second.back() > SignupWindow ? signups_.erase(it) : std::next(it);
    std::deque<double>& times = signups_[address];
    while (!times.empty() && now - times.front() >= SignupWindow) times.pop_front();
    if (int(times.size()) >= settings_.signupsPerHour) {
        if (times.empty()) return int(SignupWindow);  // a limit of 0: none at all
        return int(std::ceil(times.front() + SignupWindow - now));
    }
    times.push_back(now);
    return 0;
}

void LoginLimits::Unused(const std::string& address) {
    std::lock_guard<std::mutex> g(lock_);
    const auto it = signups_.find(address);
    if (it != signups_.end() && !it->second.empty()) it->second.pop_back();
}
