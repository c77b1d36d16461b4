// play.cpp — the game loop.
#include "game/play.h"

void PlayGame() {}
