// play.h — one game, from the first level to the recorded score.
//
// PlayGame is the whole game; the steps it is made of are public so that a
// frame can be run (and measured, and tested) on its own.
#pragma once

#include "game/objects.h"

// Adds points to the game's score.
void AddPoints(int points);
// Plays one game on the chosen Difficulty; returns after name entry and
// RecordScore.
void PlayGame();
// Starts a game: score 0, level 1 built, a full time bar, and a fresh
// recording of it in GameReplay (difficulty and virtual size).
void BeginGame();
// The game part of BeginGame: every game object, the score, the level and
// the bar as a game starts, whatever was played before.
void SetUpGame();
// Reads player 1's rope controls, records them (and any change of the
// virtual size) in GameReplay and runs the frame with them.
void GameTick(bool draw);
// Runs one frame's simulation in the fixed order with the given rope
// control bits, drawing it when draw is set (everything but presenting);
// may set GameEnd to 1. Nothing else of the machine is read.
void RunFrame(int controls, bool draw);
// Draws the game as it stands (no trails, nothing moves).
void DrawGameScene();
// One whole frame: GameTick, then PresentFrame. Returns GameEnd.
int GameFrame();
// Draws "Game Over" over the last game image and presents it directly.
void ShowGameOver();
// After the end screen: the 1.5 s wait, name entry and the score record.
void FinishGame();
