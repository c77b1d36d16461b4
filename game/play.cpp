// play.cpp — the game loop: one frame presented, the end screen, the record.
//
// Every frame runs the game (tick.cpp) and ends in PresentFrame, whose pause
// menu may quit the game; a finished game shows "Game Over", asks for the
// name and records the score with the game's replay.
#include "game/play.h"

#include "core/assets.h"
#include "core/display.h"
#include "core/program.h"
#include "game/objects.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"
#include "scores/record.h"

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
    Game.GameReplay.quit = Game.GameEnd == 99 ? 1 : 0;
    EnterNameAndRecord(Game.GameScore, Game.GameBadges, Game.GameEnd == 99 ? 1 : 0, &Game.GameReplay);
}

void PlayGame() {
    BeginGame();
    while (GameFrame() == 0) {
    }
    ShowGameOver();
    FinishGame();
}
