// The game's own random stream: the layouts of the first levels of every
// difficulty and whole scripted games come out as they always have, and
// nothing outside the game (menus, the music, the program's generator)
// changes what a game does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/display.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "input/controls.h"
#include "tests/harness.h"
#include "tests/swinging_player.h"

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 255;
            h *= 1099511628211ull;
        }
    }
    void Add(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Add(bits);
    }
};

// Anchors and bubbles of levels 1 to 3 on difficulty d, w x h.
uint64_t LayoutDigest(int w, int h, int d) {
    Screen.VirtualWidth = w;
    Screen.VirtualHeight = h;
    Program.Difficulty = d;
    Digest g;
    for (int level = 1; level <= 3; ++level) {
        SetUpLevel(level);
        for (const auto& a : Game.AnchorList) g.Add(uint64_t(a->x * 1000 + a->y));
        for (const auto& b : Game.BubbleList) g.Add(uint64_t(b->x) << 32 | uint64_t(b->y) << 8 | uint64_t(b->r + b->g * 3 + b->b * 9));
    }
    return g.h;
}

// A game of the scripted swinging player, simulated without drawing for
// `frames` frames (or to its end): score, level, frames, where he stands.
uint64_t PlayedDigest(int d, int frames, int& score, int& level) {
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    Program.Difficulty = d;
    Game = {};
    BeginGame();
    SwingingPlayer player;
    int f = 0;
    while (f < frames && Game.GameEnd == 0) {
        player.Decide(plat::Input());
        GameTick(false);
        ++f;
    }
    score = Game.GameScore;
    level = Game.Level;
    Digest g;
    g.Add(uint64_t(Game.GameScore));
    g.Add(uint64_t(Game.Level));
    g.Add(uint64_t(f));
    g.Add(Game.Dangleton.x);
    g.Add(Game.Dangleton.y);
    return g.h;
}

struct StreamTest : ::testing::Test {
    VirtualMachine vm;
    void SetUp() override {
        Config = {};
        Joypads = {};
        plat::FlushInput();
    }
};

}  // namespace

TEST_F(StreamTest, FirstLevelsOfEveryDifficultyAreUnchanged) {
    struct Case { int w, h, d; uint64_t digest; };
    const Case cases[] = {
        {1280, 960, 0, 3347770950585836929ull},  {1280, 960, 1, 10319362333737675041ull},
        {1280, 960, 2, 5875108736179243167ull},  {1600, 900, 0, 1084492790385812601ull},
        {1600, 900, 1, 10709867172032238831ull}, {1600, 900, 2, 4668809273810324454ull},
    };
    for (const Case& c : cases) EXPECT_EQ(LayoutDigest(c.w, c.h, c.d), c.digest) << c.w << "x" << c.h << " d" << c.d;
}

TEST_F(StreamTest, ScriptedGamesPlayAsBefore) {
    struct Case { int d; uint64_t digest; };
    const Case cases[] = {{0, 15994627208002091975ull}, {1, 17741915892638693186ull}, {2, 14381436389183329978ull}};
    for (const Case& c : cases) {
        int score = 0, level = 0;
        EXPECT_EQ(PlayedDigest(c.d, 6000, score, level), c.digest) << "d" << c.d << " score " << score << " level " << level;
    }
}
