// Audio layer: decoding WAV and Ogg, the mixer's resampling, pan law,
// paused cues and stops, and the null back end when no device is usable.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/mixer.h"
#include "platform/platform.h"
#include "tests/audio_signals.h"
#include "tests/harness.h"

namespace {

// Builds a sine WAV from the spec and decodes it. A failed decode is recorded as a test failure,
// but the possibly empty data is still returned so the test can go on.
plat::SoundData Decoded(const WavSpec& w) {
    plat::SoundData d;
    EXPECT_TRUE(plat::DecodeWav(SineWav(w), d));
    return d;
}

// Plays one sound on a fresh channel and renders `frames` of output.
Stereo PlayAlone(plat::Mixer& m, const plat::SoundData& d, float pan, int frames, float volume = 1) {
    // Each call adds the sound again and allocates a new channel. Pan and volume are set between
    // Cue and Resume, so the channel starts with them.
    const int s = m.AddSound(d);
    const int c = m.AllocChannel();
    m.Cue(s, c);
    m.SetPan(c, pan);
    m.SetVolume(c, volume);
    m.Resume(c);
    Stereo o;
    o.s.resize(2 * size_t(frames));
    m.Mix(o.s.data(), frames);
    return o;
}

}  // namespace

TEST(AudioDecode, WavFormatsPlayAtTheirOwnLengthAndPitch) {
    struct Case { int rate, channels, bits; bool isFloat; };
    // The cases cover 8, 16, 24 and 32-bit integers plus 32-bit float, in mono and stereo, at
    // rates below, equal to and above the mixer's 44100 Hz.
    const Case cases[] = {
        {22050, 1, 8, false}, {44100, 1, 16, false}, {48000, 2, 16, false},
        {32000, 1, 24, false}, {44100, 2, 32, true}, {96000, 1, 32, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, " << k.channels << " ch, " << k.bits << " bit"
                                        << (k.isFloat ? " float" : ""));
        WavSpec w;
        w.rate = k.rate;
        w.channels = k.channels;
        w.bits = k.bits;
        w.isFloat = k.isFloat;
        const plat::SoundData d = Decoded(w);
        EXPECT_EQ(d.rate, k.rate);
        EXPECT_EQ(d.channels, k.channels);
        // The expected frame count is seconds times the file's rate, truncated. A 0.2 s sound at
        // 22050 Hz must therefore decode to 4410 frames.
        EXPECT_EQ(d.Frames(), int64_t(w.seconds * k.rate));

        plat::Mixer m(44100);
        // Output is always 44100 Hz, so resampling must keep the length within 3 frames and the
        // pitch within 2%.
        const Stereo o = PlayAlone(m, d, 0, 44100);
        EXPECT_NEAR(SoundingFrames(o), w.seconds * 44100, 3);
        EXPECT_NEAR(ZeroCrossingHz(o, 0), w.freq, w.freq * 0.02);
        if (k.channels == 2) {  // both sides kept apart at pan 0, at full level
            EXPECT_NEAR(ZeroCrossingHz(o, 1), w.freq * 1.5, w.freq * 0.03);
            EXPECT_NEAR(Peak(o, 0), w.amplitude, 0.01);
        } else {
            // A mono sound at pan 0 is scaled by sqrt(0.5) on each side. An amplitude of 0.5
            // therefore peaks near 0.354.
            EXPECT_NEAR(Peak(o, 0), w.amplitude * std::sqrt(0.5), 0.01);
        }
    }
}

TEST(AudioDecode, RejectsWhatItCannotPlayAndKeepsACutShortFile) {
    const std::string good = SineWav(WavSpec{});
    // Overwrites value, little-endian, in the fmt chunk body, which starts at byte 20 of the
    // canonical header. Offsets 0, 2, 4, 12 and 14 there are the format tag, channels, rate, block
    // align and bits per sample.
    auto withFmt = [&](int offset, uint32_t value, int bytes) {
        std::string s = good;
        for (int i = 0; i < bytes; ++i) s[size_t(20 + offset + i)] = char((value >> (8 * i)) & 0xFF);
        return s;
    };
    const struct { const char* what; std::string bytes; } bad[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"no data chunk", good.substr(0, 36)},
        {"ADPCM", withFmt(0, 2, 2)},
        {"three channels", withFmt(2, 3, 2)},
        {"rate 0", withFmt(4, 0, 4)},
        {"12-bit", withFmt(14, 12, 2)},
        {"block size wrong", withFmt(12, 7, 2)},
        {"Ogg header only", "OggS" + std::string(60, '\0')},
    };
    for (const auto& b : bad) {
        plat::SoundData d;
        EXPECT_FALSE(plat::DecodeSound(b.bytes, d)) << b.what;
        // An empty SoundData, left by a failed decode, must be refused by the mixer with handle 0.
        plat::Mixer m;
        EXPECT_EQ(m.AddSound(d), 0) << b.what;
    }
    plat::SoundData cut;
    // This keeps the 44-byte header plus 2000 data bytes. At two bytes per frame that is 1000
    // frames, although the header claims more.
    ASSERT_TRUE(plat::DecodeWav(good.substr(0, 44 + 2000), cut));
    EXPECT_EQ(cut.Frames(), 1000);
}

TEST(AudioDecode, OggJingleDecodes) {
    std::string bytes;
    ASSERT_TRUE(plat::ReadFile(SourceFiles() + "Common/open.ogg", bytes));
    plat::SoundData d;
    ASSERT_TRUE(plat::DecodeSound(bytes, d));
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_GT(d.Frames(), 44100 / 2);
    float peak = 0;
    for (float v : d.samples) peak = std::fmax(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.f);
    // A damaged stream keeps what decoded before the damage, or is refused.
    plat::SoundData half;
    // Decoding half the stream may fail. Only when it succeeds must it yield fewer frames than the
    // whole.
    if (plat::DecodeSound(bytes.substr(0, bytes.size() / 2), half)) {
        EXPECT_LT(half.Frames(), d.Frames());
    }
}

TEST(AudioMixer, InterpolatesBetweenSamples) {
    // A 1 kHz sine played at 1.5 must come out as a clean 1.5 kHz sine:
    // reading the nearest sample, or a straight line between two, is far off.
    WavSpec w;
    w.freq = 1000;
    w.isFloat = true;
    w.bits = 32;
    const plat::SoundData d = Decoded(w);
    plat::Mixer m(44100);
    const int s = m.AddSound(d);
    const int c = m.AllocChannel();
    m.Cue(s, c);
    // Pan -1 puts a mono sound fully left at unchanged level, so L can be compared with the
    // unscaled expected sine.
    m.SetPan(c, -1);
    m.SetRate(c, 1.5f);
    m.Resume(c);
    Stereo o;
    o.s.resize(2 * 4000);
    m.Mix(o.s.data(), 4000);
    double worst = 0;
    for (int i = 2; i < 4000; ++i)
        worst = std::fmax(worst, std::fabs(o.L(i) - w.amplitude * std::sin(2 * M_PI * 1500.0 * i / 44100)));
    // The worst deviation from an ideal 1.5 kHz sine must stay below 2e-4 over the compared
    // frames.
    EXPECT_LT(worst, 2e-4);
}

TEST(AudioMixer, PanLaw) {
    // Mono: pan -1 puts everything left, 1 everything right, and the total
    // power stays the same at every position.
    const plat::SoundData mono = Decoded(WavSpec{});
    double total = -1;
    // leftShare is the left fraction of the energy, cos² of (pan + 1)·π/4. For example, pan -0.5
    // gives cos²(π/8) ≈ 0.8536 and pan 0.5 gives cos²(3π/8) ≈ 0.1464.
    const struct { float pan; double leftShare; } cases[] = {{-1, 1}, {-0.5f, 0.8536}, {0, 0.5}, {0.5f, 0.1464}, {1, 0}};
    for (const auto& k : cases) {
        plat::Mixer m;
        const Stereo o = PlayAlone(m, mono, k.pan, 10000);
        const double l = Energy(o, 0), r = Energy(o, 1);
        EXPECT_NEAR(l / (l + r), k.leftShare, 1e-3) << k.pan;
        // The first case's total energy becomes the reference that every other pan must match
        // within 0.1%.
        if (total < 0) total = l + r;
        EXPECT_NEAR(l + r, total, total * 1e-3) << k.pan;
        if (k.pan == -1) {
            EXPECT_EQ(r, 0.0);
        }
        if (k.pan == 1) {
            EXPECT_EQ(l, 0.0);
        }
    }
    // Stereo: pan 0 leaves the two sides as recorded; pan -1 brings the
    // right side over, so everything is left and nothing is lost.
    WavSpec w;
    w.channels = 2;
    const plat::SoundData st = Decoded(w);
    plat::Mixer m0, m1;
    const Stereo centre = PlayAlone(m0, st, 0, 10000);
    // At pan 0 each stereo sample must come out exactly as decoded, with no gain applied.
    for (int i = 0; i < int(st.Frames()); ++i) {
        ASSERT_EQ(centre.L(i), st.samples[2 * size_t(i)]) << i;
        ASSERT_EQ(centre.R(i), st.samples[2 * size_t(i) + 1]) << i;
    }
    const Stereo left = PlayAlone(m1, st, -1, 10000);
    EXPECT_EQ(Energy(left, 1), 0.0);
    // At pan -1 the left side carries the energy of both original sides, within 2%.
    EXPECT_NEAR(Energy(left, 0), Energy(centre, 0) + Energy(centre, 1), Energy(centre, 0) * 0.02);
}

TEST(AudioMixer, CuedChannelWaitsSilentlyAndStartsWithItsNewSettings) {
    const plat::SoundData d = Decoded(WavSpec{});
    plat::Mixer m;
    const int s = m.AddSound(d);
    const int c = m.AllocChannel();
    auto mix = [&](int frames) {
        Stereo o;
        o.s.resize(2 * size_t(frames));
        m.Mix(o.s.data(), frames);
        return o;
    };
    // The channel's last effect played loud and hard right, to its end.
    m.Cue(s, c);
    m.SetPan(c, 1);
    m.Resume(c);
    // Mixing 20000 frames, far more than the sound holds, plays it to its end, so the channel
    // stops.
    mix(20000);
    EXPECT_FALSE(m.Playing(c));

    m.Cue(s, c);
    EXPECT_TRUE(m.Playing(c)) << "a cued sound counts as playing";
    EXPECT_EQ(SoundingFrames(mix(1000)), 0) << "paused until resumed";
    // Cueing rewinds to the first frame, even on a channel whose last sound ran to its end.
    EXPECT_EQ(m.Position(c), 0.0);

    m.SetPan(c, -1);
    m.SetVolume(c, 0.5f);
    m.Resume(c);
    const Stereo o = mix(20000);
    EXPECT_EQ(Energy(o, 1), 0.0) << "not even a moment with the old pan";
    // The expected peak of 0.25 is amplitude 0.5 times volume 0.5, with full gain on the left at
    // pan -1.
    EXPECT_NEAR(Peak(o, 0), 0.25, 0.002);
    EXPECT_NEAR(SoundingFrames(o), d.Frames(), 2) << "from its first frame";
}

TEST(AudioMixer, StopFadesOutAtOnceWithoutAClick) {
    const plat::SoundData d = Decoded(WavSpec{});  // 441 Hz, amplitude 0.5
    plat::Mixer m;
    const int s = m.AddSound(d);
    const int c = m.AllocChannel();
    m.Cue(s, c);
    m.SetPan(c, -1);
    m.Resume(c);
    Stereo o;
    o.s.resize(2 * 2000);
    m.Mix(o.s.data(), 1025);  // the next sample is a crest: a hard stop would jump by 0.5
    m.Stop(c);
    EXPECT_FALSE(m.Playing(c));
    // The rest of the buffer is mixed after the stop, so the comparison below spans the moment of
    // stopping.
    m.Mix(o.s.data() + 2 * 1025, 975);
    // This is the largest change between two samples of a 441 Hz sine at amplitude 0.5:
    // 2π·441/44100·0.5 ≈ 0.0314. The fade may exceed it by at most 5%.
    const double sineStep = 2 * M_PI * 441 / 44100 * 0.5;
    for (int i = 1; i < 2000; ++i) ASSERT_LE(std::fabs(o.L(i) - o.L(i - 1)), sineStep * 1.05) << i;
    // The fade must be over within 400 frames after the stop.
    EXPECT_LT(SoundingFrames(o), 1025 + 400);
    // Once faded, no voice is left mixing.
    EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(AudioMixer, UnknownHandlesAndFreedSoundsAreHarmless) {
    const plat::SoundData d = Decoded(WavSpec{});
    plat::Mixer m;
    const int s = m.AddSound(d);
    const int c = m.AllocChannel();
    // Handle 0, a negative handle and one never allocated must all be ignored by every call. They
    // must report nothing playing and no frames.
    for (int bad : {0, -1, 99}) {
        m.Cue(s, bad);
        m.Cue(bad, c);
        m.SetVolume(bad, 1);
        m.SetPan(bad, 1);
        m.SetRate(bad, 2);
        m.Resume(bad);
        m.Stop(bad);
        EXPECT_FALSE(m.Playing(bad));
        EXPECT_EQ(m.SoundFrames(bad), 0);
    }
    EXPECT_FALSE(m.Playing(c)) << "cueing an unknown sound leaves the channel empty";
    m.Cue(s, c);
    m.Resume(c);
    // Freeing a sound removes its handle at once, but a channel already playing it keeps its
    // samples until the end.
    m.FreeSound(s);
    EXPECT_EQ(m.SoundFrames(s), 0);
    EXPECT_TRUE(m.Playing(c)) << "a freed sound already playing plays on";
    Stereo o;
    o.s.resize(2 * 20000);
    m.Mix(o.s.data(), 20000);
    EXPECT_NEAR(SoundingFrames(o), d.Frames(), 2);
    // Cueing a freed handle behaves like cueing an unknown one, and the channel stays empty.
    m.Cue(s, c);
    EXPECT_FALSE(m.Playing(c));
}

TEST(AudioDevice, WithoutADeviceChannelsRunOnTheProgramClock) {
    TempProgramDir dir;
    VirtualMachine vm;  // offline; the tests' audio driver is SDL's dummy one
    dir.Write("tone.wav", SineWav(WavSpec{}));
    const int s = plat::LoadSound(dir.files + "tone.wav");
    ASSERT_NE(s, 0);
    // 8820 frames at 44100 Hz last 200 ms, the span checked against the program clock below.
    EXPECT_EQ(plat::SoundFrames(s), 8820);
    EXPECT_EQ(plat::SoundRate(s), 44100);
    // Leaves offline mode so a device is tried. None opens, so the driver name stays empty and
    // channels are timed by the clock.
    plat::SetAudioOffline(false);
    const int c = plat::AllocChannel();
    plat::CueSound(s, c);
    plat::ResumeChannel(c);
    EXPECT_EQ(plat::ActiveAudioDriver(), "") << "no device to open";
    EXPECT_TRUE(plat::ChannelPlaying(c));
    // The channel still plays at 150 ms and has stopped by 210 ms, past the sound's 200 ms.
    vm.clock.now += 150;
    EXPECT_TRUE(plat::ChannelPlaying(c));
    vm.clock.now += 60;
    EXPECT_FALSE(plat::ChannelPlaying(c));
    plat::SetAudioOffline(true);
    // A missing file gives handle 0 after offline mode is restored.
    EXPECT_EQ(plat::LoadSound(dir.files + "missing.wav"), 0);
}
