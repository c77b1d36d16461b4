// Bubbles: the pop distance, the rising pop effects, counts taken before
// contacts, and the pop animation's 120-frame life.
#include <gtest/gtest.h>

#include <vector>

#include "core/display.h"
#include "core/program.h"
#include "game/objects.h"
#include "tests/harness.h"

namespace {

// Five bubbles far from the character, none popped, one quiet pass done.
void FiveBubbles() {
    // A 1280 x 960 virtual screen; the bubbles sit at x = 150, 350, 550, 750 and 950 on y = 200,
    // far from the character at (640, 930), so the closing pass pops nothing.
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    ClearGameLists();
    Game.GameScore = 0;
    Game.UntouchedCounted = Game.UntouchedBefore = 0;
    Game.Dangleton = Character{640, 930, 0, 0};
    for (int i = 0; i < 5; ++i) {
        auto b = std::make_shared<ll>();
        b->x = 150 + 200 * i;
        b->y = 200;
        b->r = 100;
        b->g = 50;
        Game.BubbleList.push_back(b);
    }
    BubblePass(false);
}

// The i-th bubble in list order; std::next does no bounds check, so i must be below the list's
// size.
ll& Bubble(int i) { return **std::next(Game.BubbleList.begin(), i); }

}  // namespace

TEST(BubblePass, PopsCloserThan80Pixels) {
    struct Case { double dx, dy; bool pops; };
    // The limit is strict at 80: (48, 64) is exactly 80 away and stays, (47.9, 64) is about 79.94
    // and pops; on the diagonal 56.5 gives about 79.90 and pops, 56.6 about 80.04 and stays.
    const Case cases[] = {{79.9, 0, true}, {80, 0, false},    {0, -79.9, true},
                          {48, 64, false}, {47.9, 64, true},  {-56.5, -56.5, true},
                          {-56.6, 56.6, false}};
    for (const Case& c : cases) {
        FiveBubbles();
        Game.Dangleton.x = Bubble(2).x + c.dx;
        Game.Dangleton.y = Bubble(2).y + c.dy;
        BubblePass(false);
        // A bubble popped this pass shows got 2 and adds one point.
        EXPECT_EQ(Bubble(2).got, c.pops ? 2 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(Game.GameScore, c.pops ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(Game.UntouchedCounted, 5) << "counted before the contact";
    }
}

TEST(BubblePass, PopEffectsRiseWithTheBubblesAlreadyPopped) {
    VirtualMachine vm;
    struct Case { const char* what; std::vector<std::vector<int>> touches; std::vector<int> effects; };
    // Frames in which the listed bubbles are moved onto the character; in the second case bubbles
    // 0 and 1 pop together (2, 2), bubble 2 two frames later hears 4, and bubble 3 on the very
    // next frame also hears 4 rather than 5.
    const Case cases[] = {
        {"five separate pops", {{0}, {}, {1}, {}, {2}, {}, {3}, {}, {4}}, {2, 3, 4, 5, 6}},
        {"same and consecutive frames share an effect", {{0, 1}, {}, {2}, {3}, {}, {4}}, {2, 2, 4, 4, 6}},
        {"all at once", {{0, 1, 2, 3, 4}}, {2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        FiveBubbles();
        std::vector<int> heard;
        PopSoundHook = [&](int effect) { heard.push_back(effect); };
        for (const auto& frame : c.touches) {
            for (int i : frame) {
                Bubble(i).x = int(Game.Dangleton.x);
                Bubble(i).y = int(Game.Dangleton.y);
            }
            BubblePass(false);
        }
        // Cleared before heard goes out of scope, since the hook captures it by reference.
        PopSoundHook = nullptr;
        EXPECT_EQ(heard, c.effects) << c.what;
        EXPECT_EQ(Game.GameScore, 5) << c.what;
    }
}

TEST(BubblePass, PoppedBubbleLeavesAtTheEndOfThe119thFrameAfter) {
    FiveBubbles();
    Game.BubbleList.resize(1);
    Bubble(0).x = 640;
    Bubble(0).y = 930;
    BubblePass(false);  // the frame of the pop
    EXPECT_EQ(Bubble(0).got, 2);
    // Each pass adds one to got, so 118 passes take it from 2 to 120.
    for (int frame = 1; frame <= 118; ++frame) BubblePass(false);
    ASSERT_EQ(Game.BubbleList.size(), 1u);
    EXPECT_EQ(Bubble(0).got, 120);
    BubblePass(false);  // frame 119 after the pop: still counted, then removed
    EXPECT_EQ(Game.BubblesCounted, 1);
    EXPECT_EQ(Game.UntouchedCounted, 0);
    EXPECT_TRUE(Game.BubbleList.empty());
    // With the list empty nothing is counted, and the score keeps its one point.
    BubblePass(false);
    EXPECT_EQ(Game.BubblesCounted, 0);
    EXPECT_EQ(Game.GameScore, 1);
}
