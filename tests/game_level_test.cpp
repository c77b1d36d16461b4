// Level construction: anchor rows and columns on each virtual screen,
// bubbles and their tints, layouts reproducible per level and difficulty,
// the character and rope reset, and the capped time bonus.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "core/display.h"
#include "core/program.h"
#include "core/random.h"
#include "game/objects.h"

namespace {

using Layout = std::vector<std::tuple<int, int, int, int, int>>;

// Anchors and bubbles of the level just built, in list order.
Layout Snapshot() {
    // Each entry is (kind, x, y, value, got): kind 0 for an anchor with its t, kind 1 for a bubble
    // with its tint packed as r * 10000 + g * 100 + b, distinct because each part is 0, 50 or 100.
    Layout out;
    for (const auto& a : Game.AnchorList) out.emplace_back(0, a->x, a->y, a->t, 0);
    for (const auto& b : Game.BubbleList) out.emplace_back(1, b->x, b->y, b->r * 10000 + b->g * 100 + b->b, b->got);
    return out;
}

// Sets a full bar for difficulty d and empties it, so SetUpLevel's time bonus is added to zero.
void UseScreen(int w, int h, int d) {
    Screen.VirtualWidth = w;
    Screen.VirtualHeight = h;
    Program.Difficulty = d;
    Game.TimeMax = FullTime(d);
    Game.TimeLeft = 0;
}

}  // namespace

TEST(SetUpLevel, TwoAnchorsPerRowOneInEachHalf) {
    struct Case { int w, h, lastRow, cols; };
    // Anchor columns count 16-pixel cells, so 1280 wide gives 80 cells split into halves of 40;
    // rows run from 2 to lastRow, so 1280 x 960 needs 2 × 47 = 94 anchors.
    const Case cases[] = {{1280, 960, 48, 40}, {1600, 900, 44, 50}, {1440, 900, 44, 45}};
    for (const Case& c : cases) {
        std::set<int> leftCols, rightCols;
        for (int level = 1; level <= 40; ++level) {
            UseScreen(c.w, c.h, level % 3);
            SetUpLevel(level);
            ASSERT_EQ(int(Game.AnchorList.size()), 2 * (c.lastRow - 1)) << c.w;
            auto it = Game.AnchorList.begin();
            for (int row = 2; row <= c.lastRow; ++row) {
                // Anchors come in pairs per row, the left-half one first.
                const ck& left = **it++;
                const ck& right = **it++;
                EXPECT_EQ(left.y, row);
                EXPECT_EQ(right.y, row);
                EXPECT_EQ(left.t, 0);
                leftCols.insert(left.x);
                rightCols.insert(right.x);
            }
        }
        // Both ends of each half are reachable, nothing beyond them.
        EXPECT_EQ(*leftCols.begin(), 0) << c.w;
        // The halves share the middle column: left spans 0 to cols, right cols to 2 * cols.
        EXPECT_EQ(*leftCols.rbegin(), c.cols) << c.w;
        EXPECT_EQ(*rightCols.begin(), c.cols) << c.w;
        EXPECT_EQ(*rightCols.rbegin(), 2 * c.cols) << c.w;
    }
}

TEST(SetUpLevel, FiveBubblesInRangeWithOneOfSixTints) {
    std::set<std::tuple<int, int, int>> tints;
    for (auto [w, h] : {std::pair{1280, 960}, std::pair{1600, 900}}) {
        for (int level = 1; level <= 30; ++level) {
            UseScreen(w, h, 1);
            SetUpLevel(level);
            ASSERT_EQ(Game.BubbleList.size(), 5u);
            for (const auto& b : Game.BubbleList) {
                EXPECT_GE(b->x, 100);
                EXPECT_LE(b->x, w - 100);
                EXPECT_GE(b->y, 100);
                EXPECT_LE(b->y, h - 200);
                EXPECT_EQ(b->got, 0);
                // Every tint is some order of 0, 50 and 100, and all six orders turn up across the
                // 60 levels.
                std::multiset<int> parts = {b->r, b->g, b->b};
                EXPECT_EQ(parts, (std::multiset<int>{0, 50, 100}));
                tints.insert({b->r, b->g, b->b});
            }
        }
    }
    EXPECT_EQ(tints.size(), 6u);
}

TEST(SetUpLevel, SameLevelAndDifficultyGiveTheSameLayout) {
    UseScreen(1280, 960, 1);
    SetUpLevel(3);
    const Layout first = Snapshot();
    SetUpLevel(7);
    const Layout other = Snapshot();
    SeedRnd(12345);  // draws in between (the pause menu reseeds) change nothing
    Rand(0, 100);
    SetUpLevel(3);
    EXPECT_EQ(Snapshot(), first);
    // A different level, and below a different difficulty, gives a different layout.
    EXPECT_NE(other, first);
    Program.Difficulty = 2;
    SetUpLevel(3);
    EXPECT_NE(Snapshot(), first);
    // Level 3 on Medium is seeded like level 3003 on Easy.
    Program.Difficulty = 0;
    // The first snapshot was built on difficulty 1, set by UseScreen at the top.
    SetUpLevel(3003);
    EXPECT_EQ(Snapshot(), first);
}

TEST(SetUpLevel, ResetsCharacterRopesAndReleaseFlags) {
    UseScreen(1600, 900, 0);
    // Stale position, velocity, a rope and an attached side, all of which SetUpLevel must clear.
    Game.Dangleton = Character{12, 34, 5, -6};
    Game.RopeList.push_back(std::make_shared<pe>());
    Game.RopeSides[0] = RopeSide{Game.RopeList.back(), 1, 0};
    SetUpLevel(2);
    // The character starts at half the width and 30 above the bottom: (800, 870) on 1600 x 900.
    EXPECT_EQ(Game.Dangleton.x, 800);
    EXPECT_EQ(Game.Dangleton.y, 870);
    EXPECT_EQ(Game.Dangleton.vx, 0);
    EXPECT_EQ(Game.Dangleton.vy, 0);
    EXPECT_TRUE(Game.RopeList.empty());
    EXPECT_EQ(Game.RopeSides[0].attached, 0);
    // Both sides need their keys let go before they can fire again, as the RopeControls test
    // shows.
    EXPECT_EQ(Game.RopeSides[0].releaseFirst, 1);
    EXPECT_EQ(Game.RopeSides[1].releaseFirst, 1);
    EXPECT_TRUE(Game.RopeSides[0].rope) << "the side still shares the rope it fired";
}

TEST(SetUpLevel, TimeBonusIsCappedAtAFullBar) {
    struct Case { int d, before, after; };
    // Full bars are 3600, 3000 and 2400 frames for difficulty 0, 1 and 2; level 5 adds 220, 190
    // and 160, and the sum is cut to the full bar, e.g. 2350 + 160 = 2510 becomes 2400, while 2240
    // + 160 lands on 2400 exactly.
    const Case cases[] = {{2, 1000, 1160}, {2, 2350, 2400}, {2, 2240, 2400}, {1, 1000, 1190},
                          {1, 2900, 3000}, {0, 0, 220},     {0, 3500, 3600}};
    for (const Case& c : cases) {
        UseScreen(1280, 960, c.d);
        EXPECT_EQ(Game.TimeMax, (60 - 10 * c.d) * 60);
        Game.TimeLeft = c.before;
        SetUpLevel(5);
        EXPECT_EQ(Game.TimeLeft, c.after) << "d " << c.d << " from " << c.before;
    }
}
