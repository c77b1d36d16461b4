// The game loop, whole games on the virtual clock: the time-out after a
// full bar, the frozen bar while the last bubble animates, a played run
// that clears levels, the frame's drawing order, "Game Over" and the way
// out through name entry to the score record.
#include <gtest/gtest.h>

#include <cmath>

#include "core/display.h"
#include "core/program.h"
#include "program/startup.h"
#include "game/objects.h"
#include "game/play.h"
#include "scores/scores.h"
#include "tests/game_keys.h"
#include "tests/harness.h"
#include "tests/swinging_player.h"

namespace {

struct Rgb { int r, g, b; };

// A started program about to play a game on difficulty d.
struct GameTest : ::testing::Test {
    TempProgramDir dir;
    VirtualMachine vm;
    void Start(int d) {
        ASSERT_TRUE(StartUp());
        Program.Difficulty = d;
        Program.InGame = 1;
    }
    // The colour of the real pixel under virtual point (x, y).
    Rgb Pixel(double x, double y) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadPixels(px, w, h));
        const int rx = std::min(w - 1, int(x * w / Screen.VirtualWidth));
        const int ry = std::min(h - 1, int(y * h / Screen.VirtualHeight));
        const uint32_t p = px[size_t(ry) * size_t(w) + size_t(rx)];
        return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
    }
    // Counts the real pixels in a virtual rectangle whose colour passes a test.
    template <class Test>
    int CountPixels(Test test, double x0, double y0, double x1, double y1) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadPixels(px, w, h));
        int n = 0;
        for (int ry = int(y0 * h / Screen.VirtualHeight); ry < int(y1 * h / Screen.VirtualHeight); ++ry)
            for (int rx = int(x0 * w / Screen.VirtualWidth); rx < int(x1 * w / Screen.VirtualWidth); ++rx) {
                const uint32_t p = px[size_t(ry) * size_t(w) + size_t(rx)];
                n += test(Rgb{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}) ? 1 : 0;
            }
        return n;
    }
};

// The scripted swinging player, deciding once per frame.
struct Swinger {
    uint64_t lastFrame = ~uint64_t(0);
    SwingingPlayer player;
    void operator()(uint64_t frame, plat::InputState& in) {
        if (frame == lastFrame) return;
        lastFrame = frame;
        player.Decide(in);
    }
};

}  // namespace

TEST_F(GameTest, EasyGameWithoutPopsEndsAfterExactly3600Frames) {
    Start(0);
    BeginGame();
    EXPECT_EQ(Game.TimeLeft, 3600);
    const uint64_t first = plat::PresentCount();
    while (GameFrame() == 0) {
        const uint64_t n = plat::PresentCount() - first;
        if (n == 1800) {
            // Half a bar: 1800 / 3600 of 1276 pixels from x = 2.
            EXPECT_EQ(Game.TimeLeft, 1800);
            const Rgb in = Pixel(600, 955), out = Pixel(680, 955);
            EXPECT_EQ(in.g, 255);
            EXPECT_EQ(out.g, 0);
        }
    }
    EXPECT_EQ(plat::PresentCount() - first, 3600u);
    EXPECT_EQ(Game.GameEnd, 1);
    EXPECT_EQ(Game.TimeLeft, 0);
    EXPECT_EQ(Game.GameScore, 0);
    EXPECT_EQ(Game.Level, 1);
    const Rgb bar = Pixel(20, 955);
    EXPECT_EQ(bar.g, 0) << "the last frame shows an empty bar";
}

TEST_F(GameTest, BarStandsStillWhileTheLastBubbleAnimates) {
    Start(0);
    BeginGame();
    Game.BubbleList.resize(1);
    for (int i = 0; i < 10; ++i) GameFrame();
    EXPECT_EQ(Game.TimeLeft, 3590);
    ll& last = *Game.BubbleList.front();
    last.x = int(Game.Dangleton.x);
    last.y = int(Game.Dangleton.y);
    GameFrame();  // frame N: the pop; the bubble still counted as untouched
    EXPECT_EQ(Game.GameScore, 1);
    EXPECT_EQ(Game.TimeLeft, 3589);
    for (int n = 1; n <= 119; ++n) {
        GameFrame();
        ASSERT_EQ(Game.Level, 1) << "frame N+" << n;
        ASSERT_EQ(Game.TimeLeft, 3589) << "frame N+" << n;
    }
    EXPECT_TRUE(Game.BubbleList.empty());
    GameFrame();  // frame N+120: the next level, time bonus capped at a full bar
    EXPECT_EQ(Game.Level, 2);
    EXPECT_EQ(Game.BubbleList.size(), 5u);
    EXPECT_EQ(Game.TimeLeft, 3600);
    EXPECT_EQ(Game.Dangleton.x, 640);
}

TEST_F(GameTest, SwingingPlayerPopsBubblesAndClearsLevels) {
    Start(0);
    Swinger player;
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& in) { player(frame, in); };
    std::vector<int> sounds;
    PopSoundHook = [&](int effect) { sounds.push_back(effect); };
    BeginGame();
    int frames = 0;
    while (Game.Level < 3 && GameFrame() == 0) ++frames;
    PopSoundHook = nullptr;
    EXPECT_GE(Game.Level, 3) << "after " << frames << " frames, score " << Game.GameScore;
    EXPECT_GE(Game.GameScore, 10);
    ASSERT_GE(sounds.size(), 10u);
    for (int effect : sounds) {
        EXPECT_GE(effect, 2);
        EXPECT_LE(effect, 6);
    }
    EXPECT_GT(Game.TimeLeft, 0);
}

TEST_F(GameTest, FrameDrawsTrailFadeAnchorsCharacterBarAndScore) {
    Start(0);
    BeginGame();
    for (int i = 0; i < 60; ++i) GameFrame();
    // An anchor far from every bubble and from the score.
    const ck* anchor = nullptr;
    double best = 0;
    for (const auto& a : Game.AnchorList) {
        double nearest = 1e9;
        for (const auto& b : Game.BubbleList) nearest = std::min(nearest, std::hypot(b->x - a->x * 16.0, b->y - a->y * 16.0));
        if (a->y > 6 && nearest > best) best = nearest, anchor = a.get();
    }
    ASSERT_NE(anchor, nullptr);
    const Rgb blue = Pixel(anchor->x * 16, anchor->y * 16);
    EXPECT_EQ(blue.r, 100);
    EXPECT_EQ(blue.g, 100);
    EXPECT_EQ(blue.b, 140);
    const Rgb edge = Pixel(anchor->x * 16 - 7, anchor->y * 16);
    EXPECT_LE(edge.r + edge.g + edge.b, 10) << "black rim";
    const Rgb hero = Pixel(Game.Dangleton.x, Game.Dangleton.y);
    EXPECT_EQ(hero.r, 255);
    EXPECT_EQ(hero.g, 0);
    EXPECT_EQ(hero.b, 0);
    const Rgb bar = Pixel(640, 955);
    EXPECT_EQ(bar.r, 0);
    EXPECT_EQ(bar.g, 255);
    EXPECT_EQ(bar.b, 0);
    const Rgb strip = Pixel(0.5, 955);
    EXPECT_LE(strip.r + strip.g + strip.b, 10);
    // Empty play area, away from every object: faded to the pale blue-grey.
    bool found = false;
    for (int y = 200; y < 700 && !found; y += 10)
        for (int x = 100; x < 1180 && !found; x += 10) {
            bool clear = true;
            for (const auto& a : Game.AnchorList)
                clear = clear && (std::fabs(a->x * 16.0 - x) > 24 || std::fabs(a->y * 16.0 - y) > 24);
            for (const auto& b : Game.BubbleList) clear = clear && std::hypot(b->x - x, b->y - y) > 120;
            if (!clear) continue;
            found = true;
            const Rgb back = Pixel(x, y);
            EXPECT_NEAR(back.r, 220, 3) << x << "," << y;
            EXPECT_NEAR(back.g, 230, 3) << x << "," << y;
            EXPECT_NEAR(back.b, 240, 3) << x << "," << y;
        }
    EXPECT_TRUE(found);
    // The score in dark green near the top centre.
    const auto scoreInk = [](Rgb c) { return c.r == 0 && c.g == 80 && c.b == 0; };
    EXPECT_GT(CountPixels(scoreInk, 600, 0, 680, 45), 0);
}

TEST_F(GameTest, GameOverIsYellowWithADarkEdgeAndAWhiteOutline) {
    Start(2);
    BeginGame();
    Game.TimeLeft = 1;
    EXPECT_EQ(GameFrame(), 1);
    const uint64_t before = plat::PresentCount();
    ShowGameOver();
    EXPECT_EQ(plat::PresentCount() - before, 2u);
    const auto yellow = [](Rgb c) { return c.r == 255 && c.g == 255 && c.b == 0; };
    const auto dark = [](Rgb c) { return c.r <= 12 && c.g <= 12 && c.b <= 12; };
    const auto white = [](Rgb c) { return c.r >= 248 && c.g >= 248 && c.b >= 248; };
    EXPECT_GT(CountPixels(yellow, 340, 380, 940, 580), 500);
    EXPECT_GT(CountPixels(dark, 340, 380, 940, 580), 100);
    EXPECT_GT(CountPixels(white, 340, 380, 940, 580), 50);
    EXPECT_EQ(CountPixels(yellow, 0, 0, 300, 960), 0) << "drawn centred";
    EXPECT_EQ(CountPixels(yellow, 980, 0, 1280, 960), 0) << "drawn centred";
}

TEST_F(GameTest, PlayGameEndsThroughNameEntryWithAScoreRecord) {
    Start(2);
    // The bar is cut short after 20 frames; the clock is noted when the game
    // has ended and when name entry first polls.
    uint32_t ended = 0, naming = 0;
    uint64_t first = plat::PresentCount();
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& in) {
        if (Program.InGame == 1 && Game.GameEnd == 0 && frame == first + 20) Game.TimeLeft = 3;
        if (Game.GameEnd != 0 && ended == 0) ended = vm.clock.now;
        if (Program.InGame == 0 && naming == 0) naming = vm.clock.now;
        AnswerNameEntry(frame, in);
    };
    const size_t records = ScoreBook.ScoreList.size();
    PlayGame();
    EXPECT_EQ(Program.InGame, 0);
    EXPECT_EQ(Game.GameEnd, 1);
    EXPECT_GE(naming - ended, 1500u) << "the end screen stays up 1.5 s";
    EXPECT_LT(naming - ended, 1600u);
    ASSERT_EQ(ScoreBook.ScoreList.size(), records + 1);
    const Scores& s = *ScoreBook.ScoreList.front();
    EXPECT_EQ(s.Score, 0);
    EXPECT_EQ(s.GameMode, 2);
    EXPECT_EQ(s.Quit, 0);
    EXPECT_EQ(s.Badges, 0);
}

TEST_F(GameTest, QuitFromThePauseMenuShowsGameOverOverTheGameAndRecordsAQuit) {
    Start(1);
    // Escape at frame 30 of the game; in the menu: let go, Down to "Quit", then Z.
    uint64_t gameStart = 0;
    PauseMenuQuit quit;
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& in) {
        if (Program.InGame == 1 && frame == gameStart + 30 && quit.menuStart == 0) in.Press(KeyEscape);
        quit(frame, in);
        AnswerNameEntry(frame, in);
    };
    BeginGame();
    gameStart = plat::PresentCount();
    while (GameFrame() == 0) ASSERT_LT(plat::PresentCount() - gameStart, 200u);
    EXPECT_EQ(Game.GameEnd, 99);
    EXPECT_GT(Game.TimeLeft, 2900);
    ShowGameOver();
    // The game, not the menu's drifting titles, is behind the text.
    const auto pale = [](Rgb c) { return std::abs(c.r - 220) + std::abs(c.g - 230) + std::abs(c.b - 240) <= 6; };
    EXPECT_GT(CountPixels(pale, 0, 0, 1280, 960), 800 * 600 * 3 / 4);
    const auto yellow = [](Rgb c) { return c.r == 255 && c.g == 255 && c.b == 0; };
    EXPECT_GT(CountPixels(yellow, 340, 380, 940, 580), 500);
    const size_t records = ScoreBook.ScoreList.size();
    FinishGame();
    EXPECT_EQ(Program.InGame, 0);
    ASSERT_EQ(ScoreBook.ScoreList.size(), records + 1);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Quit, 1);
    EXPECT_EQ(ScoreBook.ScoreList.front()->GameMode, 1);
}
