// identity.h — the fixed identity of this game within the framework.
#pragma once

#include <string>

extern const int WeekNumber;            // 275: names the game folder and the title
extern const std::string TitleWord1;    // "Mr"
extern const std::string TitleWord2;    // "Dangleton"
extern const std::string KeyPhrase;     // 23 characters: material of the default scramble key
extern std::string WindowTitle;         // "#275 : Mr Dangleton"
extern std::string GameFolder;          // "275/"
extern std::string PlayerName;          // current player name, "Player" at start

// Builds WindowTitle and GameFolder from the fixed values.
void BuildIdentity();
// Builds the identity again and makes the player "Player".
void ResetIdentityState();
