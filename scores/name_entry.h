// name_entry.h — asking the player's name after a game.
//
// Runs its own frames (backdrop, prompt, the name with a blinking cursor)
// through PresentFrame and edits PlayerName (core/identity.h), which the
// next score record takes.
#pragma once

// The name entry screen.
struct NameEntryState {
    int NameEntryActive = 0;  // 1 while the name entry screen takes typing
};
extern NameEntryState NameEntry;

// True when name entry takes this typed character code (32..255, not "|":
// "|" separates the fields of a score line, and codes above 255 do not
// survive the 8-bit score file).
bool NameCharAllowed(int code);
// Lets the player type a name (up to NameMaxLength characters); leaves it in PlayerName. Enter, Escape or
// the left mouse button confirms (an empty name is accepted).
void EnterName();
