// fuzz_song_file — the song file reader on any bytes.
//
// Whatever the file holds, no section keeps more than MaxPatterns patterns,
// every stretch mode is one of the five, no pattern keeps a quote, CR or NUL,
// and the patterns read are exactly the ones counted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/song_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto t = std::make_unique<SongTables>();
    ParseSong(std::string(reinterpret_cast<const char*>(data), size), *t);
    for (int s = 0; s < 5; ++s) {
        if (t->count[s] < 0 || t->count[s] > MaxPatterns) std::abort();
        const int m = t->stretch[s];
        if (m != -2 && m != -1 && m != 0 && m != 1 && m != 2) std::abort();
        for (int k = 0; k < MaxPatterns; ++k) {
            const std::string& p = t->patterns[s][k];
            if (k >= t->count[s] && !p.empty()) std::abort();
            if (p.find_first_of(std::string("\"\r\n\0", 4)) != std::string::npos) std::abort();
            if (p.size() > size) std::abort();
        }
    }
    return 0;
}
