// pause_menu.cpp — the pause menu.
#include "menus/pause_menu.h"

int PauseMenu() { return 1; }
