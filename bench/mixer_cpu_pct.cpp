// mixer_cpu_pct.cpp — the software mixer's CPU cost with 64 effects at once.
//
// Decodes the game's own effects, keeps 64 channels sounding at assorted
// rates and pans (a finished one is cued again at once), and mixes 20
// seconds of 44.1 kHz stereo in device-sized blocks. The figure is the
// process CPU time spent per second of audio, as a percentage of one core.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "bench/bench.h"
#include "platform/mixer.h"
#include "platform/platform.h"

MRD_FIGURE(mixer_cpu_pct, "%") {
    const int rate = 44100, block = 1024, voices = 64, seconds = 20;
    plat::Mixer mixer(rate);
    std::vector<int> sounds;
    for (const char* n : {"002", "003", "004", "005", "006", "098", "099"}) {
        std::string bytes;
        plat::SoundData d;
        if (plat::ReadFile(std::string(MRD_SOURCE_DIR) + "/Files/275/" + n + ".wav", bytes) && plat::DecodeSound(bytes, d))
            sounds.push_back(mixer.AddSound(d));
    }
    if (sounds.empty()) {
        Note("the effect files in Files/275 are missing");
        return NAN;
    }
    std::vector<int> channels(voices);
    int started = 0;
    auto start = [&](int i) {
        const int c = channels[size_t(i)];
        mixer.Cue(sounds[size_t(started % int(sounds.size()))], c);
        mixer.SetRate(c, 0.6f + 0.37f * float(started % 4));      // 0.6 .. 1.71: every voice resamples
        mixer.SetPan(c, -1.f + 2.f * float(started % 9) / 8.f);
        mixer.SetVolume(c, 0.25f);
        mixer.Resume(c);
        ++started;
    };
    for (int i = 0; i < voices; ++i) {
        channels[size_t(i)] = mixer.AllocChannel();
        start(i);
    }
    std::vector<float> out(2 * size_t(block));
    const int blocks = seconds * rate / block;
    int fewest = voices;
    const std::clock_t t0 = std::clock();
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < voices; ++i)
            if (!mixer.Playing(channels[size_t(i)])) start(i);
        fewest = std::min(fewest, mixer.ActiveVoices());
        mixer.Mix(out.data(), block);
    }
    const double cpu = double(std::clock() - t0) / CLOCKS_PER_SEC;
    const double audio = double(blocks) * block / rate;
    char line[160];
    std::snprintf(line, sizeof line, "mixed %.1f s of stereo at 44.1 kHz, at least %d voices in every block, %d effects started",
                  audio, fewest, started);
    Note(line);
    return cpu / audio * 100.0;
}
