// Replays: the file form and its refusals; a few hundred random games (every
// difficulty, random rope inputs, "Apply" of other virtual sizes, the
// program-wide generator stirred by menus) re-simulate from their replay to
// exactly their score, level and frames; changed inputs or claims are
// refused; whole games through the real frame loop with the pause menu,
// the settings panel, focus loss and the slow-system mode; every recorded
// game leaves its replay beside the score file, pruned with its record.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "core/display.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/rerun.h"
#include "input/controls.h"
#include "present/frame.h"
#include "program/apply_graphics.h"
#include "program/startup.h"
#include "scores/record.h"
#include "scores/replay.h"
#include "scores/score_file.h"
#include "scores/table.h"
#include "tests/game_keys.h"
#include "tests/harness.h"
#include "tests/swinging_player.h"

namespace {

Replay Sample() {
    Replay r;
    r.difficulty = 1;
    r.width = 1280;
    r.height = 960;
    for (int i = 0; i < 500; ++i) r.AddFrame((i / 7) % 4);
    r.sizes.push_back({100, 1600, 900});
    r.score = 12;
    r.level = 3;
    r.quit = 1;
    r.timestamp = 63835000000;
    r.name = "Dangle";
    return r;
}

// The bytes with a fresh checksum at their end (a forger's edit).
std::string Rechecksummed(std::string bytes) {
    bytes.resize(bytes.size() - 4);
    const uint32_t crc = ReplayChecksum(bytes, bytes.size());
    for (int i = 0; i < 4; ++i) bytes += char((crc >> (8 * i)) & 255);
    return bytes;
}

// The replay with frame f's controls changed to c.
Replay WithFrame(const Replay& r, uint32_t f, int c) {
    Replay out = r;
    out.runs.clear();
    out.frames = 0;
    uint32_t at = 0;
    for (const ControlRun& run : r.runs)
        for (uint32_t i = 0; i < run.frames; ++i, ++at) out.AddFrame(at == f ? c : run.controls);
    return out;
}

int ControlsAt(const Replay& r, uint32_t f) {
    for (const ControlRun& run : r.runs) {
        if (f < run.frames) return run.controls;
        f -= run.frames;
    }
    return -1;
}

}  // namespace

TEST(ReplayFile, WritesAndReadsBackEveryField) {
    const Replay r = Sample();
    Replay back;
    std::string why;
    ASSERT_TRUE(DecodeReplay(EncodeReplay(r), back, why)) << why;
    EXPECT_EQ(EncodeReplay(back), EncodeReplay(r));
    EXPECT_EQ(back.frames, 500u);
    EXPECT_EQ(back.runs.size(), r.runs.size());
    ASSERT_EQ(back.sizes.size(), 1u);
    EXPECT_EQ(back.sizes[0].width, 1600);
    EXPECT_EQ(back.name, "Dangle");
    EXPECT_EQ(back.score, 12);
    EXPECT_EQ(back.level, 3);
    EXPECT_EQ(back.timestamp, 63835000000);
}

TEST(ReplayFile, RefusesDamagedCutForeignAndForgedFilesWithAReason) {
    const std::string good = EncodeReplay(Sample());
    Replay r;
    std::string why;
    // Every cut and every flipped byte is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(DecodeReplay(good.substr(0, n), r, why)) << "cut to " << n;
        EXPECT_FALSE(why.empty());
        std::string flipped = good;
        flipped[n] = char(flipped[n] ^ 0x10);
        EXPECT_FALSE(DecodeReplay(flipped, r, why)) << "byte " << n;
    }
    struct Case { std::string bytes, reason; };
    std::string version = good, week = good, extra = good + "x", frames = good, level = good;
    version[8] = 2;
    week[10] = 1;
    frames[18] = char(frames[18] + 1);  // the runs no longer add up
    level[30] = 0;                      // level 0
    const Case cases[] = {
        {"PNG\r\n\x1a\n and more bytes here", "not a replay file"},
        {Rechecksummed(version), "version 2"},
        {Rechecksummed(week), "another game"},
        {Rechecksummed(extra + "    "), "damaged"},
        {Rechecksummed(frames), "frames"},
        {Rechecksummed(level), "out of range"},
        {std::string("MRDREPLY") + std::string(MaxReplayBytes, '\0'), "too large"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodeReplay(c.bytes, r, why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(ReplayFile, ThreeMinutesOfBusyHandsTakeAFewKilobytes) {
    // A rope let go or fired every 6 frames on average for 3 minutes.
    std::mt19937 rng(7);
    Replay r = Sample();
    r.runs.clear();
    r.frames = 0;
    int c = 0;
    while (r.frames < 3 * 60 * 60) {
        const int len = 1 + int(rng() % 11);
        for (int i = 0; i < len; ++i) r.AddFrame(c);
        c = int(rng() % 4);
    }
    EXPECT_LT(EncodeReplay(r).size(), 3u * 4096u);
}

namespace {

struct SimGames : ::testing::Test {
    VirtualMachine vm;
    void SetUp() override {
        Config = {};
        Joypads = {};
        plat::FlushInput();
    }
};

const int Sizes[3][2] = {{1280, 960}, {1600, 900}, {1440, 900}};

}  // namespace

TEST_F(SimGames, RandomGamesReplayToTheirScoreLevelAndFrames) {
    std::mt19937 rng(2026);
    int popped = 0, timedOut = 0, resized = 0, changedRefused = 0;
    const int games = 300;
    for (int g = 0; g < games; ++g) {
        const int* size = Sizes[rng() % 3];
        Screen.VirtualWidth = size[0];
        Screen.VirtualHeight = size[1];
        Program.Difficulty = int(rng() % 3);
        BeginGame();
        plat::FlushInput();
        SwingingPlayer player;
        const bool toTheEnd = g % 15 == 0;
        const uint32_t quitAt = 1 + rng() % 400;
        const unsigned wild = 2 + rng() % 20;  // how often the hands do something random
        while (Game.GameEnd == 0 && (toTheEnd || Game.GameReplay.frames < quitAt)) {
            player.Decide(plat::Input());
            if (rng() % wild == 0) {
                const int key = rng() % 2 ? KeyArrowLeft : KeyArrowRight;
                if (rng() % 2) plat::Input().Press(key);
                else plat::Input().Release(key);
            }
            // Menus and effects draw from the program-wide generator meanwhile.
            if (rng() % 50 == 0) SeedRnd(int64_t(rng()));
            if (rng() % 3 == 0) Rand(0, 100);
            // "Apply" of another resolution between two frames.
            if (rng() % 700 == 0) {
                const int* s = Sizes[rng() % 3];
                resized += Screen.VirtualWidth != s[0];
                Screen.VirtualWidth = s[0];
                Screen.VirtualHeight = s[1];
            }
            GameTick(false);
        }
        Replay r = Game.GameReplay;
        r.quit = Game.GameEnd == 1 ? 0 : 1;
        timedOut += Game.GameEnd == 1;
        popped += r.score > 0;
        Replay back;
        std::string why;
        ASSERT_TRUE(DecodeReplay(EncodeReplay(r), back, why)) << why;
        const RerunResult got = RerunReplay(back);
        ASSERT_TRUE(got.matches) << "game " << g << ": " << got.why;
        EXPECT_EQ(got.score, r.score);
        EXPECT_EQ(got.level, r.level);
        EXPECT_EQ(got.frames, r.frames);

        // A claimed score one higher is refused.
        Replay claim = back;
        ++claim.score;
        EXPECT_FALSE(RerunReplay(claim).matches) << "game " << g;
        // One input frame changed (every other game): refused whenever the
        // game it gives differs.
        for (int tries = 0; tries < (g % 2 ? 0 : 10); ++tries) {
            const uint32_t f = uint32_t(rng() % r.frames);
            const Replay changed = WithFrame(back, f, ControlsAt(back, f) ^ (1 + int(rng() % 3)));
            Replay honest = changed;
            const RerunResult differently = RerunReplay(changed);
            honest.score = differently.score;
            honest.level = differently.level;
            if (differently.score == r.score && differently.level == r.level && differently.frames == r.frames) continue;
            EXPECT_FALSE(differently.matches) << "game " << g << " frame " << f;
            ++changedRefused;
            break;
        }
    }
    // The games were games: bubbles popped, bars ran out, sizes changed.
    EXPECT_GT(popped, games / 2);
    EXPECT_GE(timedOut, games / 15);
    EXPECT_GT(resized, 5);
    EXPECT_GT(changedRefused, games / 4);
}

TEST_F(SimGames, ReplayLeavesTheDifficultyAndVirtualSizeAsItFoundThem) {
    Replay r = Sample();
    r.quit = 1;
    Screen.VirtualWidth = 1440;
    Screen.VirtualHeight = 900;
    Program.Difficulty = 2;
    RerunReplay(r);
    EXPECT_EQ(Screen.VirtualWidth, 1440);
    EXPECT_EQ(Screen.VirtualHeight, 900);
    EXPECT_EQ(Program.Difficulty, 2);
}

namespace {

// The real program, games through the real frame loop.
struct LoopGames : ::testing::Test {
    TempProgramDir dir;
    VirtualMachine vm;
    std::vector<plat::DisplayMode> modes{{800, 600, 32, 60}, {1280, 960, 32, 60}, {1600, 900, 32, 60}};
    void SetUp() override {
        plat::SetFakeModes(&modes);
        ASSERT_TRUE(StartUp());
        plat::FlushInput();
    }
    void TearDown() override {
        vm.input.onPoll = nullptr;
        plat::SetFakeModes(nullptr);
        plat::Shutdown();
    }
};

}  // namespace

// Twelve games in three parts of four (each part its own test, so that no
// one test runs for minutes on a slow machine).
struct InterruptedGames : LoopGames, ::testing::WithParamInterface<int> {};

TEST_P(InterruptedGames, ReplayExactly) {
    const int part = GetParam();
    std::mt19937 rng(99 + unsigned(part));
    for (int g = 4 * part; g < 4 * part + 4; ++g) {
        Program.Difficulty = g % 3;
        Program.InGame = 1;
        SwingingPlayer player;
        // Interruptions, by presented frame: the pause menu (open for a
        // while, then continued), the settings panel, focus lost.
        uint64_t menuOpened = 0, menuFor = 0, lastGameFrame = ~uint64_t(0);
        bool continued = false;
        vm.input.onPoll = [&](uint64_t frame, plat::InputState& in) {
            if (Program.InGame == 2) {
                if (menuOpened == 0) {
                    menuOpened = frame;
                    menuFor = 2 + rng() % 40;
                    in.Release(KeyEscape);
                }
                // The menu waits for Escape to be let go before it returns.
                if (continued) in.Release(KeyEscape);
                else if (frame == menuOpened + menuFor) {
                    in.Press(KeyEscape);
                    continued = true;
                }
                return;
            }
            if (menuOpened) {
                in.Release(KeyEscape);
                menuOpened = 0;
                continued = false;
            }
            if (Program.InGame != 1 || frame == lastGameFrame) return;
            lastGameFrame = frame;
            player.Decide(in);
            const unsigned dice = rng() % 400;
            if (dice == 0) in.Press(KeyEscape);
            else if (dice == 1) in.focusLost = true;
            else if (dice == 2) in.Press(KeyTab);
            else if (dice == 3) in.Release(KeyTab);
        };
        BeginGame();
        const uint32_t quitAfter = 150 + rng() % 500;
        while (Game.GameEnd == 0 && Game.GameReplay.frames < quitAfter) {
            GameFrame();
            const unsigned dice = rng() % 300;
            if (dice == 0) Config.Settings[ESS] = 1 - Config.Settings[ESS];
            if (dice == 1) {
                // "Apply" of another resolution, as the panel's button does.
                const bool wide = Screen.ScreenWidth != 1600;
                Config.Settings[Width] = wide ? 1600 : 1280;
                Config.Settings[Height] = wide ? 900 : 960;
                Screen.ScreenWidth = Config.Settings[Width];
                Screen.ScreenHeight = Config.Settings[Height];
                ApplyGraphics();
            }
        }
        Replay r = Game.GameReplay;
        r.quit = Game.GameEnd == 1 ? 0 : 1;
        const RerunResult got = RerunReplay(r);
        EXPECT_TRUE(got.matches) << "game " << g << ": " << got.why;
        Frame.SettingsOpen = 0;
        Config.Settings[ESS] = 0;
        Program.InGame = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, InterruptedGames, ::testing::Values(0, 1, 2));

TEST_F(LoopGames, EveryRecordKeepsItsReplayBesideTheScoreFileUntilItGoes) {
    Program.Difficulty = 1;
    Program.InGame = 1;
    // The swinging player for 400 frames, then Escape; in the pause menu:
    // let go, Down to "Quit", then Z.
    const uint64_t first = plat::PresentCount();
    PauseMenuQuit quit;
    SwingingPlayer player;
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& in) {
        if (Program.InGame == 1 && Game.GameEnd == 0 && quit.menuStart == 0) {
            player.Decide(in);
            if (frame >= first + 400) in.Press(KeyEscape);
        }
        quit(frame, in);
        AnswerNameEntry(frame, in);
    };
    PlayGame();
    ASSERT_FALSE(ScoreBook.ScoreList.empty());
    const Scores record = *ScoreBook.ScoreList.front();
    if (!dir.Exists("275/" + ReplayFileName(record))) {
        for (const std::string& name : plat::ListFolder(dir.files + "275/")) ADD_FAILURE() << "in 275/: " << name;
        for (const std::string& line : LogLines(dir)) ADD_FAILURE() << "log: " << line;
        FAIL() << "no " << ReplayFileName(record) << " in " << plat::CurrentDir();
    }
    Replay r;
    std::string why;
    ASSERT_TRUE(LoadReplay(record, r, why)) << why;
    EXPECT_EQ(r.score, record.Score);
    EXPECT_EQ(r.name, record.Name);
    EXPECT_EQ(r.difficulty, 1);
    EXPECT_EQ(r.quit, 1);
    const RerunResult got = RerunReplay(r);
    EXPECT_TRUE(got.matches) << got.why;
    EXPECT_EQ(got.score, record.Score);

    // The record leaves the table: its replay goes with the next save.
    ScoreBook.ScoreList.clear();
    ASSERT_TRUE(SaveScores());
    EXPECT_FALSE(dir.Exists("275/" + ReplayFileName(record)));
}

namespace {

// Runs the verifier on bytes written to a file; its exit status.
int Verify(const std::string& bytes, const std::string& options = "") {
    char path[] = "/tmp/mrd-replay-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    close(fd);
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string command = std::string(MRD_REPLAY_TOOL) + " verify " + path + " " + options + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::remove(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(SimGames, VerifierAnswersMatchMismatchAndUnreadable) {
    Screen.VirtualWidth = 1600;
    Screen.VirtualHeight = 900;
    Program.Difficulty = 2;
    BeginGame();
    SwingingPlayer player;
    while (Game.GameEnd == 0) {
        player.Decide(plat::Input());
        GameTick(false);
    }
    Replay r = Game.GameReplay;
    ASSERT_GT(r.score, 0);
    const std::string good = EncodeReplay(r);
    Replay more = r;
    more.score += 5;
    Replay longer = r;  // claims a frame after the time ran out
    longer.AddFrame(0);
    std::string damaged = good;
    damaged[40] = char(damaged[40] ^ 1);
    struct Case { std::string bytes, options; int status; };
    const Case cases[] = {
        {good, "", 0},
        {EncodeReplay(more), "", 1},
        {EncodeReplay(longer), "", 1},
        {good, "--max-frames 100", 1},
        {damaged, "", 2},
        {good.substr(0, good.size() / 2), "", 2},
        {"", "", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Verify(c.bytes, c.options), c.status) << c.options << " " << c.bytes.size();
}
