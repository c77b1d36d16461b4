// state.h — putting the whole program's state back to its start.
#pragma once

// Gives every subsystem's state struct its start values, from the ground
// floor up, so that every program-wide value is what a fresh start has.
// Start-up and the tests call this and nothing else to reset state.
void ResetProgramState();
// Fills in the calls the lower folders make upward: the frame presenter's
// hooks (pause menu, screenshot, settings panel, music, Setup.ini, farewell)
// and what the front end runs to play a game.
void InstallProgramHooks();
