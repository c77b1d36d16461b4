// The front end: start inputs and their latches, the difficulty by keys,
// the tab keys' latch, Escape after a game, the settings panel blocking a
// start, and the blinking settings hint.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/program.h"
#include "core/settings.h"
#include "online/online.h"
#include "program/startup.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "present/frame.h"
#include "scores/table.h"
#include "tests/front_end_fixture.h"
#include "tests/harness.h"

namespace {

// Counts the games started, as RunGame is replaced by the two functions below.
int Games = 0;
void CountGame() { ++Games; }
// Returns with Escape still down, as if Escape had ended the game.
void GameEndedWithEscapeHeld() {
    ++Games;
    plat::Input().Press(KeyEscape);
}

class FrontEndLoop : public FrontEndTest {
protected:
    void SetUp() override {
        StartFrontEnd();
        Games = 0;
        RunGame = CountGame;
    }
    static void Down(int key) { plat::Input().Press(key); }
    static void Up(int key) { plat::Input().Release(key); }
};

}  // namespace

// A start input seen down in one frame starts the game in the next; every
// test below keeps to the few frames that show a rule, as each frame is drawn.
TEST_F(FrontEndLoop, StartInputsStartOneGameAndUpDownOnlyChangeTheDifficulty) {
    // bindSlot is a Config.Bindings slot given the key for the case (-1: none). Difficulty 2 for
    // "up on Easy" shows up wrapping from 0. Bound up and down keys for player 2 only change the
    // difficulty, while those for players 3 and 4 start a game.
    const struct {
        const char* what;
        int key, bindSlot, games, difficulty;
    } cases[] = {
        {"Z", 90, -1, 1, 0},
        {"Enter", 13, -1, 1, 0},
        {"V (button 4)", 86, -1, 1, 0},
        {"up on Easy", 38, -1, 0, 2},
        {"down", 40, -1, 0, 1},
        {"player 2 up", 73, 20, 0, 2},
        {"player 3 up", 87, 40, 1, 0},
        {"player 4 down", 83, 68, 1, 0},
    };
    for (const auto& c : cases) {
        Front = {};
        Online.FieldFocus = 0;
        Program.Difficulty = 0;
        Games = 0;
        if (c.bindSlot >= 0) Config.Bindings[c.bindSlot] = c.key;
        Down(c.key);
        // Four held frames then a release still give one game, so a held start does not repeat.
        Frames(4);
        Up(c.key);
        Frames(1);
        EXPECT_EQ(Games, c.games) << c.what;
        EXPECT_EQ(Program.Difficulty, c.difficulty) << c.what;
        if (c.bindSlot >= 0) Config.Bindings[c.bindSlot] = 0;
    }
}

TEST_F(FrontEndLoop, DifficultyStepsOncePerPressAndWraps) {
    Program.Difficulty = 2;
    const struct {
        int key, frames, difficulty;
    } steps[] = {{40, 3, 0}, {38, 1, 2}, {38, 3, 1}, {40, 1, 2}};
    for (const auto& s : steps) {
        Down(s.key);
        Frames(s.frames);
        Up(s.key);
        Frames(1);
        EXPECT_EQ(Program.Difficulty, s.difficulty) << s.key;
    }
    EXPECT_EQ(Games, 0);
}

TEST_F(FrontEndLoop, HeldStartNeedsAReleaseBeforeTheNextGame) {
    Down(90);
    Frames(2);
    EXPECT_EQ(Games, 1) << "started on the frame after the first frame it was seen";
    Frames(4);
    EXPECT_EQ(Games, 1) << "Z still held after the game";
    Up(90);
    Frames(1);
    Down(90);
    Frames(2);
    EXPECT_EQ(Games, 2);
}

TEST_F(FrontEndLoop, TabKeysTakeTheFirstAndWaitForAllToBeReleased) {
    Down('3');
    Frames(1);
    // The '3' key selects tab index 2, as F3 (114) does below.
    EXPECT_EQ(Front.CurrentTab, 2);
    Up('3');
    Frames(1);
    Down('1');
    Down('3');
    Frames(1);
    EXPECT_EQ(Front.CurrentTab, 0) << "\"1\" comes first";
    Up('1');
    Frames(2);
    // With '3' still down after '1' is let go, no switch happens: the latch waits until every tab
    // key is up.
    EXPECT_EQ(Front.CurrentTab, 0) << "\"3\" was held through the latch";
    Up('3');
    Down('2');
    Frames(2);
    EXPECT_EQ(Front.CurrentTab, 0) << "the online tab is switched off";
    Up('2');
    Frames(1);
    Down(114);  // F3
    Frames(1);
    EXPECT_EQ(Front.CurrentTab, 2);
}

TEST_F(FrontEndLoop, EscapeThatEndedTheGameDoesNotQuit) {
    RunGame = GameEndedWithEscapeHeld;
    TableView.SelectedEntry = 1003;
    TableView.GraphScroll = 64;
    Front.SlideStep = 32;
    Down(90);
    Frames(2);
    ASSERT_EQ(Games, 1);
    Up(90);
    // Returning from a game resets the table selection, graph scroll and slide, and the slide then
    // moves one step per frame.
    EXPECT_EQ(TableView.SelectedEntry, 0);
    EXPECT_EQ(TableView.GraphScroll, 0);
    EXPECT_EQ(Front.SlideStep, 0) << "the intro slides in again";
    Frames(3);
    EXPECT_EQ(Front.SlideStep, 3);
    EXPECT_EQ(Front.FrontEndQuit, 0);
    // 27 is Escape: held from the game it does not quit, and only a fresh press after its release
    // sets FrontEndQuit.
    Up(27);
    Frames(1);
    EXPECT_EQ(Front.FrontEndQuit, 0);
    Down(27);
    Frames(1);
    EXPECT_EQ(Front.FrontEndQuit, 1);
}

TEST_F(FrontEndLoop, NoStartWhileTheSettingsPanelIsOpen) {
    plat::Input().Press(KeyTab);  // Tab opens the panel
    Frames(1);
    ASSERT_EQ(Frame.SettingsOpen, 1);
    Down(90);
    Frames(3);
    EXPECT_EQ(Games, 0);
    plat::Input().Release(KeyTab);
    plat::Input().Press(KeyTab);  // and closes it: from -172 it is past -250 after three frames
    Frames(3);
    EXPECT_EQ(Games, 0) << "still hanging over the title while it slides away";
    // The fourth frame after the second Tab is the first in which the held Z starts a game.
    Frames(1);
    EXPECT_EQ(Games, 1) << "the held start counts once the panel is (nearly) away";
}

// Yellow pixels of the hint's corner of the screen.
static int YellowPixels() {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!plat::ReadPixels(px, w, h)) return -1;
    int n = 0;
    // Scans the top-left 300 by 30 virtual units, scaled to pixels.
    const int xs = 300 * w / Screen.VirtualWidth, ys = 30 * h / Screen.VirtualHeight;
    for (int y = 0; y < ys; ++y)
        for (int x = 0; x < xs; ++x) {
            const uint32_t p = px[size_t(y * w + x)];
            // Yellow here: red and green above 200, blue below 80.
            if ((p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) < 80) ++n;
        }
    return n;
}

TEST_F(FrontEndLoop, SettingsHintBlinksAtTheDefaultWidthOnly) {
    const struct {
        int width;
        uint32_t phase;
        bool yellow;
    } cases[] = {{800, 100, true}, {800, 500, false}, {1024, 100, false}, {1024, 500, false}};
    for (const auto& c : cases) {
        Config.Settings[Width] = c.width;
        // Moves the clock at least one whole 800-unit period ahead, onto the case's phase. For
        // example, 1000 becomes 3 × 800 + 100 = 2500. At width 800, phase 100 shows the hint and
        // 500 hides it; at 1024 it never shows.
        vm.clock.now = (vm.clock.now / 800 + 2) * 800 + c.phase;
        FrontEndFrame();
        EXPECT_EQ(YellowPixels() > 20, c.yellow) << c.width << " at " << c.phase;
    }
}
