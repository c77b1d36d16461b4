// name_entry.h — asking the player's name after a game.
#pragma once

// Lets the player type a name; leaves it in PlayerName.
void EnterName();
