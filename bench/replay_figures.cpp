// replay_verify_ms, replay_bytes_per_minute — what checking and keeping a
// replay costs.
//
// Records games of the swinging player (tests/swinging_player.h) on Easy,
// each to the end of its bar or three minutes of play, then:
// replay_verify_ms re-simulates the replays as the verifier does
// (RerunReplay, no drawing) and gives the processor time it took per three
// minutes of play (the wall-clock time is noted beside it: on a busy
// machine it counts the waits for a core too);
// replay_bytes_per_minute gives the replay file's size per minute of play.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/bench.h"
#include "core/display.h"
#include "core/program.h"
#include "core/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/rerun.h"
#include "platform/platform.h"
#include "scores/replay.h"
#include "tests/swinging_player.h"

static const uint32_t ThreeMinutes = 3 * 60 * 60;

// Recorded games, `frames` frames of play in all.
static std::vector<Replay> RecordGames(uint32_t frames) {
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    Program.Difficulty = 0;
    DefaultBindings();
    DefaultSettings();
    std::vector<Replay> out;
    uint32_t total = 0;
    while (total < frames) {
        plat::FlushInput();
        SwingingPlayer player;
        BeginGame();
        while (Game.GameEnd == 0 && Game.GameReplay.frames < ThreeMinutes) {
            player.Decide(plat::Input());
            GameTick(false);
        }
        Game.GameReplay.quit = Game.GameEnd == 1 ? 0 : 1;
        total += Game.GameReplay.frames;
        out.push_back(Game.GameReplay);
    }
    plat::FlushInput();
    return out;
}

MRD_FIGURE(replay_verify_ms, "ms") {
    const std::vector<Replay> games = RecordGames(10 * ThreeMinutes);
    uint64_t frames = 0;
    int matched = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    for (const Replay& r : games) {
        const RerunResult got = RerunReplay(r);
        frames += got.frames;
        matched += got.matches ? 1 : 0;
    }
    const double cpu = double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    char line[200];
    std::snprintf(line, sizeof line,
                  "%zu replays, %llu frames re-simulated, %d matched; per 3 minutes of play %.1f ms wall clock "
                  "(the figure is processor time)",
                  games.size(), (unsigned long long)frames, matched, ms * ThreeMinutes / double(frames));
    Note(line);
    return cpu * ThreeMinutes / double(frames);
}

MRD_FIGURE(replay_bytes_per_minute, "bytes") {
    const std::vector<Replay> games = RecordGames(10 * ThreeMinutes);
    uint64_t bytes = 0, frames = 0;
    for (const Replay& r : games) {
        bytes += EncodeReplay(r).size();
        frames += r.frames;
    }
    return double(bytes) * 3600.0 / double(frames);
}
