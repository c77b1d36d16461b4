// frontend.h — the title and menu loop between games.
//
// The title logo with the start prompt and the difficulty choice on the
// left, the sliding panel with its tabs (high scores, Online when the game
// was built with a score server, About) on the right.
// It starts games, takes them back, and quits the program on Escape.
#pragma once

#include "scores/replay.h"
#include "scores/scores.h"

// The front end's tab, animation and latches.
struct FrontEndState {
    int CurrentTab = 0;    // 0 Hiscore, 1 Online, 2 About
    int SlideStep = 0;     // intro animation step 0..32, replayed after every game
    int ClickLatch = 0;    // 1 after a tab or difficulty choice until the tab keys and the left button are up
    int StartLatch = 0;    // 1 after a game or a difficulty step until every start input is up
    int StartHeld = 0;     // 1 when a start input was down in the previous frame's scan
    int EscapeLatch = 0;   // 1 after a game until Escape is up
    int FrontEndQuit = 0;  // 1 ends the loop
};
extern FrontEndState Front;
extern void (*RunGame)();  // what starting a game runs: PlayGame (tests put their own)
extern void (*RunWatch)(const Replay& r, const Scores& s);  // what watching a row runs: WatchReplay (the same)

// Draws and runs one frame of the front end (may start and finish a game).
void FrontEndFrame();
// Runs the front end; leaves only through Farewell.
[[noreturn]] void FrontEnd();
