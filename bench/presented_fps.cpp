// presented_fps — how many pictures a second the player actually sees.
//
// Starts the program for real (default Setup: an 800 x 600 window on the
// default renderer, the real clock and the real presenter) in a temporary
// program folder and runs three seconds each of the title screen, a game
// played by a swinging player, the pause menu over it and the title with the
// settings panel open. Every presentation is timed where it happens (the
// input poll that follows it), so the figures include all the pacing and
// presenting costs. Each screen prints its average presented rate and its
// 99th-percentile interval; the figure is the lowest of the four rates.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/program.h"
#include "frontend/frontend.h"
#include "game/play.h"
#include "menus/engine_test.h"
#include "platform/platform.h"
#include "present/frame.h"
#include "program/startup.h"
#include "tests/support/doubles.h"
#include "tests/swinging_player.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

const double ScreenSeconds = 3.0;

// The moments of the presentations seen since the last Clear.
struct PresentLog {
    uint64_t lastCount = 0;
    std::vector<SteadyClock::time_point> at;
    void Clear() { at.clear(); lastCount = plat::PresentCount(); }
    void Poll() {
        const uint64_t n = plat::PresentCount();
        if (n != lastCount) at.push_back(SteadyClock::now());
        lastCount = n;
    }
    double Seconds() const {
        return at.size() < 2 ? 0 : std::chrono::duration<double>(at.back() - at.front()).count();
    }
};

struct ScreenFigures {
    double fps = 0, p99Ms = 0;
};

ScreenFigures Figures(const PresentLog& log) {
    ScreenFigures f;
    if (log.at.size() < 3) return f;
    std::vector<double> ms;
    for (size_t i = 1; i < log.at.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(log.at[i] - log.at[i - 1]).count());
    f.fps = double(ms.size()) / log.Seconds();
    std::sort(ms.begin(), ms.end());
    f.p99Ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    return f;
}

bool Elapsed(SteadyClock::time_point since, double seconds) {
    return std::chrono::duration<double>(SteadyClock::now() - since).count() >= seconds;
}

}  // namespace

MRD_FIGURE(presented_fps, "fps") {
    BenchProgramFolder folder("presented");
    plat::ScriptedInput input;
    plat::FakeJoysticks noJoysticks;
    PresentLog log;
    SwingingPlayer player;
    uint64_t decided = ~uint64_t(0);
    // In the pause menu: Escape goes down once the menu's time is up, and up again.
    bool pausing = false, escapeDown = false;
    SteadyClock::time_point pauseStart{};
    input.onPoll = [&](uint64_t frame, plat::InputState& in) {
        log.Poll();
        if (Program.InGame == 1 && frame != decided) player.Decide(in), decided = frame;
        if (!pausing) return;
        if (Program.InGame == 2 && pauseStart == SteadyClock::time_point{}) {
            pauseStart = SteadyClock::now();
            log.Clear();
        }
        if (escapeDown) {
            in.Release(KeyEscape);
            escapeDown = false;
        } else if (Program.InGame == 2 && Elapsed(pauseStart, ScreenSeconds)) {
            in.Press(KeyEscape);
            escapeDown = true;
        } else if (Program.InGame == 2 && in.keyHeld[KeyEscape]) {
            in.Release(KeyEscape);  // the Escape that opened the menu
        }
    };
    plat::SetInputSource(&input);
    plat::SetJoystickSource(&noJoysticks);

    // The self-test's own figure is selftest_best; here it would only add time.
    SelfTestHooks.skip = true;
    const bool started = StartUp();
    SelfTestHooks = EngineTestHooks{};
    double lowest = NAN;
    if (!started) {
        Note("start-up failed (no display?)");
    } else {
        const std::string renderer = plat::RendererName();
        std::vector<std::pair<const char*, ScreenFigures>> screens;
        auto timeFor = [&](auto frame) {
            for (int i = 0; i < 30; ++i) frame();
            log.Clear();
            const auto t0 = SteadyClock::now();
            while (!Elapsed(t0, ScreenSeconds)) frame();
            return Figures(log);
        };

        Front = {};
        plat::MovePointer(40, 900);
        screens.push_back({"title", timeFor([] { FrontEndFrame(); })});

        Program.Difficulty = 0;
        Program.InGame = 1;
        BeginGame();
        auto gameFrame = [] {
            if (GameFrame() != 0) BeginGame();
        };
        screens.push_back({"game", timeFor(gameFrame)});

        // The pause menu runs inside one PresentFrame of the game.
        pausing = true;
        plat::Input().Press(KeyEscape);
        GameFrame();
        screens.push_back({"pause menu", Figures(log)});
        pausing = false;
        plat::Input().Release(KeyEscape);
        Program.InGame = 0;

        Front = {};
        Frame.SettingsOpen = 1;
        screens.push_back({"settings panel", timeFor([] { FrontEndFrame(); })});
        Frame.SettingsOpen = 0;

        for (const auto& [name, f] : screens) {
            char line[200];
            std::snprintf(line, sizeof line, "%-15s %6.1f fps, 99th-percentile interval %5.1f ms", name, f.fps,
                          f.p99Ms);
            Note(line);
            lowest = std::isnan(lowest) ? f.fps : std::min(lowest, f.fps);
        }
        Note("renderer " + renderer + ", 800x600 window; the figure is the lowest rate; goal >= 59 on each screen");
    }
    plat::Shutdown();
    plat::SetInputSource(nullptr);
    plat::SetJoystickSource(nullptr);
    return lowest;
}
