// music_cpu_pct.cpp — the music player's and mixer's CPU cost while a song plays.
//
// Plays each shipped song at the default tempo (250: a step every 125 ms)
// for two minutes, offline: the player is ticked once per 60 Hz frame on a
// virtual clock and the mix is rendered in device-sized blocks of 1024
// frames. The figure is the process CPU time spent in the player and the
// mixer per second of music, as a percentage of one core (goal: at most 1).
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "audio/music.h"
#include "bench/bench.h"
#include "core/assets.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "tests/support/doubles.h"

MRD_FIGURE(music_cpu_pct, "%") {
    const int rate = 44100, block = 1024, seconds = 120;
    const std::string folder = std::string(MRD_SOURCE_DIR) + "/Files/275/";
    const std::string start = plat::CurrentDir();
    plat::SetAudioOffline(true);
    plat::VirtualClock clock;
    plat::SetClock(&clock);
    plat::ChangeDir(folder);
    MusicBox = {};
    LoadMusicSamples();
    DefaultSettings();
    std::vector<float> out(2 * size_t(block));
    double cpu = 0, audio = 0;
    int songs = 0, notes = 0;
    for (const char* song : {"upswing", "nightswing"}) {
        LoadSong(song, 1, 250);
        if (!MusicBox.MusicPlaying) continue;
        ++songs;
        int64_t mixed = 0, frame = 0;
        const uint32_t songStart = clock.now;
        const std::clock_t t0 = std::clock();
        while (mixed < int64_t(seconds) * rate) {
            // One game frame: the clock moves on 1/60 s, the player ticks, and
            // the device takes whatever blocks have come due.
            ++frame;
            clock.now = songStart + uint32_t(frame * 1000 / 60);
            const int step = MusicBox.MusicStep;
            MusicTick();
            notes += MusicBox.MusicStep != step;
            while (mixed < int64_t(frame) * rate / 60) {
                plat::RenderAudio(out.data(), block);
                mixed += block;
            }
        }
        cpu += double(std::clock() - t0) / CLOCKS_PER_SEC;
        audio += double(mixed) / rate;
        StopMusic();
    }
    plat::SetClock(nullptr);
    plat::ChangeDir(start);
    if (songs == 0) {
        Note("no song could be loaded from " + folder + "music/");
        return NAN;
    }
    char line[160];
    std::snprintf(line, sizeof line, "played %d songs for %.0f s of music at tempo 250, %d steps, ticked at 60 frames a second",
                  songs, audio, notes);
    Note(line);
    return cpu / audio * 100.0;
}
