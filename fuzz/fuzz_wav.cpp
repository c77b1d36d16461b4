// fuzz_wav — the WAV reader on any bytes.
//
// A file it accepts gives one or two channels at a rate it can play, and
// whole frames of samples within -1..1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::SoundData sound;
    if (!plat::DecodeWav(std::string(reinterpret_cast<const char*>(data), size), sound)) return 0;
    if (sound.channels < 1 || sound.channels > 2 || sound.rate < 1000 || sound.rate > 384000) std::abort();
    if (sound.samples.empty() || sound.samples.size() % size_t(sound.channels) != 0) std::abort();
    for (float v : sound.samples)
        if (!std::isfinite(v) || v < -1.f || v > 1.f) std::abort();
    return 0;
}
