// sim_frame_ms — the simulation of one game frame, without drawing.
//
// Plays Easy games on a 1280 x 960 virtual screen with a swinging player
// (bench/swinging_player.h) and times only the frame's simulation
// (GameTick without drawing): character, rope controls, bubbles, ropes,
// the time bar and level changes. No display is opened.
#include <chrono>
#include <cstdio>

#include "bench/bench.h"
#include "tests/swinging_player.h"
#include "core/display.h"
#include "core/program.h"
#include "core/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "platform/platform.h"

MRD_FIGURE(sim_frame_ms, "ms") {
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    Program.Difficulty = 0;
    DefaultBindings();
    DefaultSettings();
    plat::FlushInput();
    SwingingPlayer player;
    BeginGame();
    const int frames = 200000;
    int games = 1, pops = 0, ropes = 0;
    double ms = 0;
    for (int i = 0; i < frames; ++i) {
        player.Decide(plat::Input());
        const int scoreBefore = Game.GameScore;
        const auto t0 = std::chrono::steady_clock::now();
        GameTick(false);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        pops += Game.GameScore - scoreBefore;
        ropes += int(Game.RopeList.size());
        if (Game.GameEnd != 0) {
            BeginGame();
            ++games;
        }
    }
    char line[160];
    std::snprintf(line, sizeof line, "%d frames over %d games; %d pops, %.1f ropes in play on average", frames, games,
                  pops, double(ropes) / frames);
    Note(line);
    plat::FlushInput();
    return ms / frames;
}
