// instruments.cpp - drum kits and pitched instruments for the music player.
// Pitched voices are built from their harmonics (each below 11 kHz at the
// recorded pitch), so they stay clean when the player speeds them up; every
// noise source is seeded, so the output is repeatable.
#include "instruments.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;
// Every instrument is scaled by this, so five voices at full volume stay clear of clipping.
constexpr float kLevel = 0.42f;


// A second-order filter (the usual cookbook low-, high- and band-pass).
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    enum Kind { Low, High, Band };
    Biquad(Kind kind, float hz, float q) {
        const float w = kTwoPi * hz / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        const float a0 = 1 + alpha;
        if (kind == Low) b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        if (kind == High) b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        if (kind == Band) b0 = alpha, b1 = 0, b2 = -alpha;
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    }
    float Run(float x) {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

int Frames(float seconds) { return static_cast<int>(seconds * kSampleRate); }
float Time(size_t i) { return static_cast<float>(i) / kSampleRate; }
float Attack(float t, float tau) { return 1.0f - std::exp(-t / tau); }

// A drum body: a sine whose pitch falls from `from` to `to` Hz (time
// constant sweep), fading with time constant decay.
Samples Body(float seconds, float from, float to, float sweep, float decay) {
    Samples s(Frames(seconds));
    float phase = 0;
    for (size_t i = 0; i < s.size(); i++) {
        const float t = Time(i);
        const float f = to + (from - to) * std::exp(-t / sweep);
        phase += kTwoPi * f / kSampleRate;
        s[i] = std::sin(phase) * std::exp(-t / decay) * Attack(t, 0.0007f);
    }
    return s;
}

// Filtered noise with an exponential fade.
void AddNoise(Samples& s, Biquad filter, float gain, float decay, uint32_t seed, float start = 0) {
    Noise noise(seed);
    for (size_t i = Frames(start); i < s.size(); i++) {
        const float t = Time(i) - start;
        s[i] += gain * filter.Run(noise.Next()) * std::exp(-t / decay) * Attack(t, 0.0005f);
    }
}

// Square-wave partials (a metallic clang when the pair is not harmonic).
void AddClang(Samples& s, const float* hz, int count, float gain, float decay) {
    for (size_t i = 0; i < s.size(); i++) {
        const float t = Time(i);
        float v = 0;
        for (int k = 0; k < count; k++) v += std::sin(kTwoPi * hz[k] * t) > 0 ? 1.0f : -1.0f;
        s[i] += gain * v / count * std::exp(-t / decay) * Attack(t, 0.0005f);
    }
}

Samples Finish(Samples s, float peak) {
    Fade(s, 1, 0.0003f, 0.02f);
    Normalise(s, kLevel * peak);
    return s;
}

Samples Kit1(int n) {
    switch (n) {
        case 1: {  // kick: a thump falling to 48 Hz with a soft beater click
            Samples s = Body(0.4f, 160, 48, 0.03f, 0.14f);
            AddNoise(s, Biquad(Biquad::Band, 3000, 0.8f), 0.25f, 0.004f, 11);
            return Finish(s, 0.9f);
        }
        case 2: {  // snare: a 185 Hz skin and a bright rattle of wires
            Samples s = Body(0.3f, 260, 185, 0.01f, 0.06f);
            for (float& v : s) v *= 0.6f;
            AddNoise(s, Biquad(Biquad::High, 1800, 0.7f), 0.9f, 0.075f, 12);
            return Finish(s, 0.75f);
        }
        case 3: {  // closed hat
            Samples s(Frames(0.09f));
            AddNoise(s, Biquad(Biquad::High, 7500, 0.7f), 1, 0.018f, 13);
            const float hz[] = {3320, 4870};
            AddClang(s, hz, 2, 0.08f, 0.012f);
            return Finish(s, 0.45f);
        }
        case 4: {  // open hat
            Samples s(Frames(0.45f));
            AddNoise(s, Biquad(Biquad::High, 6800, 0.7f), 1, 0.13f, 14);
            const float hz[] = {3320, 4870, 6110};
            AddClang(s, hz, 3, 0.1f, 0.1f);
            return Finish(s, 0.4f);
        }
        case 5: {  // clap: three quick slaps and a short room
            Samples s(Frames(0.3f));
            for (int k = 0; k < 3; k++) AddNoise(s, Biquad(Biquad::Band, 1200, 1.2f), 1, 0.006f, 15 + k, 0.011f * k);
            AddNoise(s, Biquad(Biquad::Band, 1100, 0.9f), 0.7f, 0.07f, 18, 0.033f);
            return Finish(s, 0.6f);
        }
        case 6:  // low tom
            return Finish(Body(0.5f, 150, 98, 0.05f, 0.16f), 0.7f);
        case 7:  // high tom
            return Finish(Body(0.4f, 230, 147, 0.04f, 0.12f), 0.65f);
        default: {  // crash
            Samples s(Frames(1.4f));
            AddNoise(s, Biquad(Biquad::High, 4200, 0.6f), 1, 0.45f, 19);
            const float hz[] = {2730, 3870, 5170, 6440};
            AddClang(s, hz, 4, 0.15f, 0.35f);
            Fade(s, 1, 0.0003f, 0.3f);
            return Finish(s, 0.38f);
        }
    }
}

Samples Kit2(int n) {
    switch (n) {
        case 1: {  // deep electronic kick with a long boom
            Samples s = Body(0.7f, 120, 52, 0.045f, 0.3f);
            for (size_t i = 0; i < s.size(); i++) s[i] = std::tanh(1.8f * s[i]);  // a little warmth
            return Finish(s, 0.85f);
        }
        case 2: {  // rim shot
            Samples s = Body(0.12f, 1700, 1650, 0.01f, 0.012f);
            Samples knock = Body(0.12f, 520, 480, 0.01f, 0.02f);
            for (size_t i = 0; i < s.size(); i++) s[i] = 0.7f * s[i] + 0.6f * knock[i];
            AddNoise(s, Biquad(Biquad::Band, 4000, 1.0f), 0.5f, 0.008f, 21);
            return Finish(s, 0.55f);
        }
        case 3: {  // shaker: a swell of fine grains
            Samples s(Frames(0.14f));
            Noise noise(22);
            Biquad hp(Biquad::High, 5500, 0.7f);
            for (size_t i = 0; i < s.size(); i++) {
                const float t = Time(i);
                s[i] = hp.Run(noise.Next()) * Attack(t, 0.015f) * std::exp(-t / 0.035f);
            }
            return Finish(s, 0.35f);
        }
        case 4: {  // tambourine: jingles over a slap
            Samples s(Frames(0.35f));
            AddNoise(s, Biquad(Biquad::Band, 8000, 1.5f), 1, 0.09f, 23);
            const float hz[] = {5400, 6750, 7800};
            AddClang(s, hz, 3, 0.18f, 0.07f);
            return Finish(s, 0.38f);
        }
        case 5: {  // finger snap
            Samples s(Frames(0.15f));
            AddNoise(s, Biquad(Biquad::Band, 2300, 2.5f), 1, 0.018f, 24);
            Samples pop = Body(0.15f, 1900, 1800, 0.01f, 0.008f);
            for (size_t i = 0; i < s.size(); i++) s[i] += 0.3f * pop[i];
            return Finish(s, 0.5f);
        }
        case 6:  // low conga
            return Finish(Body(0.35f, 260, 196, 0.012f, 0.1f), 0.6f);
        case 7:  // high conga
            return Finish(Body(0.3f, 380, 294, 0.01f, 0.08f), 0.55f);
        default: {  // cowbell
            Samples s(Frames(0.4f));
            const float hz[] = {562, 845};
            AddClang(s, hz, 2, 1, 0.09f);
            Biquad band(Biquad::Band, 900, 1.2f);
            for (float& v : s) v = band.Run(v);
            return Finish(s, 0.4f);
        }
    }
}

// A voice made of harmonics of f: amp(k, t) gives each one's level at time t
// (seconds), env(t) the overall shape; vibrato(t) is a pitch factor.
template <class Amp, class Env, class Vib>
Samples Additive(float seconds, float f, Amp amp, Env env, Vib vibrato) {
    Samples s(Frames(seconds));
    const int harmonics = static_cast<int>(11000.0f / f);
    std::vector<float> phase(static_cast<size_t>(harmonics) + 1, 0.0f);
    for (size_t i = 0; i < s.size(); i++) {
        const float t = Time(i);
        const float step = kTwoPi * f * vibrato(t) / kSampleRate;
        float v = 0;
        for (int k = 1; k <= harmonics; k++) {
            float& p = phase[static_cast<size_t>(k)];
            p = std::fmod(p + step * k, kTwoPi);
            const float a = amp(k, t);
            if (a != 0) v += a * std::sin(p);
        }
        s[i] = v * env(t);
    }
    return s;
}

float NoVibrato(float) { return 1; }

}  // namespace

Samples MakeDrum(int kit, int n) { return kit == 1 ? Kit1(n) : Kit2(n); }

Samples MakeBass(int n) {
    if (n == 1) {
        // Synth bass: a sawtooth through a low-pass that closes after the attack.
        auto amp = [](int k, float t) {
            const float cutoff = 260.0f + 1400.0f * std::exp(-t / 0.06f);
            const float x = k * kBassHz / cutoff;
            return (1.0f / k) / (1.0f + x * x * x * x);
        };
        auto env = [](float t) { return Attack(t, 0.003f) * (0.55f + 0.45f * std::exp(-t / 0.12f)); };
        Samples s = Additive(0.7f, kBassHz, amp, env, NoVibrato);
        Fade(s, 1, 0.001f, 0.12f);
        Normalise(s, kLevel * 0.8f);
        return s;
    }
    // Round picked bass: a strong fundamental, a touch of growl that dies first.
    auto amp = [](int k, float t) {
        if (k > 6) return 0.0f;
        const float level[] = {0, 1.0f, 0.5f, 0.28f, 0.12f, 0.07f, 0.04f};
        return level[k] * std::exp(-t * (k - 1) * 6.0f);
    };
    auto env = [](float t) { return Attack(t, 0.002f) * std::exp(-t / 0.35f); };
    Samples s = Additive(0.65f, kBassHz, amp, env, NoVibrato);
    Fade(s, 1, 0.001f, 0.1f);
    Normalise(s, kLevel * 0.8f);
    return s;
}

Samples MakeLead(int n) {
    if (n == 1) {
        // Soft square lead with a delayed vibrato.
        auto amp = [](int k, float) {
            if (k % 2 == 0) return 0.0f;
            const float x = k * kLeadHz / 3500.0f;
            return (1.0f / k) / (1.0f + x * x);
        };
        auto env = [](float t) { return Attack(t, 0.004f) * (0.7f + 0.3f * std::exp(-t / 0.08f)); };
        auto vibrato = [](float t) {
            const float depth = 0.004f * std::fmin(1.0f, std::fmax(0.0f, (t - 0.15f) / 0.15f));
            return 1.0f + depth * std::sin(kTwoPi * 5.5f * t);
        };
        Samples s = Additive(0.6f, kLeadHz, amp, env, vibrato);
        Fade(s, 1, 0.001f, 0.15f);
        Normalise(s, kLevel * 0.55f);
        return s;
    }
    // Mallet: a wooden bar's bright strike over a ringing fundamental.
    auto amp = [](int k, float t) {
        if (k == 1) return std::exp(-t / 0.28f);
        if (k == 4) return 0.35f * std::exp(-t / 0.05f);
        if (k == 10) return 0.12f * std::exp(-t / 0.015f);
        if (k == 2) return 0.08f * std::exp(-t / 0.1f);
        return 0.0f;
    };
    auto env = [](float t) { return Attack(t, 0.0015f); };
    Samples s = Additive(0.7f, kLeadHz, amp, env, NoVibrato);
    Fade(s, 1, 0.0005f, 0.12f);
    Normalise(s, kLevel * 0.6f);
    return s;
}

Samples MakeAccompany(int n) {
    if (n == 1) {
        // Electric piano: a bell-like tine on a warm body; the brightness fades fast.
        auto amp = [](int k, float t) {
            const float body = k <= 3 ? (k == 1 ? 1.0f : k == 2 ? 0.3f : 0.12f) : 0.0f;
            const float tine = k == 7 ? 0.22f * std::exp(-t / 0.04f) : k == 14 ? 0.08f * std::exp(-t / 0.02f) : 0.0f;
            return body * std::exp(-t * (k - 1) * 3.0f) + tine;
        };
        auto env = [](float t) { return Attack(t, 0.002f) * std::exp(-t / 0.6f); };
        auto vibrato = [](float t) { return 1.0f + 0.0015f * std::sin(kTwoPi * 4.5f * t); };
        Samples s = Additive(0.9f, kAccompanyHz, amp, env, vibrato);
        Fade(s, 1, 0.0005f, 0.2f);
        Normalise(s, kLevel * 0.6f);
        return s;
    }
    // Plucked string: every harmonic rings, the higher ones die sooner.
    auto amp = [](int k, float t) {
        const float pick = std::fabs(std::sin(kPi * k * 0.18f));  // plucked near the end
        return pick / k * std::exp(-t * (1.5f + 0.9f * k * k * 0.25f));
    };
    auto env = [](float t) { return Attack(t, 0.001f); };
    Samples s = Additive(0.8f, kAccompanyHz, amp, env, NoVibrato);
    Fade(s, 1, 0.0005f, 0.15f);
    Normalise(s, kLevel * 0.6f);
    return s;
}
