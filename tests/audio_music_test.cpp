// The music player: reading song files, and what the player sounds like,
// rendered offline through the mixer on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/sfx.h"
#include "core/assets.h"
#include "core/random.h"
#include "core/settings.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "tests/audio_signals.h"
#include "tests/harness.h"

namespace {

// Output frames per second; Play, Ms and Onsets convert between milliseconds and frames with it,
// so 2 ms is 88 frames and a 125 ms step is about 5512 frames.
constexpr int Rate = 44100;

// Test instruments: short sines of known pitch, so every note is a clean,
// separate burst whose start and frequency can be measured.
WavSpec Tone(double hz, double seconds) {
    // Only pitch and length are set; WavSpec's defaults give a mono 16-bit file at 44100 Hz with a
    // crest of 0.5, the peak the volume checks below expect at full volume.
    WavSpec w;
    w.freq = hz;
    w.seconds = seconds;
    return w;
}

// Each test gets a fresh program directory and virtual machine; nothing reaches the output until
// Play or Flush renders it, so clock time and rendered audio only stay in step through Play.
struct MusicPlayer : testing::Test {
    TempProgramDir dir{false};
    VirtualMachine vm;  // audio offline: the mix moves only by rendering
    // Frames rendered since renderStart; a test that restarts playback sets it back to 0 so the
    // next Play anchors renderStart at the current clock and its first output frame lines up with
    // that time.
    int64_t rendered = 0;
    uint32_t renderStart = 0;

    void SetUp() override {
        DefaultSettings();
        // Master and music at full, so a note's peak is the instrument's own 0.5, changed only by
        // panning.
        Config.Settings[Master] = 100;
        Config.Settings[Music] = 100;
        // Cleared so sample handles, channels and song state from an earlier test are not carried
        // over.
        Assets = {};
        MusicBox = {};
        // Songs and instruments are written under 275/music and the working directory becomes
        // 275/, so the load calls find the files written there.
        std::filesystem::create_directories(dir.files + "275/music");
        ASSERT_TRUE(plat::ChangeDir(dir.files + "275/"));
        Flush();
    }
    void TearDown() override {
        // Voices are stopped before MusicBox is cleared, and a second of audio is then rendered
        // away, so the next test starts with a silent mixer.
        StopMusic();
        MusicBox = {};
        Assets = {};
        Flush();
    }
    // Lets whatever an earlier test left sounding in the mixer fade away.
    static void Flush() {
        // One second of interleaved stereo: two floats per frame, Rate frames.
        std::vector<float> scratch(2 * Rate);
        plat::RenderAudio(scratch.data(), Rate);
    }
    void Instrument(const std::string& file, double hz, double seconds = 0.05) {
        dir.Write("275/music/" + file, SineWav(Tone(hz, seconds)));
    }
    // A kit of eight drums (d1-n at 200 * n Hz), and one bass, lead and
    // accompaniment voice at 441 Hz.
    void AllInstruments(double noteSeconds = 0.05) {
        for (int n = 1; n <= 8; ++n) {
            // Drums last 20 ms so each step's hit is its own burst; the second kit sits 50 Hz
            // above the first so the two kits can be told apart.
            Instrument("d1-" + std::to_string(n) + ".wav", 200.0 * n, 0.02);
            Instrument("d2-" + std::to_string(n) + ".wav", 200.0 * n + 50, 0.02);
        }
        Instrument("bass1.wav", 441, noteSeconds);
        Instrument("lead1.wav", 441, noteSeconds);
        Instrument("accompany1.wav", 441, noteSeconds);
        // Loads the files just written into the player's sample slots.
        LoadMusicSamples();
    }
    void Song(const std::string& name, const std::string& text) { dir.Write("275/music/" + name + ".ini", text); }
    // Moves the clock on ms milliseconds, ticking the player every tick
    // milliseconds and rendering exactly the audio of that time.
    Stereo Play(int ms, int tick = 1) {
        Stereo o;
        // The first Play after a reset takes the clock before it moves as frame 0 of the output.
        if (rendered == 0) renderStart = vm.clock.now;
        for (int t = 0; t < ms; t += tick) {
            // The clock moves and the player is ticked before rendering, so notes started in this
            // tick are heard in this tick's audio.
            vm.clock.now += uint32_t(tick);
            MusicTick();
            // Frames owed so far, counted from renderStart rather than added per tick so rounding
            // never drifts: with 1 ms ticks upTo runs 44, 88, 132 and reaches 441 at 10 ms. The
            // uint32 subtraction keeps the elapsed time right when the 32-bit clock wraps.
            const int64_t upTo = int64_t(uint32_t(vm.clock.now - renderStart)) * Rate / 1000;
            const int n = int(upTo - rendered);
            // Skips a tick that owes no new whole frame.
            if (n <= 0) continue;
            const size_t at = o.s.size();
            o.s.resize(at + 2 * size_t(n));
            // Renders n stereo frames straight onto the end of the growing buffer.
            plat::RenderAudio(o.s.data() + at, n);
            rendered = upTo;
        }
        return o;
    }
};

// Frames where a burst begins after at least 2 ms of silence.
std::vector<int> Onsets(const Stereo& o) {
    std::vector<int> at;
    // Starting quiet high makes a burst at frame 0 count as an onset.
    int quiet = 1000;
    for (int i = 0; i < o.Frames(); ++i) {
        const bool sounding = std::fabs(o.L(i)) > 1e-4f || std::fabs(o.R(i)) > 1e-4f;
        // 88 frames is 2 ms at 44100 Hz; a frame at or below 1e-4 on both channels counts as
        // silence.
        if (sounding && quiet >= 88) at.push_back(i);
        quiet = sounding ? 0 : quiet + 1;
    }
    return at;
}

// Frequency of the left channel over frames [from, from + count).
double HzAt(const Stereo& o, int from, int count) {
    Stereo part;
    // Copies the slice, because ZeroCrossingHz measures a buffer from its start to its last
    // sounding frame.
    part.s.assign(o.s.begin() + 2 * size_t(from), o.s.begin() + 2 * size_t(from + count));
    return ZeroCrossingHz(part, 0);
}

// Frames to milliseconds: 5512 frames is about 124.99 ms.
double Ms(int frames) { return frames * 1000.0 / Rate; }

// One unstretched drum pattern of sixteen '1' steps over one bar of four 'q' chords, so the drums
// hit on every step once their kit is unmuted; most timing checks below use it.
const char* const BeatSong =
    "[DRUMS]\nSTRETCH FALSE\n\"1111111111111111\"\n"
    "[CHORDS]\n\"qqqq\"\n";

}  // namespace

TEST(MusicNotes, NoteRatioReadsTheKeyboardAsAPiano) {
    // Upper and lower case give the same ratio, and keys off the note row (z, a, space, '1', '8',
    // '-', NUL, a byte above 127) give 0; NoteRatio returns rounded figures such as 1.498 for a
    // fifth, which EXPECT_DOUBLE_EQ compares exactly.
    const struct { int c; double ratio; } cases[] = {
        {'q', 1}, {'Q', 1}, {'z', 0}, {'Z', 0}, {' ', 0}, {']', 2.996}, {'s', 0.5295}, {'m', 0.944},
        {'t', 1.498}, {'T', 1.498}, {'i', 2}, {'=', 2.828}, {'a', 0}, {'1', 0}, {'8', 0}, {'-', 0}, {0, 0}, {0xE9, 0},
    };
    for (const auto& k : cases) EXPECT_DOUBLE_EQ(NoteRatio(k.c), k.ratio) << char(k.c);
}

// The keys from 's' to ']' are 31 semitones in a row, q the unmoved one.
TEST(MusicNotes, EveryKeyIsOneSemitoneAboveTheOneBefore) {
    // q sits at index 11; 'i', twelve keys later, is the octave at 2, and ']' at index 30 is 19
    // semitones up, 2.996; the 1e-3 tolerance absorbs the rounded figures.
    const std::string keys = "sxdcvgbhnjmq2w3er5t6y7ui9o0p[=]";
    const double semitone = std::pow(2.0, 1.0 / 12);
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_NEAR(NoteRatio(keys[i]) / NoteRatio(keys[i - 1]), semitone, 1e-3) << keys[i - 1] << " to " << keys[i];
    EXPECT_EQ(NoteRatio(keys[11]), 1.0);
}

// Each case gives the expected pattern count, the first pattern stored at section * 1000 + 1, and
// StretchMode, which stays -1 unless a STRETCH line sets it: TRUE keeps -1, FALSE gives 0, RANDOM
// 1, RANDOM+ 2, DOUBLE -2, with a space, '=' or nothing after the keyword.
TEST_F(MusicPlayer, SongFilesAreReadIntoTheSectionTables) {
    AllInstruments();
    const struct {
        const char* text;
        int section, count;
        const char* first;  // the section's first pattern
        int stretch;
    } cases[] = {
        {"[drums]\n\"1 2 \"\n", SectionDrums, 1, "1 2 ", -1},                      // lower case, closing bracket
        {"[BASS]\n\"q\"\n[DRUMS] ; the beat\n\"w\"\n", SectionBass, 2, "q", -1},    // not a header: BASS stays
        {"[BASS]\n\"q\"\n[DRUMS] ; the beat\n\"w\"\n", SectionDrums, 0, "", -1},
        {"[MELODY\n\"x x \"\n", SectionMelody, 1, "x x ", -1},                      // quoted spaces kept
        {"[MELODY]\n\"ab\" cd \"e\n", SectionMelody, 1, "ab cd e", -1},             // text after the quote kept
        {"  [Accompany]  \r\n\t\"  q  \"  \r\n", SectionAccompany, 1, "  q  ", -1}, // trimmed, CR LF
        {"\"q\"\nSTRETCH FALSE\n[CHORDS]\n\"qrtq\"\n", SectionChords, 1, "qrtq", -1},  // before any header: ignored
        {"[DRUMS]\nSTRETCH RANDOM+\n\"1\"\n", SectionDrums, 1, "1", 2},
        {"[DRUMS]\nSTRETCH TRUE\n\"1\"\n", SectionDrums, 1, "1", -1},
        {"[DRUMS]\nstretch=random\n", SectionDrums, 0, "", 1},
        {"[DRUMS]\nSTRETCHDOUBLE\n", SectionDrums, 0, "", -2},
        {"[DRUMS]\nStretch False\n", SectionDrums, 0, "", 0},
        {"[BASS]\n\"q\"\n[NOTES]\n\"w\"\n", SectionBass, 2, "q", -1},               // unknown header: BASS stays
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        Song("t", k.text);
        // Every load resets the tables, so each case starts empty.
        LoadSong("t", 1, 250);
        EXPECT_EQ(MusicBox.PatternCount[k.section], k.count);
        EXPECT_EQ(MusicBox.PatternStore[k.section * 1000 + 1], k.first);
        EXPECT_EQ(MusicBox.StretchMode[k.section], k.stretch);
        // Even a file with no usable section is loaded and marked as playing.
        EXPECT_EQ(MusicBox.MusicPlaying, 1);
    }

    // The explicit length of 15 keeps the NUL inside the std::string; the rest of that line after
    // it is dropped.
    Song("nul", std::string("[MELODY]\n\"q\0w\"\n", 15));  // a line stops at a NUL byte
    LoadSong("nul", 1, 250);
    EXPECT_EQ(MusicBox.PatternStore[SectionMelody * 1000 + 1], "q");

    std::string many = "[BASS]\n";
    // A thousand patterns are offered but only 998 are kept: index 998 holds "998" and 999 stays
    // empty.
    for (int i = 1; i <= 1000; ++i) many += "\"" + std::to_string(i) + "\"\n";
    Song("many", many);
    LoadSong("many", 1, 250);
    EXPECT_EQ(MusicBox.PatternCount[SectionBass], 998);
    EXPECT_EQ(MusicBox.PatternStore[SectionBass * 1000 + 998], "998");
    EXPECT_EQ(MusicBox.PatternStore[SectionBass * 1000 + 999], "");
}

TEST_F(MusicPlayer, TheSameSeedPlaysTheSameMusicAndAnotherSeedDiffers) {
    AllInstruments();
    Song("s",
         "[DRUMS]\nSTRETCH RANDOM+\n\"1 3 2 3 \"\n\"1133\"\n\"5 5 6 7 \"\n\"8   4   \"\n"
         "[CHORDS]\n\"qrtq\"\n\"qqtt\"\n\"qrqrtttt\"\n"
         "[BASS]\n\"q t i t\"\n\"qqbb\"\n\"q   e\"\n"
         "[MELODY]\nSTRETCH RANDOM\n\"qwerty\"\n\"t e q\"\n\"iuytr\"\n"
         "[ACCOMPANY]\n\"qeti\"\n\" t t\"\n");
    // Each render stops the old song, flushes the mixer and resets rendered, so all three start
    // from silence; 30 s in 16 ms ticks is 1875 ticks.
    auto render = [&](int seed) {
        StopMusic();
        Flush();
        rendered = 0;
        LoadSong("s", seed, 250);
        return Play(30000, 16).s;
    };
    const std::vector<float> a = render(11);
    const std::vector<float> b = render(11);
    const std::vector<float> c = render(12);
    // Guards against a silent song, for which a == b would pass trivially.
    ASSERT_GT(Energy(Stereo{a}, 0), 1.0);
    // Bit-for-bit equality of the rendered floats.
    EXPECT_TRUE(a == b) << "seed 11 twice";
    EXPECT_FALSE(a == c) << "seeds 11 and 12";
}

TEST_F(MusicPlayer, TheGamesRandomSequenceIsTheSameWithAndWithoutMusic) {
    AllInstruments();
    Song("s", std::string(BeatSong) + "[BASS]\n\"q t\"\n");
    // The same 4242-seeded draws, one per 16 ms frame over 600 frames (9.6 s), with and without a
    // song; equal vectors show the player takes nothing from the game's sequence.
    auto game = [&](bool music) {
        SeedRnd(4242);
        if (music) LoadSong("s", -1, 250);
        std::vector<int> draws;
        for (int frame = 0; frame < 600; ++frame) {
            draws.push_back(Rand(0, 1000000));
            Play(16, 16);
        }
        StopMusic();
        return draws;
    };
    EXPECT_EQ(game(false), game(true));
}

TEST_F(MusicPlayer, Tempo250PlaysAStepEvery125Milliseconds) {
    AllInstruments();
    Song("beat", BeatSong);
    LoadSong("beat", 5, 250);
    // Muted[0] is the first drum kit; unmuting it makes every step audible.
    MusicBox.Muted[0] = 0;
    // At tempo 250 a step is 125 ms, so sixteen steps take 2 s.
    EXPECT_EQ(MusicBox.StepLength, 125);
    const std::vector<int> on = Onsets(Play(4000));
    ASSERT_GE(on.size(), 20u);
    // A step plays on the first tick after its due time has passed, so the step due 250 ms after
    // the load sounds at 251 ms with 1 ms ticks.
    EXPECT_NEAR(Ms(on[0]), 251, 1.5) << "the first step a quarter of a second after the load";
    for (size_t i = 1; i < on.size(); ++i) EXPECT_NEAR(Ms(on[i] - on[i - 1]), 125, 1.5) << i;
}

TEST_F(MusicPlayer, AChordTransposesItsWholeBar) {
    Instrument("bass1.wav", 2205, 0.1);
    LoadMusicSamples();
    Song("c", "[CHORDS]\n\"qtqv\"\n[BASS]\nSTRETCH FALSE\n\"q\"\n");
    // The 0.1 s notes end long before the next 250 ms step, so every step is a separate onset.
    LoadSong("c", 3, 500);  // a step of 250 ms, longer than any note
    // Unmutes voice 2, which plays the bass line here.
    MusicBox.Muted[2] = 0;
    // 250 ms before the first step plus 64 steps of 250 ms is 16250 ms, so 16300 covers all four
    // bars of the chord line.
    const Stereo o = Play(16300);
    const std::vector<int> on = Onsets(o);
    ASSERT_GE(on.size(), 64u);
    // A chord letter moves its whole 16-step bar: t multiplies by 1.498 and v by 0.6675, so bar 1
    // should sound about 3303 Hz and bar 3 about 1472 Hz.
    const double expect[4] = {2205, 2205 * 1.498, 2205, 2205 * 0.6675};  // q, t a fifth up, q, v a fifth down
    for (int bar = 0; bar < 4; ++bar)
        for (int note : {1, 8, 14}) {
            // Onset bar * 16 + note is the note-th step of that bar; steps 1, 8 and 14 sample its
            // start, middle and end.
            const int at = on[size_t(bar * 16 + note)];
            // Rate / 20 is the first 50 ms of the 100 ms note, checked to within 1 %.
            EXPECT_NEAR(HzAt(o, at, Rate / 20), expect[bar], expect[bar] * 0.01) << "bar " << bar << " note " << note;
        }
}

TEST_F(MusicPlayer, AMutedVoiceEntersWithItsLeadIn) {
    AllInstruments();
    Song("l", "[CHORDS]\n\"qqqq\"\n[MELODY]\nSTRETCH FALSE\n\"q\"\n");
    for (int leadIn : {1, 2}) {
        SCOPED_TRACE(leadIn);
        LoadSong("l", 9, 250);
        // Voice 3, the melody, is muted now but due to play from the next verse; LeadIn brings it
        // in before the verse ends.
        MusicBox.Muted[3] = 1, MusicBox.NextMuted[3] = 0, MusicBox.LeadIn[3] = leadIn;
        rendered = 0;
        // 250 ms before the first step plus 64 steps of 125 ms: exactly to the end of the first
        // verse.
        const std::vector<int> on = Onsets(Play(250 + 64 * 125));  // the first verse
        // Lead-in 1 gives the last 16 steps and 2 the last 8; with 1 the first onset is at 251 +
        // 48 * 125 = 6251 ms.
        const int steps = leadIn == 1 ? 16 : 8;
        ASSERT_EQ(on.size(), size_t(steps));
        EXPECT_NEAR(Ms(on[0]), 251 + (64 - steps) * 125, 1.5);
    }
}

TEST_F(MusicPlayer, EmptySectionsAndPatternsAreSilence) {
    AllInstruments();
    // Each song leaves MusicPlaying at 1 yet makes no sound in 20 s; without a CHORDS section the
    // bass and melody patterns play nothing.
    const char* songs[] = {
        "",                                                                       // nothing at all
        "[DRUMS]\n\"\"\n[CHORDS]\n\"\"\n[BASS]\n\"\"\n[MELODY]\n\"\"\n[ACCOMPANY]\n\"\"\n",
        "[CHORDS]\n\"qqqq\"\n[BASS]\n\"\"\n[MELODY]\n\"\"\n",
        "[DRUMS]\n\"\"\n[BASS]\n\"q\"\n[MELODY]\n\"q\"\n",                   // no chords: no notes
    };
    for (const char* text : songs) {
        SCOPED_TRACE(text);
        Song("e", text);
        LoadSong("e", 1, 250);
        EXPECT_EQ(MusicBox.MusicPlaying, 1);
        EXPECT_EQ(SoundingFrames(Play(20000, 16)), 0);
    }
    // Drums alone still play with the other sections empty.
    Song("d", "[DRUMS]\nSTRETCH FALSE\n\"1\"\n[BASS]\n\"\"\n");
    LoadSong("d", 1, 250);
    // After the 250 ms wait, 2 s of 125 ms steps gives about 14 onsets (251 to 1876 ms).
    EXPECT_GT(Onsets(Play(2000)).size(), 10u);
}

TEST_F(MusicPlayer, LoadingAMissingSongKeepsTheOneThatPlays) {
    AllInstruments();
    Song("beat", BeatSong);
    LoadSong("beat", 5, 250);
    MusicBox.Muted[0] = 0;
    Play(1000);
    // A failed load leaves the playing song's tables and timing untouched.
    LoadSong("no such song", 5, 250);
    EXPECT_EQ(MusicBox.MusicPlaying, 1);
    EXPECT_EQ(MusicBox.PatternCount[SectionDrums], 1);
    EXPECT_EQ(MusicBox.PatternStore[SectionDrums * 1000 + 1], "1111111111111111");
    // rendered is not reset, so this output continues from where the first Play stopped and holds
    // exactly sixteen steps.
    EXPECT_EQ(Onsets(Play(2000)).size(), 16u) << "the beat goes on, a step every 125 ms";
}

TEST_F(MusicPlayer, EachVoiceKeepsOneChannelForAnHourOfMusic) {
    AllInstruments(0.3);  // notes longer than a step: each new one cuts the last
    Song("s",
         "[DRUMS]\nSTRETCH FALSE\n\"1234\"\n[CHORDS]\n\"qrtq\"\n[BASS]\nSTRETCH FALSE\n\"qt\"\n"
         "[MELODY]\nSTRETCH FALSE\n\"qwe\"\n[ACCOMPANY]\nSTRETCH FALSE\n\"qet\"\n");
    // AllocChannel takes a channel itself; comparing its result before and after counts the
    // channels handed out in between, probes included.
    const int before = plat::AllocChannel();
    LoadSong("s", 1, 250);
    for (int v = 0; v < 5; ++v) MusicBox.Muted[v] = 0;
    Play(2000);
    int voices[5];
    for (int v = 0; v < 5; ++v) {
        // ChannelTable slots 0 to 4 hold one channel per voice once each has played.
        voices[v] = Assets.ChannelTable[v];
        EXPECT_NE(voices[v], 0) << v;
    }
    // Ticks only, no rendering: the player runs an hour of clock, 36000 ticks of 100 ms, without
    // the mixer moving.
    for (int tick = 0; tick < 36000; ++tick) {  // an hour in ticks of 100 ms
        vm.clock.now += 100;
        MusicTick();
    }
    // A block of 64 steps of 125 ms lasts 8 s, and 3600 s / 8 s = 450.
    EXPECT_GT(MusicBox.MusicTotal, 400) << "an hour is 450 blocks at this tempo";
    for (int v = 0; v < 5; ++v) EXPECT_EQ(Assets.ChannelTable[v], voices[v]) << v;
    // No other slot, 5 to 259, took a channel.
    for (int slot = 5; slot < 260; ++slot) EXPECT_EQ(Assets.ChannelTable[slot], 0) << slot;
    // The five voices plus this second probe.
    EXPECT_LE(plat::AllocChannel(), before + 6) << "no channel allocated beyond the five voices";

    StopMusic();
    LoadSong("s", 1, 250);
    rendered = 0;
    Play(2000);
    // A third probe and no new voice channels: at most before + 7.
    EXPECT_LE(plat::AllocChannel(), before + 7) << "a new song uses the same voice channels";
}

TEST_F(MusicPlayer, AfterAStallThePlayerCarriesOnWithoutABurst) {
    AllInstruments();
    Song("beat", BeatSong);
    const struct { uint32_t start; int stall; } cases[] = {
        {1000, 5000},          // the pause menu
        {1000, 300},           // a slow frame of a few steps
        {0xFFFFFFFFu - 1500, 3000},  // the clock wraps during the stall
        {0xFFFFFFFFu - 700, 0},      // the clock wraps while playing
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.start << " " << k.stall);
        // Each case starts from its own clock value and reloads, so the wrap cases cross 2^32
        // during play or the stall.
        vm.clock.now = k.start;
        rendered = 0;
        LoadSong("beat", 5, 250);
        MusicBox.Muted[0] = 0;
        Play(1000, 16);
        vm.clock.now += uint32_t(k.stall);
        // Reset so the next Play starts its output at the post-stall time instead of rendering the
        // stalled span.
        rendered = 0;
        // Steps played as one running count: MusicTotal blocks of 64 plus the step within the
        // block.
        const int stepsBefore = MusicBox.MusicTotal * 64 + MusicBox.MusicStep;
        const std::vector<int> on = Onsets(Play(2000, 16));
        const int steps = MusicBox.MusicTotal * 64 + MusicBox.MusicStep - stepsBefore;
        // 2000 ms at 125 ms per step is 16 steps; 15 to 17 allows for the 16 ms ticks at either
        // end.
        EXPECT_GE(steps, 15);
        EXPECT_LE(steps, 17) << "the missed steps are not played in a rush";
        ASSERT_GE(on.size(), 14u);
        EXPECT_LE(on.size(), 17u) << "a step every 125 ms, never one per frame";
        // 17 ms of slack because a step can only sound on a 16 ms tick.
        for (size_t i = 1; i < on.size(); ++i) EXPECT_NEAR(Ms(on[i] - on[i - 1]), 125, 17) << i;
    }
}

// A tick that lands exactly a step late plays that one step, and the next
// one is a whole step later, not on the following millisecond.
TEST_F(MusicPlayer, ATickExactlyOneStepLatePlaysOneStep) {
    AllInstruments();
    Song("beat", BeatSong);
    LoadSong("beat", 5, 250);
    auto steps = [] { return MusicBox.MusicTotal * 64 + MusicBox.MusicStep; };
    const int before = steps();
    // Exactly one whole step after the due time.
    vm.clock.now = MusicBox.NextStepTime + uint32_t(MusicBox.StepLength);
    MusicTick();
    EXPECT_EQ(steps(), before + 1);
    // For the next StepLength ms no further step plays: the next one is due a full step after the
    // late tick.
    for (int ms = 1; ms <= MusicBox.StepLength; ++ms) {  // a step plays once its time has passed
        vm.clock.now += 1;
        MusicTick();
        ASSERT_EQ(steps(), before + 1) << ms << " ms after the late step";
    }
    // One millisecond past that due time the next step plays.
    vm.clock.now += 1;
    MusicTick();
    EXPECT_EQ(steps(), before + 2) << "one step later";
}

// The two drum kits draw their patterns apart: over a run of verses they
// play different patterns of the same section.
TEST_F(MusicPlayer, TheTwoDrumKitsPickTheirPatternsApart) {
    AllInstruments();
    std::string song = "[CHORDS]\n\"qqqq\"\n[DRUMS]\nSTRETCH FALSE\n";
    for (int k = 1; k <= 8; ++k) song += "\"" + std::to_string(k) + "\"\n";
    Song("kits", song);
    LoadSong("kits", 21, 250);
    int apart = 0;
    for (int verse = 0; verse < 24; ++verse) {
        // NextBlock moves on a whole block without touching the clock.
        NextBlock();  // a progression of one bar: every block is a new verse
        apart += MusicBox.CurrentPatterns[0] != MusicBox.CurrentPatterns[1];
    }
    // Kits that always drew together would give 0; independent picks among eight would differ in
    // about 21 of 24.
    EXPECT_GE(apart, 12) << "of 24 verses with eight patterns to choose from";
}

// SetMusicPan moves the side voices for the notes that follow.
TEST_F(MusicPlayer, SetMusicPanMovesTheDrumsOfTheNotesThatFollow) {
    AllInstruments();
    Song("beat", BeatSong);
    for (double spread : {0.3, 1.0, -1.0, 0.0}) {
        SCOPED_TRACE(spread);
        LoadSong("beat", 5, 250);
        // Only the first kit sounds: the second is muted now and for the next verse.
        MusicBox.Muted[0] = 0, MusicBox.Muted[1] = 1, MusicBox.NextMuted[1] = 1;
        SetMusicPan(spread);
        EXPECT_EQ(MusicBox.MusicPanSpread, spread);
        const Stereo o = Play(1000);
        float left = 0, right = 0;
        // The gains for this spread; the drum's 0.5 crest times each gain should be that channel's
        // peak.
        plat::PanGains(float(spread), left, right);
        EXPECT_NEAR(Peak(o, 0), 0.5 * left, 2e-3);
        EXPECT_NEAR(Peak(o, 1), 0.5 * right, 2e-3);
    }
}

TEST_F(MusicPlayer, ATempoBelowTwoIsClampedToAPlayableStep) {
    AllInstruments();
    Song("beat", BeatSong);
    // 1 and below, down to the lowest int, must still give a step of at least 1 ms.
    for (int tempo : {1, 0, -7, -2147483647 - 1}) {
        SCOPED_TRACE(tempo);
        LoadSong("beat", 5, tempo);
        MusicBox.Muted[0] = 0;
        EXPECT_GE(MusicBox.StepLength, 1);
        Play(300, 16);
        const int step = MusicBox.MusicStep;
        // 160 ms in 16 ms ticks is ten ticks; ten steps means each tick plays one step although
        // the step is shorter than a tick.
        Play(160, 16);
        EXPECT_EQ(MusicBox.MusicStep, (step + 10) % 64) << "one step per frame";
    }
}

TEST_F(MusicPlayer, VolumesOutsideTheRangeAreClampedBeforeTheyAreMultiplied) {
    AllInstruments();
    Song("beat", BeatSong);
    // Each setting is clamped to 0..100 before the product: 100000 and 100000 give full level
    // (0.5), the largest int with 50 gives half (0.25), 50 and 50 a quarter (0.125), and a
    // negative or zero master gives silence.
    const struct { int master, music; double peak; } cases[] = {
        {100, 100, 0.5}, {100000, 100000, 0.5}, {2147483647, 50, 0.25}, {50, 50, 0.125}, {-50, 100, 0}, {0, 100, 0},
    };
    // The equal-power gain on the left for pan +0.3: cos(1.3 * pi / 4), about 0.52.
    const double side = std::cos((0.3 + 1) * M_PI / 4);  // drums 1 sit at pan +0.3: the left side
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.master << " " << k.music);
        Config.Settings[Master] = k.master;
        Config.Settings[Music] = k.music;
        LoadSong("beat", 5, 250);
        MusicBox.Muted[0] = 0, MusicBox.Muted[1] = 1, MusicBox.NextMuted[1] = 1;
        const Stereo o = Play(1000);
        EXPECT_NEAR(Peak(o, 0), k.peak * side, 2e-3);
    }
    EXPECT_DOUBLE_EQ(VolumeShare(100000, 100000), 1.0);
    EXPECT_DOUBLE_EQ(VolumeShare(-3, 50), 0.0);
    // 80 % of 25 %.
    EXPECT_DOUBLE_EQ(VolumeShare(80, 25), 0.2);
}

TEST_F(MusicPlayer, ReloadingTheSamplesFreesTheOnesItReplaces) {
    AllInstruments();
    // bass3 is added while bass2 is absent, so one number is skipped.
    Instrument("bass3.wav", 441);
    LoadMusicSamples();
    // BassCount is 3 here and 1 once bass3 goes; slot 1 holds the first drum, 22 the absent bass2
    // and 23 bass3.
    EXPECT_EQ(MusicBox.BassCount, 3);
    EXPECT_EQ(MusicBox.MusicSamples[22], 0) << "bass2 is missing";
    const int kick = MusicBox.MusicSamples[1], bass3 = MusicBox.MusicSamples[23];
    ASSERT_NE(kick, 0);
    ASSERT_GT(plat::SoundFrames(kick), 0);

    std::filesystem::remove(dir.files + "275/music/bass3.wav");
    // Reloads after bass3's file has been deleted.
    LoadMusicSamples();
    EXPECT_EQ(MusicBox.BassCount, 1);
    EXPECT_EQ(MusicBox.MusicSamples[23], 0);
    EXPECT_NE(MusicBox.MusicSamples[1], 0);
    // Even the unchanged kick gets a new handle on reload.
    EXPECT_NE(MusicBox.MusicSamples[1], kick);
    // A freed sample reports zero frames.
    EXPECT_EQ(plat::SoundFrames(kick), 0) << "the old kick is freed";
    EXPECT_EQ(plat::SoundFrames(bass3), 0) << "a sample whose file went is freed too";
}

TEST_F(MusicPlayer, StopMusicSilencesTheVoicesAtOnce) {
    // Two-second notes are still sounding when the music stops.
    AllInstruments(2.0);
    Song("beat", BeatSong);
    LoadSong("beat", 5, 250);
    MusicBox.Muted[0] = 0;
    Play(600);
    StopMusic();
    EXPECT_EQ(MusicBox.MusicPlaying, 0);
    const Stereo o = Play(1000);
    // Fewer than 441 frames, 10 ms, of sound after the stop.
    EXPECT_LT(SoundingFrames(o), Rate / 100) << "only the short fade of the cut note";
}

// The shipped instruments: every file the player loads is there, short, below
// full scale, and the pitched ones sound C when played as recorded.
TEST(MusicInstruments, TheGamesInstrumentsAreCompleteAndTunedToC) {
    // Reads the instruments shipped in the source tree, not the test's temporary files.
    const std::string music = SourceFiles() + "275/music/";
    auto load = [&](const std::string& name, plat::SoundData& d) {
        std::string bytes;
        return plat::ReadFile(music + name, bytes) && plat::DecodeSound(bytes, d);
    };
    for (int kit = 1; kit <= 2; ++kit)
        for (int n = 1; n <= 8; ++n) {
            plat::SoundData d;
            const std::string name = "d" + std::to_string(kit) + "-" + std::to_string(n) + ".wav";
            ASSERT_TRUE(load(name, d)) << name;
            // Each drum lasts under 2 s.
            EXPECT_LT(d.Frames(), 2 * Rate) << name;
        }
    // C in three octaves: 65.406 Hz for bass, 261.626 for accompaniment, 523.251 for lead.
    const struct { const char* kind; double hz; } kinds[] = {{"bass", 65.406}, {"lead", 523.251}, {"accompany", 261.626}};
    for (const auto& k : kinds)
        for (int n = 1; n <= 2; ++n) {
            const std::string name = k.kind + std::to_string(n) + ".wav";
            SCOPED_TRACE(name);
            plat::SoundData d;
            ASSERT_TRUE(load(name, d));
            EXPECT_EQ(d.rate, Rate);
            // Pitched instruments last under 1 s and peak below 0.99.
            EXPECT_LT(d.Frames(), Rate);
            float peak = 0;
            for (float v : d.samples) peak = std::fmax(peak, std::fabs(v));
            EXPECT_LT(peak, 0.99f);
            // The period that best repeats the sound, searched an octave around C.
            const int from = Rate / 20, len = Rate / 10;
            const double period = Rate / k.hz;
            int best = 0;
            double bestScore = -1e30;
            // Lags run from period / 1.4 to period * 1.4: for the bass, period 674.2 frames, lags
            // 481 to 943.
            for (int lag = int(period / 1.4); lag <= int(period * 1.4); ++lag) {
                double score = 0;
                for (int i = from; i < from + len; ++i) score += double(d.samples[size_t(i)]) * d.samples[size_t(i + lag)];
                if (score > bestScore) bestScore = score, best = lag;
            }
            // 1 % plus one frame, because lags are whole frames and one frame is about 1.2 % of
            // the lead's 84.3-frame period.
            EXPECT_NEAR(best, period, period * 0.01 + 1);
        }
}
