// render_song.cpp - mrdangleton-music: renders a song file to a WAV file.
//
//   mrdangleton-music SONG.ini OUT.wav [--seed N] [--tempo MS] [--seconds S]
//
// Runs the game's own music player and mixer offline, with no window and no
// sound device: a virtual clock moves on one millisecond at a time, the
// player is ticked, and the mix is written as 16-bit 44.1 kHz stereo. The
// instruments come from the song's own folder when it holds them, else from
// the game's music folder beside the program.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/music.h"
#include "core/clock.h"
#include "tools/wav.h"
#include "core/assets.h"
#include "core/settings.h"
#include "platform/platform.h"

namespace {

constexpr int kRate = 44100;
constexpr double kMaxSeconds = 600;  // the whole file is built in memory (about 106 MB at most)

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s SONG.ini OUT.wav [--seed N] [--tempo MS] [--seconds S]\n"
                 "  --seed N      pattern choices follow the seed (default: a new one each run)\n"
                 "  --tempo MS    two steps last MS milliseconds (default 250: 120 beats a minute)\n"
                 "  --seconds S   length of the recording (default 60, at most 600)\n",
                 program);
    return 2;
}

bool ReadNumber(const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

std::string Absolute(const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : plat::CurrentDir() + path;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace

// Song time, not wall time: the renderer advances it by each block it mixes,
// so the player's steps fall exactly where they would in real time.
struct RenderClock : plat::Clock {
    uint32_t now = 1000;
    uint32_t Millis() override { return now; }
    void Sleep(int ms) override { if (ms > 0) now += uint32_t(ms); }
};

int main(int argc, char** argv) {
    std::vector<std::string> files;
    double seed = -1, tempo = 250, seconds = 60;
    bool seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seed" && hasValue) {
            if (!ReadNumber(argv[++i], -2147483648.0, 2147483647.0, seed) || seed != std::floor(seed)) {
                std::fprintf(stderr, "%s: --seed wants a whole number\n", argv[0]);
                return 2;
            }
            seedGiven = true;
        } else if (a == "--tempo" && hasValue) {
            if (!ReadNumber(argv[++i], 2, 60000, tempo)) {
                std::fprintf(stderr, "%s: --tempo wants milliseconds from 2 to 60000\n", argv[0]);
                return 2;
            }
        } else if (a == "--seconds" && hasValue) {
            if (!ReadNumber(argv[++i], 0.001, kMaxSeconds, seconds)) {
                std::fprintf(stderr, "%s: --seconds wants a length above 0 and at most %.0f\n", argv[0], kMaxSeconds);
                return 2;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(argv[0]);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Usage(argv[0]);

    const std::string song = Absolute(files[0]), out = Absolute(files[1]);
    std::string text;
    if (!plat::FileExists(song) || !plat::ReadFile(song, text)) {
        std::fprintf(stderr, "%s: cannot read the song file %s\n", argv[0], files[0].c_str());
        return 1;
    }
    if (!seedGiven) seed = double(plat::Now().second + 60 * (plat::Now().minute + 60 * plat::Now().hour));

    // The music player reads its instruments from "music/" under the game folder.
    plat::SetAudioOffline(true);
    RenderClock clock;
    plat::SetClock(&clock);
    std::string gameFolder = Folder(song) + "../";
    if (!plat::FileExists(Folder(song) + "d1-1.wav")) gameFolder = plat::ExeDir() + "Files/275/";
    if (!plat::ChangeDir(gameFolder)) {
        std::fprintf(stderr, "%s: cannot open the instrument folder %s\n", argv[0], gameFolder.c_str());
        return 1;
    }
    MusicBox = {};
    LoadMusicSamples();
    int drums = 0;
    for (int n = 1; n <= 18; ++n) drums += MusicBox.MusicSamples[n] != 0;
    if (drums == 0 && MusicBox.BassCount == 0 && MusicBox.LeadCount == 0 && MusicBox.AccompanyCount == 0) {
        std::fprintf(stderr, "%s: no instruments in %smusic/\n", argv[0], gameFolder.c_str());
        return 1;
    }
    Config.Settings[Master] = 100;
    Config.Settings[Music] = 100;

    if (!LoadSongFile(song, int(seed), int(tempo))) {
        std::fprintf(stderr, "%s: cannot read the song file %s\n", argv[0], files[0].c_str());
        return 1;
    }
    int patterns = 0;
    for (int s = 0; s < 5; ++s) patterns += MusicBox.PatternCount[s];
    if (patterns == 0) {
        std::fprintf(stderr, "%s: %s holds no patterns (sections [DRUMS] [CHORDS] [BASS] [MELODY] [ACCOMPANY])\n",
                     argv[0], files[0].c_str());
        return 1;
    }
    const char* names[5] = {"drums", "chords", "bass", "melody", "accompaniment"};
    for (int s = 0; s < 5; ++s)
        if (MusicBox.PatternCount[s] == 0) std::fprintf(stderr, "note: the song has no %s patterns; that part stays silent\n", names[s]);

    const uint32_t frames = uint32_t(std::lround(seconds * kRate));
    std::string wav = WavHeader(frames, 2, kRate);
    wav.reserve(wav.size() + size_t(frames) * 4);
    std::vector<float> mix;
    uint32_t done = 0;
    float peak = 0;
    const bool terminal = plat::ErrorStreamIsTerminal();  // progress only for a person watching
    int lastShown = -1;
    for (uint32_t ms = 1; done < frames; ++ms) {
        clock.now += 1;
        MusicTick();
        const uint32_t upTo = std::min<uint32_t>(frames, uint32_t(uint64_t(ms) * kRate / 1000));
        const int n = int(upTo - done);
        if (n <= 0) continue;
        mix.assign(size_t(n) * 2, 0.f);
        plat::RenderAudio(mix.data(), n);
        for (float v : mix) {
            peak = std::fmax(peak, std::fabs(v));
            PutSample16(wav, v);
        }
        done = upTo;
        const int shown = int(done / kRate);
        if (shown != lastShown && terminal) {
            std::fprintf(stderr, "\rrendering %s: %d of %.0f s", files[0].c_str(), shown, std::ceil(seconds));
            lastShown = shown;
        }
    }
    if (terminal) std::fprintf(stderr, "\n");
    StopMusic();
    plat::SetClock(nullptr);

    if (!plat::WriteFileAtomic(out, wav)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], files[1].c_str());
        return 1;
    }
    std::printf("wrote %s: %.1f s, seed %d, tempo %d, peak %.1f dBFS\n", files[1].c_str(), double(frames) / kRate,
                int(seed), int(tempo), peak > 0 ? 20 * std::log10(peak) : -INFINITY);
    return 0;
}
