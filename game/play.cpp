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

int GameEnd = 0;

void BeginGame() {
    GameScore = 0;
    GameBadges = 0;
    std::fill(std::begin(BestTable) + 1, std::end(BestTable), 0);
    RopeSides[1].attached = 0;
    GameEnd = 0;
    UntouchedBefore = UntouchedCounted = BubblesCounted = 0;
    SetUpLevel(1);
    Level = 1;
    TimeMax = FullTime(Difficulty);
    TimeLeft = TimeMax;
}

// The black strip along the bottom and the green time bar in it.
static void DrawTimeBar() {
    const int W = VirtualWidth, H = VirtualHeight;
    ResetDrawState();
    SetInk(0, 0, 0, 1);
    plat::DrawRect(0, float(H - 14), float(W), 14);
    if (TimeMax <= 0) return;
    SetInk(0, 255, 0);
    plat::DrawRect(2, float(H - 12), float(double(TimeLeft) * (W - 4) / TimeMax), 10);
}

// The score, top centre.
static void DrawScore() {
    UseFont(1, 4);
    SetInk(0, 80, 0, 1);
    PrintAt(VirtualWidth / 2, 20, Str(GameScore), 1, 1);
}

void GameTick(bool draw) {
    const int W = VirtualWidth, H = VirtualHeight;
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
    if (UntouchedCounted > 0) --TimeLeft;
    if (draw) DrawTimeBar();
    if (TimeLeft <= 0) GameEnd = 1;
    if (BubblesCounted == 0) {
        ++Level;
        SetUpLevel(Level);
    }
    if (draw) DrawScore();
}

void DrawGameScene() {
    BeginFrame(1);
    ResetDrawState();
    SetInk(220, 230, 240, 1);
    plat::DrawRect(0, 0, float(VirtualWidth), float(VirtualHeight));
    DrawAnchors();
    DrawCharacter();
    for (const auto& b : BubbleList) DrawBubble(*b);
    ResetDrawState();
    for (const auto& r : RopeList) DrawRope(*r);
    DrawTimeBar();
    DrawScore();
}

int GameFrame() {
    GameTick(true);
    if (PresentFrame(MouseDriven) == 99) GameEnd = 99;
    return GameEnd;
}

void ShowGameOver() {
    const int cx = VirtualWidth / 2, cy = VirtualHeight / 2;
    // After a quit the pause menu's picture is on screen: show the game again.
    if (GameEnd == 99) DrawGameScene();
    plat::Present(false);
    UseFontHandle(ExtraFonts[5]);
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
    InGame = 0;
    EnterNameAndRecord(GameScore, GameBadges, GameEnd == 99 ? 1 : 0);
}

void PlayGame() {
    BeginGame();
    while (GameFrame() == 0) {
    }
    ShowGameOver();
    FinishGame();
}

void ResetPlayState() { GameEnd = 0; }
