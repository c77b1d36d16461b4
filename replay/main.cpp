// main.cpp — mrdangleton-replay: checks a replay file without a window.
//
//   mrdangleton-replay verify FILE [--max-frames N]
//
// Reads the file, plays its game again with the game's own frame code on
// the headless platform (nothing drawn, nothing heard) and prints the
// difficulty, score, level and frames reached beside what the file claims.
// Exit status: 0 when they match, 1 when they do not (or the frame cap
// stopped the game first), 2 when the file cannot be read or is refused.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/rerun.h"
#include "platform/platform.h"
#include "scores/replay.h"

static const char* const DifficultyNames[3] = {"Easy", "Medium", "Hard"};

static int Usage() {
    std::fprintf(stderr, "usage: mrdangleton-replay verify FILE [--max-frames N]\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "verify") return Usage();
    const std::string file = argv[2];
    uint32_t cap = MaxReplayFrames;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--max-frames" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(argv[++i], &end, 10);
            if (!end || *end || n == 0 || n > MaxReplayFrames) {
                std::fprintf(stderr, "mrdangleton-replay: --max-frames takes 1 to %u\n", unsigned(MaxReplayFrames));
                return 2;
            }
            cap = uint32_t(n);
        } else {
            return Usage();
        }
    }
    std::string bytes, why;
    if (!plat::ReadFile(file, bytes)) {
        std::fprintf(stderr, "mrdangleton-replay: cannot read %s\n", file.c_str());
        return 2;
    }
    Replay r;
    if (!DecodeReplay(bytes, r, why)) {
        std::fprintf(stderr, "mrdangleton-replay: %s: %s\n", file.c_str(), why.c_str());
        return 2;
    }
    const RerunResult got = RerunReplay(r, cap);
    std::printf("file        %s\n", file.c_str());
    std::printf("player      %s\n", r.name.c_str());
    std::printf("difficulty  %s\n", DifficultyNames[r.difficulty]);
    std::printf("score       %lld (claimed %lld)\n", (long long)got.score, (long long)r.score);
    std::printf("level       %d (claimed %d)\n", int(got.level), int(r.level));
    std::printf("frames      %u (claimed %u)\n", unsigned(got.frames), unsigned(r.frames));
    std::printf("ended by    %s\n", r.quit ? "quitting" : "the time running out");
    if (got.matches) {
        std::printf("result      match\n");
        return 0;
    }
    std::printf("result      MISMATCH: %s\n", got.why.c_str());
    return 1;
}
