// game_frame_ms — one whole game frame with drawing and presenting.
//
// Starts the program for real (default Setup: an 800 x 600 window on the
// default renderer) in a temporary program folder, then plays Easy games
// with a swinging player (bench/swinging_player.h) and times GameFrame:
// the fade, anchors, character, ropes, bubbles, time bar, score and
// PresentFrame. The pacing sleeps run on a virtual clock, so only the work
// of the frame is measured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench.h"
#include "tests/swinging_player.h"
#include "core/display.h"
#include "core/log.h"
#include "core/program.h"
#include "program/startup.h"
#include "game/objects.h"
#include "game/play.h"
#include "menus/engine_test.h"
#include "platform/platform.h"
#include "tests/support/doubles.h"
#include "present/frame.h"

MRD_FIGURE(game_frame_ms, "ms") {
    BenchProgramFolder folder("game");
    BenchMachine machine;
    SwingingPlayer player;
    uint64_t decided = ~uint64_t(0);
    machine.input.onPoll = [&](uint64_t frame, plat::InputState& in) {
        if (Program.InGame == 1 && frame != decided) player.Decide(in), decided = frame;
    };

    // The self-test would climb to 20000 sprites on the virtual clock and
    // only lengthen the run: the game keeps the start-up budgets here.
    SelfTestHooks.skip = true;
    double result = NAN;
    const bool started = StartUp();
    SelfTestHooks = EngineTestHooks{};
    if (!started) {
        Note("start-up failed (no display?)");
    } else {
        Program.Difficulty = 0;
        Program.InGame = 1;
        BeginGame();
        std::vector<double> ms;
        double drawing = 0;
        int games = 1;
        for (int i = 0; i < 60 + 1200; ++i) {
            // GameFrame, in its two halves: the game's drawing, then PresentFrame.
            const auto t0 = std::chrono::steady_clock::now();
            GameTick(true);
            const auto t1 = std::chrono::steady_clock::now();
            if (PresentFrame(Program.MouseDriven) == 99) Game.GameEnd = 99;
            if (i >= 60) {
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                drawing += std::chrono::duration<double, std::milli>(t1 - t0).count();
            }
            if (Game.GameEnd != 0) {
                BeginGame();
                ++games;
            }
        }
        double sum = 0;
        for (double v : ms) sum += v;
        result = sum / double(ms.size());
        std::sort(ms.begin(), ms.end());
        char line[200];
        std::snprintf(line, sizeof line, "%dx%d window, renderer %s; median %.3f ms, 95th percentile %.3f ms over %zu frames",
                      plat::OutputWidth(), plat::OutputHeight(), plat::RendererName().c_str(), ms[ms.size() / 2],
                      ms[ms.size() * 95 / 100], ms.size());
        Note(line);
        std::snprintf(line, sizeof line, "of which the game's own drawing %.3f ms, PresentFrame %.3f ms; score %d, level %d at the end",
                      drawing / double(ms.size()), result - drawing / double(ms.size()), Game.GameScore, Game.Level);
        Note(line);
        Program.InGame = 0;
    }
    plat::Shutdown();
    return result;
}
