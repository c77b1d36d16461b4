// frontend.h — the title and menu loop between games.
//
// The title logo with the start prompt and the difficulty choice on the
// left, the sliding panel with its tabs (high scores, Online when the game
// was built with a score server, About) on the right.
// It starts games, takes them back, and quits the program on Escape.
#pragma once

extern int CurrentTab;   // 0 Hiscore, 1 Online, 2 About
extern int SlideStep;    // intro animation step 0..32, replayed after every game
extern int ClickLatch;   // 1 after a tab or difficulty choice until the tab keys and the left button are up
extern int StartLatch;   // 1 after a game or a difficulty step until every start input is up
extern int StartHeld;    // 1 when a start input was down in the previous frame's scan
extern int EscapeLatch;  // 1 after a game until Escape is up
extern int FrontEndQuit; // 1 ends the loop
extern void (*RunGame)();  // what starting a game runs: PlayGame (tests put their own)

// Clears the loop state (every value above but RunGame to 0), as when the loop is entered.
void ResetFrontEndState();
// Draws and runs one frame of the front end (may start and finish a game).
void FrontEndFrame();
// Runs the front end; leaves only through Farewell.
[[noreturn]] void FrontEnd();
