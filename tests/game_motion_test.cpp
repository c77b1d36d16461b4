// Character and ropes: the character step, floor and walls; firing and
// letting go; flight and latching; reel-in, pull and falling ropes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/display.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "game/objects.h"
#include "tests/harness.h"

namespace {

// An empty 1280 x 960 level with the character at (x, y), at rest.
void EmptyLevel(double x = 640, double y = 930) {
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    ClearGameLists();
    Game.Dangleton = Character{x, y, 0, 0};
}

// A rope whose base starts at the character and whose tip is at (x, y); tiplong, midlong, lock and
// Rel are set as given, everything else left default.
std::shared_ptr<pe> AddRope(double x, double y, int tiplong, int midlong, int lock, int rel) {
    auto r = std::make_shared<pe>();
    r->x = x;
    r->y = y;
    r->px = Game.Dangleton.x;
    r->py = Game.Dangleton.y;
    r->tiplong = tiplong;
    r->midlong = midlong;
    r->lock = lock;
    r->Rel = rel;
    Game.RopeList.push_back(r);
    return r;
}

// Anchor positions are in 16-pixel cells, so column 38, row 57 is (608, 912).
void AddAnchor(int col, int row) {
    auto a = std::make_shared<ck>();
    a->x = col;
    a->y = row;
    Game.AnchorList.push_back(a);
}

}  // namespace

TEST(CharacterStep, ClampMoveFrictionGravityFloor) {
    struct Case { Character from, to; };
    // Each step moves by the velocity clamped to ±24, then pulls each component 0.25 toward zero
    // without crossing it and adds 1 to vy: 3, -5 moves to (643, 495) and becomes 2.75, -3.75; 0.1
    // becomes 0 and -0.1 becomes 1; NaN moves as -24 on both axes; going past y = 930 stops there
    // with vy 0.
    const Case cases[] = {
        {{640, 500, 3, -5}, {643, 495, 2.75, -3.75}},
        {{640, 500, -3, 5}, {637, 505, -2.75, 5.75}},
        {{640, 500, 100, -100}, {664, 476, 23.75, -22.75}},
        {{640, 500, 0.1, -0.1}, {640.1, 499.9, 0, 1}},
        {{640, 500, NAN, NAN}, {616, 476, -23.75, -22.75}},
        {{640, 925, 0, 10}, {640, 930, 0, 0}},
        {{640, 930, 0, 0}, {640, 930, 0, 1}},
    };
    for (const Case& c : cases) {
        EmptyLevel();
        Game.Dangleton = c.from;
        CharacterStep(false);
        EXPECT_NEAR(Game.Dangleton.x, c.to.x, 1e-9) << c.from.x << "," << c.from.y << " v " << c.from.vx;
        EXPECT_NEAR(Game.Dangleton.y, c.to.y, 1e-9) << c.from.vy;
        EXPECT_NEAR(Game.Dangleton.vx, c.to.vx, 1e-9) << c.from.vx;
        EXPECT_NEAR(Game.Dangleton.vy, c.to.vy, 1e-9) << c.from.vy;
    }
}

TEST(CharacterStep, RestsOnTheFloorWithVyAlternating) {
    EmptyLevel(640, 930);
    // On the floor vy becomes 1, the next step would reach 931 and is stopped at 930 with vy 0, so
    // vy alternates 1, 0, 1.
    for (int frame = 0; frame < 10; ++frame) {
        CharacterStep(false);
        EXPECT_EQ(Game.Dangleton.y, 930) << frame;
        EXPECT_EQ(Game.Dangleton.vy, frame % 2 == 0 ? 1 : 0) << frame;
    }
}

// Past the walls the character stops at x = 8 or 1272 and its horizontal speed turns round with a
// random change: 10 comes back between 9 and 10.5, and across 300 seeds it gets near both ends.
TEST(CharacterStep, WallsBounceBackWithARandomChange) {
    double lo = 99, hi = -99;
    for (int seed = 0; seed < 300; ++seed) {
        SeedRnd(seed);
        EmptyLevel(10, 500);
        Game.Dangleton.vx = -10;
        CharacterStep(false);
        EXPECT_EQ(Game.Dangleton.x, 8);
        EXPECT_GE(Game.Dangleton.vx, 9);
        EXPECT_LE(Game.Dangleton.vx, 10.5);
        lo = std::min(lo, Game.Dangleton.vx);
        hi = std::max(hi, Game.Dangleton.vx);

        EmptyLevel(1270, 500);
        Game.Dangleton.vx = 10;
        CharacterStep(false);
        EXPECT_EQ(Game.Dangleton.x, 1272);
        EXPECT_GE(Game.Dangleton.vx, -10.5);
        EXPECT_LE(Game.Dangleton.vx, -9);
    }
    EXPECT_LT(lo, 9.1);
    EXPECT_GT(hi, 10.4);
}

TEST(RopeControls, FiredRopeFliesEightSubStepsInItsFirstFrame) {
    VirtualMachine vm;
    plat::FlushInput();
    // Default bindings let Left fire the left rope.
    DefaultBindings();
    EmptyLevel(640, 930);
    plat::Input().Press(KeyArrowLeft);
    RopeControls();
    ASSERT_EQ(Game.RopeList.size(), 1u);
    pe& r = *Game.RopeList.front();
    EXPECT_EQ(r.tx, -4);
    EXPECT_GT(r.ty, -5);
    EXPECT_LE(r.ty, -3);
    // ty is random in (-5, -3]; fixing it at -4 makes the flight exact.
    r.ty = -4;
    RopePass(false);
    // Eight sub-steps of (-4, -4): 640 - 32 = 608, 930 - 32 = 898; tiplong gains 4 a sub-step and
    // midlong is half of it.
    EXPECT_EQ(r.x, 608);
    EXPECT_EQ(r.y, 898);
    EXPECT_EQ(r.tiplong, 32);
    EXPECT_EQ(r.midlong, 16);
    EXPECT_EQ(r.lock, 0);
    EXPECT_EQ(r.px, 640);
    EXPECT_EQ(r.py, 930);
    EXPECT_EQ(Game.Dangleton.vx, 0) << "a flying rope does not pull";
    EXPECT_EQ(Game.Dangleton.vy, 0);
}

TEST(RopeControls, EachSideFiresOnceUntilLetGo) {
    VirtualMachine vm;
    plat::FlushInput();
    DefaultBindings();
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    Program.Difficulty = 0;
    // SetUpLevel marks both sides as needing a release, so keys already held cannot fire.
    SetUpLevel(1);  // both sides must be let go first
    // Keys held per frame (Left/Z fire left, Right/X fire right) and the
    // ropes expected in the list after the frame.
    struct Step { std::vector<int> keys; size_t ropes; int leftAttached, rightAttached; };
    const Step steps[] = {
        {{37, 39}, 0, 0, 0},  // held since the level began: nothing fires
        {{}, 0, 0, 0},
        {{90}, 1, 1, 0},      // Z fires the left rope
        {{90, 37}, 1, 1, 0},  // still held: no second rope
        {{37, 88}, 2, 1, 1},  // X fires the right rope; Left keeps the left one held
        {{88}, 2, 0, 1},      // left let go
        {{37}, 3, 1, 0},      // a new left rope; right let go
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Input is flushed every step, so each key list is everything held in that frame.
        plat::FlushInput();
        for (int k : steps[i].keys) plat::Input().Press(k);
        RopeControls();
        EXPECT_EQ(Game.RopeList.size(), steps[i].ropes) << "step " << i;
        EXPECT_EQ(Game.RopeSides[0].attached, steps[i].leftAttached) << "step " << i;
        EXPECT_EQ(Game.RopeSides[1].attached, steps[i].rightAttached) << "step " << i;
    }
    auto it = Game.RopeList.begin();
    const pe& firstLeft = **it++;
    const pe& right = **it++;
    const pe& secondLeft = **it;
    // Rel is 1 on both ropes whose sides were let go and 0 on the second left rope, still held; tx
    // is -4 for the left side, 4 for the right.
    EXPECT_EQ(firstLeft.Rel, 1);
    EXPECT_EQ(firstLeft.tx, -4);
    EXPECT_EQ(right.Rel, 1);
    EXPECT_EQ(right.tx, 4);
    EXPECT_EQ(secondLeft.Rel, 0);
}

TEST(RopePass, TipLatchesOntoTheFirstAnchorInReach) {
    EmptyLevel(640, 930);
    AddAnchor(38, 57);  // centre (608, 912)
    auto r = AddRope(640, 930, 0, 0, 0, 0);
    r->tx = -4;
    r->ty = -4;
    RopePass(false);
    EXPECT_EQ(r->lock, 1);
    EXPECT_EQ(r->x, 608);
    EXPECT_EQ(r->y, 912);
    // Five sub-steps would leave the tip at (620, 910); it snaps to the anchor's centre instead.
    EXPECT_EQ(r->tiplong, 20) << "five sub-steps, then latched";
    EXPECT_EQ(r->midlong, 10);
}

TEST(RopePass, HeldLatchedRopeReelsInToMidlongPlus8) {
    EmptyLevel(640, 930);
    auto r = AddRope(640, 700, 60, 40, 1, 0);
    // tiplong shrinks 2 a pass until it reaches midlong + 8 = 48, then holds.
    for (int want : {58, 56, 54, 52, 50, 48, 48, 48}) {
        RopePass(false);
        EXPECT_EQ(r->tiplong, want);
    }
}

TEST(RopePass, PullOfAHeldLatchedRope) {
    struct Case { double tipDx, tipDy; int tiplong, midlong; double dvx, dvy; int tiplongAfter; };
    // With the tip 200 above, tiplong 80 and midlong 40 give vy -(100 / 6 - 0.5) and a sideways
    // 100 gives vx -50 / 16, while tiplong 1 and midlong 0 give -(200 / 6 - 0.5); a tiplong below
    // midlong + 8 is raised to it (1 to 8, 10 to 208), and with midlong 200 there is no pull at
    // all.
    const Case cases[] = {
        {0, -200, 80, 40, 0, -(100.0 / 6 - 0.5), 78},        // straight up
        {-100, -200, 80, 40, -(50.0 / 16), -(100.0 / 6 - 0.5), 78},
        {0, -200, 1, 0, 0, -(200.0 / 6 - 0.5), 8},           // knot at the base
        {0, -200, 10, 200, 0, 0, 208},                       // knot thrown far out: guarded
    };
    for (const Case& c : cases) {
        EmptyLevel(640, 700);
        auto r = AddRope(640 + c.tipDx, 700 + c.tipDy, c.tiplong, c.midlong, 1, 0);
        RopePass(false);
        EXPECT_NEAR(Game.Dangleton.vx, c.dvx, 1e-9) << c.tipDx << "," << c.tiplong;
        EXPECT_NEAR(Game.Dangleton.vy, c.dvy, 1e-9) << c.tipDx << "," << c.tiplong;
        EXPECT_EQ(r->tiplong, c.tiplongAfter);
    }
    EXPECT_NEAR(-(100.0 / 6 - 0.5), -16.1667, 1e-4);
}

TEST(RopePass, DroppedOrFlyingRopesDoNotPull) {
    EmptyLevel(640, 700);
    // One rope latched but let go, one held but unlatched; neither may change the velocity.
    AddRope(640, 500, 80, 40, 1, 1);  // latched but let go
    AddRope(640, 500, 80, 40, 0, 0);  // held but still flying
    RopePass(false);
    EXPECT_EQ(Game.Dangleton.vx, 0);
    EXPECT_EQ(Game.Dangleton.vy, 0);
}

TEST(RopePass, DroppedRopeLeavesWhenBothEndsAreBelowTheScreen) {
    EmptyLevel(640, 930);
    auto r = AddRope(640, 900, 40, 20, 1, 1);
    // A dropped rope's tip falls 24 a pass and its base 16; it is removed only once both are below
    // y = 960, at 972 and 978.
    RopePass(false);  // tip 924, base 946
    RopePass(false);  // tip 948, base 962: the base alone is below
    ASSERT_EQ(Game.RopeList.size(), 1u);
    EXPECT_EQ(r->y, 948);
    EXPECT_EQ(r->py, 962);
    RopePass(false);  // tip 972, base 978
    EXPECT_TRUE(Game.RopeList.empty());
    EXPECT_EQ(r->py, 978) << "the record lives on while something holds it";
}
