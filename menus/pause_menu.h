// pause_menu.h — the menu over a paused game.
#pragma once

// Runs the pause menu's own frames; returns 1 to continue, 99 to quit.
int PauseMenu();
