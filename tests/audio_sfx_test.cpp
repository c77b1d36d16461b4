// PlaySfx: the effect ring, loudness from the settings, clamping, and what
// the rendered output sounds like at each rate, volume and pan.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "audio/sfx.h"
#include "core/assets.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "tests/audio_signals.h"
#include "tests/harness.h"

namespace {

// The NaN cases expect a rate of 0.25, a pan fully left and a volume of 0.
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Sfx : testing::Test {
    TempProgramDir dir;
    VirtualMachine vm;  // audio offline: time passes only by rendering
    // The default WavSpec.
    WavSpec tone;       // 441 Hz, 0.2 s (8820 frames), amplitude 0.5

    void SetUp() override {
        DefaultSettings();
        dir.Write("tone.wav", SineWav(tone));
        // PlaySfx takes the sound table index, so this effect is number 10; 11 is left empty.
        Assets.SoundTable[10] = plat::LoadSound(dir.files + "tone.wav");
        ASSERT_NE(Assets.SoundTable[10], 0);
    }
    static Stereo Render(int frames) {
        Stereo o;
        o.s.resize(2 * size_t(frames));
        plat::RenderAudio(o.s.data(), frames);
        return o;
    }
};

}  // namespace

// The ring covers slots 20 to 255, 236 in all, with its position starting at 20; each call
// advances first, so call 1 lands on 21, call 235 on 255 and call 236 wraps to 20.
TEST_F(Sfx, RingStartsAt21AndOnlyThe237thOverlapCutsTheFirstOff) {
    PlaySfx(10, 1, 1, 0);
    EXPECT_EQ(Effects.SfxRingPosition, 21);
    EXPECT_EQ(Assets.ChannelTable[20], 0);
    const int first = Assets.ChannelTable[21];
    ASSERT_NE(first, 0);

    for (int i = 2; i <= 236; ++i) PlaySfx(10, 1, 1, 0);
    EXPECT_EQ(Effects.SfxRingPosition, 20);
    std::set<int> channels;
    for (int slot = 20; slot <= 255; ++slot) {
        EXPECT_TRUE(plat::ChannelPlaying(Assets.ChannelTable[slot])) << slot;
        channels.insert(Assets.ChannelTable[slot]);
    }
    EXPECT_EQ(channels.size(), 236u) << "236 overlapping effects each keep their own channel";
    EXPECT_EQ(Assets.ChannelTable[19], 0);
    EXPECT_EQ(Assets.ChannelTable[256], 0);

    // The 237th call is back at 21 and stops the effect still playing there.
    PlaySfx(10, 1, 1, 0);
    EXPECT_EQ(Effects.SfxRingPosition, 21);
    EXPECT_FALSE(plat::ChannelPlaying(first)) << "the first effect is cut off";
    EXPECT_NE(Assets.ChannelTable[21], first);
    EXPECT_TRUE(plat::ChannelPlaying(Assets.ChannelTable[21]));
    EXPECT_TRUE(plat::ChannelPlaying(Assets.ChannelTable[22])) << "the second one plays on";
}

TEST_F(Sfx, AFinishedChannelIsUsedAgain) {
    PlaySfx(10, 1, 1, 0);
    const int first = Assets.ChannelTable[21];
    // 10000 frames outlast the 8820-frame tone.
    Render(10000);
    ASSERT_FALSE(plat::ChannelPlaying(first));
    for (int i = 0; i < 236; ++i) PlaySfx(10, 1, 1, 0);
    // 236 more calls bring the ring round to 21, which reuses the finished channel instead of
    // taking a new one.
    EXPECT_EQ(Assets.ChannelTable[21], first);
    EXPECT_TRUE(plat::ChannelPlaying(first));
}

TEST_F(Sfx, NothingMovesWhenSoundIsOffOrTheEffectIsMissing) {
    // A sound setting of 0 or below, or an effect number with nothing loaded (11) or out of range
    // (0, -1, 201, 100000).
    const struct { int sound; int n; } cases[] = {{0, 10}, {-5, 10}, {50, 11}, {50, 0}, {50, -1}, {50, 201}, {50, 100000}};
    for (const auto& k : cases) {
        Config.Settings[Sound] = k.sound;
        PlaySfx(k.n, 1, 1, 0);
        EXPECT_EQ(Effects.SfxRingPosition, 20) << k.sound << " " << k.n;
    }
    for (int slot = 0; slot < 260; ++slot) EXPECT_EQ(Assets.ChannelTable[slot], 0) << slot;
}

// Master at 0 still starts the channel and moves the ring; only the output is silent.
TEST_F(Sfx, MasterAtZeroStillStartsTheEffectSilently) {
    Config.Settings[Master] = 0;
    PlaySfx(10, 1, 1, 0);
    EXPECT_EQ(Effects.SfxRingPosition, 21);
    EXPECT_TRUE(plat::ChannelPlaying(Assets.ChannelTable[21]));
    EXPECT_EQ(SoundingFrames(Render(10000)), 0);
}

TEST_F(Sfx, RateChangesPitchAndSpeedTogether) {
    // The effective rate after clamping to 0.25..4 (not a number: 0.25).
    const struct { double asked, played; } cases[] = {{1, 1}, {2, 2}, {0.5, 0.5}, {8, 4}, {0.1, 0.25}, {NaN, 0.25}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.asked);
        PlaySfx(10, k.asked, 1, -1);
        const Stereo o = Render(44100);
        // A rate r plays 8820 / r frames at 441 * r Hz: rate 2 gives 4410 frames at 882 Hz.
        EXPECT_NEAR(SoundingFrames(o), 8820 / k.played, 4);
        EXPECT_NEAR(ZeroCrossingHz(o, 0), 441 * k.played, 441 * k.played * 0.02);
        Render(44100);  // let it finish (a quarter-speed effect lasts 0.8 s)
    }
}

TEST_F(Sfx, LoudnessFollowsTheSettingsAndClampedVolumeAndPan) {
    const double a = 0.5;                  // the tone's crest
    const double half = std::sqrt(0.5);    // each side of a centred mono effect
    // Each side's peak is master times sound times volume times pan gain times 0.5: volume 1.5 is
    // cut to 1, pan -3 and 3 to the ends, a NaN pan to the left, a NaN or negative volume to
    // silence, and 80, 25 and 0.5 give 0.1 fully left.
    const struct { int master, sound; double volume, pan, peakL, peakR; } cases[] = {
        {50, 50, 1, 0, 0.25 * half * a, 0.25 * half * a},  // the defaults: a quarter
        {100, 100, 1, 0, half * a, half * a},
        {100, 100, 1.5, -3, a, 0},                         // full volume, fully left
        {100, 100, 1, 3, 0, a},
        {100, 100, 1, NaN, a, 0},
        {100, 100, NaN, 0, 0, 0},
        {100, 100, -2, 0, 0, 0},
        {80, 25, 0.5, -1, 0.1 * a, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.master << " " << k.sound << " " << k.volume << " " << k.pan);
        Config.Settings[Master] = k.master;
        Config.Settings[Sound] = k.sound;
        PlaySfx(10, 1, k.volume, k.pan);
        const Stereo o = Render(10000);
        EXPECT_NEAR(Peak(o, 0), k.peakL, 1e-4);
        EXPECT_NEAR(Peak(o, 1), k.peakR, 1e-4);
    }
}
