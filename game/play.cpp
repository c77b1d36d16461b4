// play.cpp — the game loop: starting a game, one frame, the end screen.
//
// Every frame fades the previous image instead of clearing it (the trail),
// runs the objects in a fixed order, draws the time bar and the score and
// ends in PresentFrame, whose pause menu may quit the game.
#include "game/play.h"

#include <algorithm>
#include <iterator>

#include "core/assets.h"
#include "core/display.h"
#include "core/fields.h"
#include "core/program.h"
#include "game/objects.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"
#include "scores/name_entry.h"
#include "scores/record.h"

void AddPoints(int points) { Game.GameScore += points; }

void BeginGame() {
    Game.GameScore = 0;
    Game.GameBadges = 0;
    std::fill(std::begin(Recording.BestTable) + 1, std::end(Recording.BestTable), 0);
    Game.RopeSides[1].attached = 0;
    Game.GameEnd = 0;
    Game.UntouchedBefore = Game.UntouchedCounted = Game.BubblesCounted = 0;
    SetUpLevel(1);
    Game.Level = 1;
    Game.TimeMax = FullTime(Program.Difficulty);
    Game.TimeLeft = Game.TimeMax;
}

// The black strip along the bottom and the green time bar in it.
static void DrawTimeBar() {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    ResetDrawState();
    SetInk(0, 0, 0, 1);
    plat::DrawRect(0, float(H - 14), float(W), 14);
    if (Game.TimeMax <= 0) return;
    SetInk(0, 255, 0);
    plat::DrawRect(2, float(H - 12), float(double(Game.TimeLeft) * (W - 4) / Game.TimeMax), 10);
}

// The score, top centre.
static void DrawScore() {
    UseFont(1, 4);
    SetInk(0, 80, 0, 1);
    PrintAt(Screen.VirtualWidth / 2, 20, Str(Game.GameScore), 1, 1);
}

void GameTick(bool draw) {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    if (draw) {
        BeginFrame(0);
        ResetDrawState();
        SetInk(220, 230, 240, 0.6);
        plat::DrawRect(0, 0, float(W), float(H));
        DrawAnchors();
    }
    CharacterStep(draw);
    RopeControls();
    BubblePass(draw);
    if (draw) ResetDrawState();
    RopePass(draw);

    // The clock stops once the last bubble is popped.
    if (Game.UntouchedCounted > 0) --Game.TimeLeft;
    if (draw) DrawTimeBar();
    if (Game.TimeLeft <= 0) Game.GameEnd = 1;
    if (Game.BubblesCounted == 0) {
        ++Game.Level;
        SetUpLevel(Game.Level);
    }
    if (draw) DrawScore();
}

void DrawGameScene() {
    BeginFrame(1);
    ResetDrawState();
    SetInk(220, 230, 240, 1);
    plat::DrawRect(0, 0, float(Screen.VirtualWidth), float(Screen.VirtualHeight));
    DrawAnchors();
    DrawCharacter();
    for (const auto& b : Game.BubbleList) DrawBubble(*b);
    ResetDrawState();
    for (const auto& r : Game.RopeList) DrawRope(*r);
    DrawTimeBar();
    DrawScore();
}

int GameFrame() {
    GameTick(true);
    if (PresentFrame(Program.MouseDriven) == 99) Game.GameEnd = 99;
    return Game.GameEnd;
}

void ShowGameOver() {
    const int cx = Screen.VirtualWidth / 2, cy = Screen.VirtualHeight / 2;
    // After a quit the pause menu's picture is on screen: show the game again.
    if (Game.GameEnd == 99) DrawGameScene();
    plat::Present(false);
    UseFontHandle(Assets.ExtraFonts[5]);
    // A white outer outline, a dark edge, then the yellow text.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            ResetDrawState();
            SetInk(255, 255, 255);
            PrintAt(cx + dx, cy + dy, "Game Over", 1, 1);
        }
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            ResetDrawState();
            SetInk(8, 8, 8);
            PrintAt(cx + dx, cy + dy, "Game Over", 1, 1);
        }
    ResetDrawState();
    SetInk(255, 255, 0);
    PrintAt(cx, cy, "Game Over", 1, 1);
    plat::Present(false);
}

void FinishGame() {
    plat::Sleep(1500);
    Program.InGame = 0;
    EnterNameAndRecord(Game.GameScore, Game.GameBadges, Game.GameEnd == 99 ? 1 : 0);
}

void PlayGame() {
    BeginGame();
    while (GameFrame() == 0) {
    }
    ShowGameOver();
    FinishGame();
}

