// sound.h - sound synthesis and file writers for the asset generator:
// 16-bit PCM WAV and Ogg Vorbis (fixed stream serial, so output is repeatable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kSampleRate = 44100;

// Mono or interleaved stereo samples in -1..1.
using Samples = std::vector<float>;

// Small deterministic generator for noise (xorshift32): the same seed, the same sound.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    float Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

bool WriteWav(const std::string& path, const Samples& mono);
bool WriteOgg(const std::string& path, const Samples& interleaved, int channels, float quality);

// Scales so the largest magnitude is peak.
void Normalise(Samples& s, float peak);
// Raised-cosine fades at both ends (lengths in seconds, per channel frame).
void Fade(Samples& s, int channels, float in, float out);

Samples MakePop(float pitchHz, unsigned seed);
Samples MakeMenuBlip();
Samples MakeSoftClick();
Samples MakeJingle();  // interleaved stereo
