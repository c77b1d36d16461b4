// level.cpp — the game state, level construction and the anchor blocks.
//
// A level is laid out from the game's own random stream seeded with the
// level number and the difficulty, so it is the same every time it is built;
// the draws of the level's play follow on from the same stream.
#include <algorithm>

#include "core/display.h"
#include "core/program.h"
#include "game/objects.h"
#include "platform/platform.h"
#include "present/draw.h"

GameState Game;
std::function<void(int)> PopSoundHook;


int FullTime(int d) { return (60 - 10 * d) * 60; }
int LevelBonus(int d) { return 220 - 30 * d; }

void ClearGameLists() {
    Game.AnchorList.clear();
    Game.BubbleList.clear();
    Game.RopeList.clear();
    Game.RopeSides[0] = Game.RopeSides[1] = RopeSide();
}

// A tint made of 0, 50 and 100, one of each, in a random arrangement.
static void DrawTint(ll& b) {
    do {
        b.r = Game.GameRandom.Int(0, 2) * 50;
        b.g = Game.GameRandom.Int(0, 2) * 50;
        b.b = Game.GameRandom.Int(0, 2) * 50;
    } while (!((b.r > 0 || b.g > 0 || b.b > 0) && b.r != b.g && b.b != b.r && b.g != b.b &&
               b.r + b.g + b.b < 200));
}

void SetUpLevel(int level) {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    Game.AnchorList.clear();
    Game.GameRandom.Seed(int64_t(level) + 3000 * int64_t(Program.Difficulty));

    const int cols = W / 32;
    for (int row = 2; row <= H / 16 - 12; ++row) {
        auto left = std::make_shared<ck>();
        left->x = Game.GameRandom.Int(0, cols);
        left->y = row;
        Game.AnchorList.push_back(left);
        auto right = std::make_shared<ck>();
        right->x = Game.GameRandom.Int(0, cols) + cols;
        right->y = row;
        Game.AnchorList.push_back(right);
    }

    Game.RopeList.clear();
    Game.BubbleList.clear();
    for (int i = 0; i < 5; ++i) {
        auto b = std::make_shared<ll>();
        b->x = Game.GameRandom.Int(100, W - 100);
        b->y = Game.GameRandom.Int(100, H - 200);
        DrawTint(*b);
        Game.BubbleList.push_back(b);
    }

    Game.Dangleton = Character();
    Game.Dangleton.x = W / 2;
    Game.Dangleton.y = H - 30;

    Game.RopeSides[0].attached = 0;
    Game.RopeSides[0].releaseFirst = 1;
    Game.RopeSides[1].releaseFirst = 1;

    Game.TimeLeft = std::min(Game.TimeLeft + LevelBonus(Program.Difficulty), Game.TimeMax);
}

void DrawAnchors() {
    for (const auto& a : Game.AnchorList) {
        const float cx = float(a->x * 16), cy = float(a->y * 16);
        SetInk(0, 0, 0, 1);
        plat::DrawRect(cx - 8, cy - 8, 16, 16);
        if (a->t == 2) SetInk(255, 255, 0);
        else SetInk(100, 100, 140);
        plat::DrawRect(cx - 6, cy - 6, 12, 12);
    }
}
