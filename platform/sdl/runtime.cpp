// runtime.cpp — starting SDL, the exit hook, the clock and the calendar.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/internal.h"

namespace plat {

static bool Started = false;
static ExitHandler* ExitHook = nullptr;

namespace {
struct RealClock : Clock {
    uint32_t Millis() override { return SDL_GetTicks(); }
    void Sleep(int ms) override {
        if (ms > 0) SDL_Delay(uint32_t(ms));
    }
};
RealClock TheRealClock;
Clock* CurrentClock = &TheRealClock;
}  // namespace

bool Init() {
    if (Started) return true;
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Full screen is a desktop-sized window: switching away leaves it be.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
    // Game-controller support brings SDL's database of pad names.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    Started = true;
    InitJoysticks();
    return true;
}

void Shutdown() {
    if (!Started) return;
    CloseAudio();
    CloseDisplay();
    CloseJoysticks();
    SDL_Quit();
    Started = false;
}

static std::string ExeDirOverride;
void SetExeDir(const std::string& dir) { ExeDirOverride = dir; }

std::string ExeDir() {
    if (!ExeDirOverride.empty()) return ExeDirOverride.back() == '/' ? ExeDirOverride : ExeDirOverride + "/";
    char* base = SDL_GetBasePath();
    std::string dir = base ? base : "./";
    SDL_free(base);
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

void SetExitHandler(ExitHandler* handler) { ExitHook = handler; }

void Exit(int code) {
    if (ExitHook) ExitHook->Exit(code);
    Shutdown();
    std::exit(code);
}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int64_t MemoryInUse() {
    struct mallinfo2 mi = mallinfo2();
    return int64_t(mi.uordblks + mi.hblkhd);
}

void SetClock(Clock* clock) { CurrentClock = clock ? clock : &TheRealClock; }
uint32_t Millis() { return CurrentClock->Millis(); }
void Sleep(int ms) {
    CurrentClock->Sleep(ms);
    PollInput();
}

static std::tm LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string DateText(const char* format) {
    std::tm tm = LocalNow();
    char buf[128];
    size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

LocalTime Now() {
    std::tm tm = LocalNow();
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace plat
