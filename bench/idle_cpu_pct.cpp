// idle_cpu_pct — the share of one core the program takes when the player is
// not playing: on the title screen, with the window minimised, and with a
// game paused behind other windows.
//
// Runs the real start-up in a fresh program folder (real clock and window),
// then four seconds of the front end as it is, four seconds of the same
// loop while the window reads as minimised, and four seconds of the pause
// menu that opens when a game's window loses the focus (the focus then comes
// back and Escape continues the game). CPU time is the process's own.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "bench/bench.h"
#include "core/program.h"
#include "frontend/frontend.h"
#include "game/play.h"
#include "platform/platform.h"
#include "program/startup.h"
#include "tests/support/doubles.h"

namespace {

// Percent of one core used by the process while f runs for `seconds` of wall time.
template <class F>
double CorePercent(double seconds, F f) {
    const std::clock_t cpu0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    double wall = 0;
    while ((wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()) < seconds) f();
    return double(std::clock() - cpu0) / CLOCKS_PER_SEC / wall * 100.0;
}

}  // namespace

MRD_FIGURE(idle_cpu_pct, "%") {
    BenchProgramFolder folder("idle");
    plat::Shutdown();
    if (!StartUp()) {
        Note("the program could not start");
        return -1;
    }
    const double title = CorePercent(4.0, [] { FrontEndFrame(); });

    // Minimised: the window's events say so; restored after four seconds.
    plat::ScriptedInput window;
    const uint32_t until = plat::Millis() + 4000;
    window.onPoll = [&](uint64_t, plat::InputState& in) { in.hidden = plat::Millis() < until; };
    window.Minimise(plat::PresentCount());
    plat::SetInputSource(&window);
    const double minimised = CorePercent(4.0, [] { FrontEndFrame(); });
    plat::SetInputSource(nullptr);

    // Paused behind other windows: the focus goes, the pause menu opens and
    // runs inside one game frame until the focus is back and Escape continues.
    plat::ScriptedInput focus;
    uint32_t pausedAt = 0;
    bool escapeDown = false;
    focus.onPoll = [&](uint64_t frame, plat::InputState& in) {
        if (Program.InGame != 2) return;
        if (pausedAt == 0) pausedAt = plat::Millis();
        if (escapeDown) {
            in.Release(KeyEscape);
        } else if (plat::Millis() - pausedAt >= 4000) {
            focus.GainFocus(frame);
            in.Press(KeyEscape);
            escapeDown = true;
        }
    };
    Program.Difficulty = 0;
    Program.InGame = 1;
    BeginGame();
    focus.LoseFocus(plat::PresentCount());
    plat::SetInputSource(&focus);
    // The focus is read before the frame's first poll: the menu opens a frame later.
    const std::clock_t cpu0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 10 && !escapeDown; ++frame) GameFrame();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double paused = double(std::clock() - cpu0) / CLOCKS_PER_SEC / wall * 100.0;
    plat::SetInputSource(nullptr);
    plat::Input().Release(KeyEscape);
    Program.InGame = 0;

    char line[200];
    std::snprintf(line, sizeof line, "title screen %.1f %% of a core on renderer %s; minimised (the figure) "
                  "goal <= 1 %%", title, plat::RendererName().c_str());
    Note(line);
    std::snprintf(line, sizeof line, "paused in the background %.1f %% of a core over %.1f s; goal <= 10 %%", paused,
                  wall);
    Note(line);
    return minimised;
}
