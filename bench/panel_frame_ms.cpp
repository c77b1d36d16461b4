// panel_frame_ms — a whole title-screen frame with the settings panel open.
//
// Starts the program for real (default Setup: an 800 x 600 window on the
// default renderer) in a temporary program folder, opens the panel over the
// front end and times FrontEndFrame: the backdrop, the score panel, the
// title, then PresentFrame with the panel's three columns. The pointer rests
// on player 1's pad, so a binding button glows and scans the input. Pacing
// sleeps run on a virtual clock, so only the frame's work is measured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "core/log.h"
#include "frontend/frontend.h"
#include "menus/settings_panel.h"
#include "online/online.h"
#include "platform/platform.h"
#include "present/frame.h"
#include "program/startup.h"
#include "tests/support/doubles.h"

// Times n front-end frames after 30 to settle; sorted milliseconds.
static std::vector<double> TimeFrames(int n) {
    for (int i = 0; i < 30; ++i) FrontEndFrame();
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        FrontEndFrame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

MRD_FIGURE(panel_frame_ms, "ms") {
    BenchProgramFolder folder("panel");
    BenchMachine machine;

    double result = NAN;
    if (!StartUp()) {
        Note("start-up failed (no display?)");
    } else {
        Front = {};
        Online.FieldFocus = 0;
        plat::MovePointer(270, 100);
        // The same frames with the panel closed, for reference.
        std::vector<double> closed = TimeFrames(300);
        Frame.SettingsOpen = 1;
        for (int i = 0; i < 20; ++i) FrontEndFrame();
        std::vector<double> ms = TimeFrames(600);
        result = ms[ms.size() / 2];
        char line[200];
        std::snprintf(line, sizeof line,
                      "%dx%d window, renderer %s, panel at %d; median of %zu frames, 95th percentile %.3f ms; "
                      "goal <= 4 ms",
                      plat::OutputWidth(), plat::OutputHeight(), plat::RendererName().c_str(), Panel.SettingsSlide,
                      ms.size(), ms[ms.size() * 95 / 100]);
        Note(line);
        std::snprintf(line, sizeof line, "the same title frame with the panel closed: median %.3f ms",
                      closed[closed.size() / 2]);
        Note(line);
    }
    plat::Shutdown();
    return result;
}
