// wav.h - 16-bit PCM WAV bytes, shared by the asset generator and the song
// renderer (header-only: the renderer does not link the generator).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

// Appends v as `bytes` little-endian bytes.
inline void PutLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// The 44-byte header of a 16-bit PCM file of `frames` frames.
inline std::string WavHeader(uint32_t frames, int channels, int rate) {
    const uint32_t block = uint32_t(channels) * 2, data = frames * block;
    std::string h = "RIFF";
    PutLE(h, 36 + data, 4);
    h += "WAVEfmt ";
    PutLE(h, 16, 4);
    PutLE(h, 1, 2);  // PCM
    PutLE(h, uint32_t(channels), 2);
    PutLE(h, uint32_t(rate), 4);
    PutLE(h, uint32_t(rate) * block, 4);
    PutLE(h, block, 2);
    PutLE(h, 16, 2);
    h += "data";
    PutLE(h, data, 4);
    return h;
}

// Appends one sample in -1..1 (clipped) as a 16-bit value.
inline void PutSample16(std::string& out, float v) {
    const long q = std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f);
    PutLE(out, uint32_t(uint16_t(int16_t(q))), 2);
}
