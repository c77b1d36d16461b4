// process.cpp — what every back end does the same way: the clock (the
// machine's steady clock, or a test double installed with SetClock), the
// local date and time, the memory in use and whether errors go to a
// terminal.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/platform.h"

namespace plat {

namespace {
struct SteadyClock : Clock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint32_t Millis() override {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                            .count());
    }
    void Sleep(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};
SteadyClock TheSteadyClock;
Clock* CurrentClock = &TheSteadyClock;

std::tm LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
}  // namespace

void SetClock(Clock* clock) { CurrentClock = clock ? clock : &TheSteadyClock; }
uint32_t Millis() { return CurrentClock->Millis(); }
void Sleep(int ms) {
    CurrentClock->Sleep(ms);
    PollInput();
}

std::string DateText(const char* format) {
    std::tm tm = LocalNow();
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

LocalTime Now() {
    std::tm tm = LocalNow();
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t MemoryInUse() {
    struct mallinfo2 mi = mallinfo2();
    return int64_t(mi.uordblks + mi.hblkhd);
}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace plat
