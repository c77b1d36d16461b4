// idle_cpu_pct — the share of one core the program takes when the player is
// not playing: on the title screen, and with the window minimised.
//
// Runs the real start-up in a fresh program folder (real clock and window),
// then four seconds of the front end as it is, and four seconds of the same
// loop while the window reads as minimised. CPU time is the process's own.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "bench/bench.h"
#include "frontend/frontend.h"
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

    char line[160];
    std::snprintf(line, sizeof line, "title screen %.1f %% of a core on renderer %s; minimised (the figure) "
                  "goal <= 1 %%", title, plat::RendererName().c_str());
    Note(line);
    return minimised;
}
