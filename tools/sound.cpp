// sound.cpp - synthesised sound effects and the start-up jingle, plus the
// WAV and Ogg Vorbis writers. Every random source is seeded, so two runs
// produce the same samples and the same bytes.
#include "sound.h"

#include "wav.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr float kTwoPi = 6.28318530718f;

int Frames(float seconds) { return static_cast<int>(seconds * kSampleRate); }

}  // namespace

// Builds the whole file in memory and then writes it; ok is taken before fclose so the file is
// closed even after a short write, and the result is false on any open, write or close failure.
bool WriteWav(const std::string& path, const Samples& mono) {
    std::string out = WavHeader(static_cast<uint32_t>(mono.size()), 1, kSampleRate);
    for (float s : mono) PutSample16(out, s);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// After the three header packets are flushed onto their own pages, the audio goes to libvorbis in
// chunks of at most 1024 frames; a zero-length write marks the end of input, and the loop ends
// once the end-of-stream page is written.
bool WriteOgg(const std::string& path, const Samples& interleaved, int channels, float quality) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, kSampleRate, quality)) {
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Mr Dangleton start-up jingle");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 275);  // fixed serial number keeps the file repeatable
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    bool ok = true;
    // Once ok is false the && short-circuits, so no further bytes are written, though encoding
    // still runs to its end.
    auto write = [&](const ogg_page& p) {
        ok = ok && std::fwrite(p.header, 1, p.header_len, f) == static_cast<size_t>(p.header_len);
        ok = ok && std::fwrite(p.body, 1, p.body_len, f) == static_cast<size_t>(p.body_len);
    };
    while (ogg_stream_flush(&os, &page)) write(page);

    size_t frames = interleaved.size() / channels, done = 0;
    bool eos = false;
    while (!eos) {
        const size_t chunk = 1024;
        // n is 0 once every frame has been handed over (on the first pass for empty input), and
        // vorbis_analysis_wrote with 0 tells the encoder the input has ended.
        size_t n = std::min(chunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // De-interleaves into one array per channel: for stereo, frame 5's right sample is
            // read from index 11.
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < channels; c++) buffer[c][i] = interleaved[(done + i) * channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page)) {
                    write(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0 && ok;
}

// Scales every sample by peak/m, so with m = 0.36 and peak 0.72 each sample doubles; silent input
// is left alone, which also keeps m out of a division by zero.
void Normalise(Samples& s, float peak) {
    float m = 0;
    for (float v : s) m = std::fmax(m, std::fabs(v));
    if (m <= 0) return;
    for (float& v : s) v *= peak / m;
}

// One gain per frame is applied to every channel, so stereo stays balanced; the fade-in rises as
// 0.5−0.5·cos(πi/fi), the fade-out mirrors it from the last frame, which gets gain 0, and a sound
// shorter than both fades multiplies the two curves.
void Fade(Samples& s, int channels, float in, float out) {
    int frames = static_cast<int>(s.size()) / channels;
    int fi = Frames(in), fo = Frames(out);
    for (int i = 0; i < frames; i++) {
        float g = 1;
        // With in = 0.003 s, fi is about 132 frames, and frame 66 gets gain 0.5.
        if (i < fi) g *= 0.5f - 0.5f * std::cos(3.14159265f * i / fi);
        int fromEnd = frames - 1 - i;
        if (fromEnd < fo) g *= 0.5f - 0.5f * std::cos(3.14159265f * fromEnd / fo);
        for (int c = 0; c < channels; c++) s[static_cast<size_t>(i) * channels + c] *= g;
    }
}

// A bubble pop: a sine "bloop" whose pitch springs upwards, with a soft
// second harmonic, a short bright tick and a breath of noise at the start.
Samples MakePop(float pitchHz, unsigned seed) {
    const float length = 0.22f;
    Samples s(Frames(length));
    // At one pitch, only the breath noise depends on the seed; Noise turns a zero seed into 1.
    Noise noise(seed);
    float phase = 0, tickPhase = 0, lowpass = 0;
    for (size_t i = 0; i < s.size(); i++) {
        float t = static_cast<float>(i) / kSampleRate;
        // Pitch glides from 60 % up to the note in about 25 ms, then leans up a touch more.
        float glide = 0.6f + 0.4f * (1.0f - std::exp(-t / 0.009f)) + 0.06f * t / length;
        // Phase is accumulated rather than computed as f·t, so the gliding pitch bends without
        // jumps in the wave.
        phase += kTwoPi * pitchHz * glide / kSampleRate;
        float body = std::sin(phase) + 0.22f * std::sin(2 * phase) * std::exp(-t / 0.03f) +
                     0.08f * std::sin(3 * phase) * std::exp(-t / 0.015f);
        // Rises with a 1.5 ms time constant and decays with 55 ms, so by 0.22 s the body is near
        // e^-4, about 2 % of its level.
        float env = (1.0f - std::exp(-t / 0.0015f)) * std::exp(-t / 0.055f);
        tickPhase += kTwoPi * pitchHz * 4.0f / kSampleRate;
        float tick = std::sin(tickPhase) * std::exp(-t / 0.004f) * 0.35f;
        // One-pole low-pass: each step moves 35 % of the way to the new noise value, softening the
        // breath.
        lowpass += 0.35f * (noise.Next() - lowpass);
        float breath = lowpass * std::exp(-t / 0.003f) * 0.5f;
        s[i] = body * env + tick + breath;
    }
    Fade(s, 1, 0.0008f, 0.03f);
    Normalise(s, 0.72f);
    return s;
}

// A short two-step blip for menus.
Samples MakeMenuBlip() {
    Samples s(Frames(0.06f));
    float phase = 0;
    for (size_t i = 0; i < s.size(); i++) {
        float t = static_cast<float>(i) / kSampleRate;
        // 988 Hz for the first 22 ms, then 1480 Hz; the accumulated phase keeps the switch free of
        // a jump.
        float f = t < 0.022f ? 988.0f : 1480.0f;
        phase += kTwoPi * f / kSampleRate;
        float tone = std::sin(phase) + 0.18f * std::sin(3 * phase) + 0.06f * std::sin(5 * phase);
        s[i] = tone * std::exp(-t / 0.05f);
    }
    Fade(s, 1, 0.002f, 0.015f);
    Normalise(s, 0.5f);
    return s;
}

// A soft, dull click: filtered noise and a damped knock.
Samples MakeSoftClick() {
    Samples s(Frames(0.035f));
    Noise noise(99);
    float low = 0, phase = 0;
    for (size_t i = 0; i < s.size(); i++) {
        float t = static_cast<float>(i) / kSampleRate;
        low += 0.18f * (noise.Next() - low);
        phase += kTwoPi * 1650.0f / kSampleRate;
        s[i] = low * 1.6f * std::exp(-t / 0.0035f) + 0.5f * std::sin(phase) * std::exp(-t / 0.006f);
    }
    Fade(s, 1, 0.0005f, 0.01f);
    Normalise(s, 0.4f);
    return s;
}

namespace {

// Adds one bell-like note (inharmonic partials, each fading at its own rate).
void AddBell(Samples& stereo, float start, float freq, float gain, float pan, float ring) {
    static const float ratio[] = {1.0f, 2.0f, 3.0f, 4.2f, 5.4f, 6.8f};
    static const float amp[] = {1.0f, 0.45f, 0.22f, 0.14f, 0.07f, 0.04f};
    int first = Frames(start);
    int frames = static_cast<int>(stereo.size() / 2);
    // Constant-power pan: −1 is all left, +1 all right, 0 gives √0.5 ≈ 0.707 to each, and
    // left²+right² is always 1.
    float left = std::sqrt(0.5f * (1 - pan)), right = std::sqrt(0.5f * (1 + pan));
    for (int i = first; i < frames; i++) {
        float t = static_cast<float>(i - first) / kSampleRate;
        float attack = 1.0f - std::exp(-t / 0.002f);
        float v = 0;
        for (int k = 0; k < 6; k++) {
            float f = freq * ratio[k];
            // Ratios rise, so the break drops every partial from the first one above 16 kHz; for
            // G6, about 1568 Hz, ratio 6.8 gives about 10.7 kHz and all six sound.
            if (f > 16000) break;
            // Partial k decays with time constant ring/(1+1.6k): with ring 0.35 that is 0.35 s for
            // the fundamental and about 0.04 s for the sixth.
            v += amp[k] * std::sin(kTwoPi * f * t) * std::exp(-t * (1.0f + 1.6f * k) / ring);
        }
        v *= gain * attack;
        stereo[static_cast<size_t>(i) * 2] += v * left;
        stereo[static_cast<size_t>(i) * 2 + 1] += v * right;
    }
}

// Equal temperament from A4 = 440 Hz: 3 gives C5 at about 523 Hz, −21 gives C3 at about 131 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

}  // namespace

// A cheerful rising arpeggio in C major ending on a ringing chord, with a
// soft warm bass and a light stereo echo.
Samples MakeJingle() {
    const float length = 2.1f;
    Samples s(static_cast<size_t>(Frames(length)) * 2, 0.0f);
    struct Step {
        float at;
        int note;
        float gain, pan, ring;
    };
    // C5 E5 G5 C6 E6, then a G5-C6-E6 chord with a high G6 sparkle.
    const Step steps[] = {
        {0.00f, 3, 0.55f, -0.5f, 0.35f},  {0.11f, 7, 0.55f, -0.25f, 0.35f}, {0.22f, 10, 0.55f, 0.0f, 0.35f},
        {0.33f, 15, 0.55f, 0.25f, 0.35f}, {0.44f, 19, 0.5f, 0.5f, 0.35f},   {0.62f, 10, 0.45f, -0.35f, 0.9f},
        {0.62f, 15, 0.5f, 0.0f, 0.9f},    {0.62f, 19, 0.45f, 0.35f, 0.9f},  {0.74f, 22, 0.25f, 0.6f, 0.6f},
    };
    // The three steps at 0.62 s form the chord and ring longer (0.9) than the arpeggio notes
    // (0.35).
    for (const Step& st : steps) AddBell(s, st.at, Note(st.note), st.gain, st.pan, st.ring);
    // Soft bass: C3 under the arpeggio, C4 under the chord.
    int frames = static_cast<int>(s.size() / 2);
    for (int i = 0; i < frames; i++) {
        float t = static_cast<float>(i) / kSampleRate;
        float v = 0;
        v += 0.3f * std::sin(kTwoPi * Note(-21) * t) * (1 - std::exp(-t / 0.01f)) * std::exp(-t / 0.25f);
        if (t >= 0.62f) {
            float u = t - 0.62f;
            v += 0.28f * std::sin(kTwoPi * Note(-9) * u) * (1 - std::exp(-u / 0.01f)) * std::exp(-u / 0.5f);
        }
        s[static_cast<size_t>(i) * 2] += v;
        s[static_cast<size_t>(i) * 2 + 1] += v;
    }
    // Cross-feeding echo for a little space.
    int dl = Frames(0.13f), dr = Frames(0.19f);
    // The echo runs in place in one forward pass, so each side reads samples of the other that
    // already hold their own echoes, giving bounces that shrink by 0.22 each time.
    for (int i = 0; i < frames; i++) {
        if (i >= dl) s[static_cast<size_t>(i) * 2] += 0.22f * s[static_cast<size_t>(i - dl) * 2 + 1];
        if (i >= dr) s[static_cast<size_t>(i) * 2 + 1] += 0.22f * s[static_cast<size_t>(i - dr) * 2];
    }
    // The 0.35 s fade-out brings the chord and echoes to silence at 2.1 s, and the mix is then
    // scaled to a 0.8 peak.
    Fade(s, 2, 0.003f, 0.35f);
    Normalise(s, 0.8f);
    return s;
}
