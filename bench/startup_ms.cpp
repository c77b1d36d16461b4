// startup_ms.cpp — time from process start to the presented loading frame.
//
// Runs the program's real StartUp (real clock, real display, real audio
// device when there is one) in a clean temporary program folder and stops
// it at the first Present, which is the loading frame; everything before
// the engine test is inside. The time before main (exec, dynamic linking,
// static set-up) is read from /proc at the granularity the kernel keeps.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "bench/bench.h"
#include "core/assets.h"
#include "program/load_assets.h"
#include "core/display.h"
#include "core/log.h"
#include "program/startup.h"
#include "platform/platform.h"
#include "tests/support/doubles.h"


namespace {

// Milliseconds between the kernel starting this process and now (10 ms steps).
double SinceProcessStartMs() {
    std::ifstream statFile("/proc/self/stat"), uptimeFile("/proc/uptime");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    double uptime = 0;
    uptimeFile >> uptime;
    const size_t close = stat.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos || uptime <= 0) return NAN;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i == 22) return uptime * 1000.0 - std::stod(field) * 10.0;  // start time in 1/100 s
    }
    return NAN;
}

const double PreMainMs = SinceProcessStartMs();  // taken while statics are set up, before main

struct LoadingFrameShown {};

// One start-up, stopped when the loading frame is presented; ms, or NaN.
// Also times a reload of the shared assets (what LoadCommonAssets costs).
double OneStartUp(std::string& renderer, double& assetsMs) {
    BenchProgramFolder folder("startup");
    const std::string& root = folder.root;
    plat::Shutdown();  // SDL starts from scratch, as in a new process
    plat::ScriptedInput stopper;
    const uint64_t before = plat::PresentCount();
    stopper.onPoll = [&](uint64_t frame, plat::InputState&) {
        if (frame > before) throw LoadingFrameShown{};
    };
    plat::SetInputSource(&stopper);
    double ms = NAN;
    const auto t0 = std::chrono::steady_clock::now();
    try {
        StartUp();
    } catch (const LoadingFrameShown&) {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        renderer = plat::RendererName();
        Screen.FirstFrameShown = 1;
        plat::ChangeDir(root + "Files/275/");
        const auto t1 = std::chrono::steady_clock::now();
        LoadCommonAssets();
        assetsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
    }
    plat::SetInputSource(nullptr);
    CloseDebugLog();
    plat::Shutdown();
    return ms;
}

}  // namespace

MRD_FIGURE(startup_ms, "ms") {
    std::string renderer;
    double assets = NAN, assetsAgain = NAN;
    const double first = OneStartUp(renderer, assets);
    if (std::isnan(first)) {
        Note("start-up did not reach the loading frame (no display?)");
        return NAN;
    }
    std::vector<double> again;
    for (int i = 0; i < 4; ++i) again.push_back(OneStartUp(renderer, assetsAgain));
    std::sort(again.begin(), again.end());
    const double premain = std::isnan(PreMainMs) ? 0 : PreMainMs;
    char line[200];
    std::snprintf(line, sizeof line, "before main %.0f ms (10 ms steps) + StartUp to the loading frame %.1f ms; renderer %s",
                  premain, first, renderer.c_str());
    Note(line);
    std::snprintf(line, sizeof line, "StartUp again in the same process: median %.1f ms (best %.1f)", (again[1] + again[2]) / 2,
                  again[0]);
    Note(line);
    std::snprintf(line, sizeof line, "fonts, images and sounds alone (a timed reload by LoadCommonAssets, no frame): %.1f ms", assets);
    Note(line);
    return premain + first;
}
