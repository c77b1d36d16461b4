// selftest_ms, selftest_best — the engine self-test as the game runs it.
//
// The default window (800 x 600 on the default renderer, 1280 x 960
// virtual), the real clock, the program's hooks and the shared assets loaded
// as at start-up (without the loading frame), in a temporary program folder;
// then EngineTest(60, 2) is timed whole. selftest_ms is how long it took,
// selftest_best the best count it reached, beside sprites_at_60fps (what
// one 1/60 s frame holds of the same sprites) and SDL's testsprite2 at 60 fps
// in the same run.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/testsprite2.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/settings.h"
#include "menus/engine_test.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"
#include "program/load_assets.h"
#include "program/state.h"


namespace {

struct SelfTestRun {
    double ms = NAN;
    int best = -1;
    std::string renderer;
    std::vector<std::string> block;  // the log lines from "Starting Engine Test" on
};

SelfTestRun RunSelfTest() {
    SelfTestRun run;
    BenchProgramFolder folder("selftest");
    const std::string& root = folder.root;
    ResetProgramState();
    InstallProgramHooks();
    if (OpenBenchWindow()) {
        Screen.ScreenWidth = 800, Screen.ScreenHeight = 600, Screen.VirtualWidth = 1280, Screen.VirtualHeight = 960;
        plat::SetVirtualResolution(Screen.VirtualWidth, Screen.VirtualHeight);
        plat::ChangeDir(root + "Files/");
        OpenDebugLog();
        plat::ChangeDir(Identity.GameFolder);
        Screen.FirstFrameShown = 1;  // the loading frame and its jingle belong to start-up
        LoadCommonAssets();
        Frame.LastPresentTime = plat::Millis();
        const auto t0 = std::chrono::steady_clock::now();
        EngineTest(60, 2);
        run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        run.best = SelfTest.EngineTestBest;
        run.renderer = plat::RendererName();
        CloseDebugLog();
        std::string text;
        plat::ReadFile(root + "Files/Debug.txt", text);
        bool in = false;
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string line = text.substr(at, end - at);
            in = in || line == "Starting Engine Test";
            if (in) run.block.push_back(line);
        }
    }
    return run;
}

void NoteBlock(const SelfTestRun& run) {
    for (const std::string& line : run.block) {
        std::string shown = line;
        if (!shown.empty() && shown[0] == '\t') shown = "    " + shown.substr(1);
        Note("| " + shown);
    }
}

}  // namespace

MRD_FIGURE(selftest_ms, "ms") {
    const SelfTestRun run = RunSelfTest();
    if (std::isnan(run.ms)) {
        Note("no window could be opened");
        return NAN;
    }
    char line[200];
    std::snprintf(line, sizeof line, "renderer %s; best count %d; ESS now %d", run.renderer.c_str(), run.best,
                  Config.Settings[ESS]);
    Note(line);
    NoteBlock(run);
    return run.ms;
}

MRD_FIGURE(selftest_best, "sprites") {
    const SelfTestRun run = RunSelfTest();
    if (std::isnan(run.ms)) {
        Note("no window could be opened");
        return -1;
    }
    char line[200];
    std::snprintf(line, sizeof line, "renderer %s; the self-test took %.0f ms; main sprites %d, ESS now %d",
                  run.renderer.c_str(), run.ms, Drawing.DrawLimit[1], Config.Settings[ESS]);
    Note(line);
    const int oneFrame = SpritesAt60fps();
    if (oneFrame > 0) {
        std::snprintf(line, sizeof line, "sprites_at_60fps in this run: %d; the self-test holds %.0f %% of it "
                      "(goal >= 50 %%)", oneFrame, 100.0 * run.best / oneFrame);
        Note(line);
    }
    const int theirs = TestSprite2At60();
    if (theirs < 0) {
        Note(TestSprite2Missing());
        return run.best;
    }
    std::snprintf(line, sizeof line,
                  "reference: SDL testsprite2 (opengl, 800x600, 32x32 blended) holds 60 fps up to %d sprites", theirs);
    Note(line);
    return run.best;
}
