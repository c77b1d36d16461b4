// audio_signals.h — test signals and measurements for the audio tests.
//
// Writes synthetic WAV files (a sine at a chosen rate, width and channel
// count) and measures rendered stereo output: how long it sounds, its
// frequency by zero crossings, and the energy in each channel.
#pragma once

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

struct WavSpec {
    int rate = 44100;
    int channels = 1;
    int bits = 16;          // 8, 16, 24, 32; with isFloat, 32
    bool isFloat = false;
    double freq = 441;      // Hz (the right channel of a stereo file gets freq * 1.5)
    double seconds = 0.2;
    double amplitude = 0.5;
};

inline void PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// The bytes of a WAV file holding a sine as described.
inline std::string SineWav(const WavSpec& w) {
    const int frames = int(w.seconds * w.rate);
    const int bytesPer = w.bits / 8;
    std::string data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < w.channels; ++c) {
            const double f = c == 0 ? w.freq : w.freq * 1.5;
            const double v = w.amplitude * std::sin(2 * M_PI * f * i / w.rate);
            if (w.isFloat) {
                const float x = float(v);
                uint32_t u;
                std::memcpy(&u, &x, 4);
                PutLE(data, u, 4);
            } else if (w.bits == 8) {
                PutLE(data, uint32_t(int(std::lround(v * 127)) + 128), 1);
            } else {
                const double scale = std::ldexp(1.0, w.bits - 1) - 1;
                PutLE(data, uint32_t(int32_t(std::lround(v * scale))), bytesPer);
            }
        }
    std::string out = "RIFF";
    PutLE(out, uint32_t(36 + data.size()), 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, w.isFloat ? 3 : 1, 2);
    PutLE(out, uint32_t(w.channels), 2);
    PutLE(out, uint32_t(w.rate), 4);
    PutLE(out, uint32_t(w.rate * w.channels * bytesPer), 4);
    PutLE(out, uint32_t(w.channels * bytesPer), 2);
    PutLE(out, uint32_t(w.bits), 2);
    out += "data";
    PutLE(out, uint32_t(data.size()), 4);
    return out + data;
}

// Stereo interleaved output, as RenderAudio produces it.
struct Stereo {
    std::vector<float> s;
    int Frames() const { return int(s.size() / 2); }
    float L(int i) const { return s[2 * size_t(i)]; }
    float R(int i) const { return s[2 * size_t(i) + 1]; }
};

// Frames up to and including the last one that is not silent.
inline int SoundingFrames(const Stereo& o) {
    for (int i = o.Frames() - 1; i >= 0; --i)
        if (std::fabs(o.L(i)) > 1e-6f || std::fabs(o.R(i)) > 1e-6f) return i + 1;
    return 0;
}

// Frequency of one channel (0 left, 1 right) over its sounding part, from
// sign changes; rate is the output rate.
inline double ZeroCrossingHz(const Stereo& o, int channel, int rate = 44100) {
    const int n = SoundingFrames(o);
    int crossings = 0;
    float prev = 0;
    for (int i = 0; i < n; ++i) {
        const float v = channel == 0 ? o.L(i) : o.R(i);
        if (std::fabs(v) < 1e-6f) continue;
        if (prev != 0 && (v > 0) != (prev > 0)) ++crossings;
        prev = v;
    }
    return n > 0 ? crossings / 2.0 / (double(n) / rate) : 0;
}

inline double Energy(const Stereo& o, int channel) {
    double e = 0;
    for (int i = 0; i < o.Frames(); ++i) {
        const double v = channel == 0 ? o.L(i) : o.R(i);
        e += v * v;
    }
    return e;
}

inline float Peak(const Stereo& o, int channel) {
    float p = 0;
    for (int i = 0; i < o.Frames(); ++i) p = std::fmax(p, std::fabs(channel == 0 ? o.L(i) : o.R(i)));
    return p;
}
