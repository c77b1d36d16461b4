// identity.h — the fixed identity of this game within the framework.
#pragma once

#include <string>

extern const int WeekNumber;            // 275: names the game folder and the title
extern const std::string TitleWord1;    // "Mr"
extern const std::string TitleWord2;    // "Dangleton"
extern const std::string KeyPhrase;     // 23 characters: material of the default scramble key

// The window title and the game folder the fixed values make.
std::string WindowTitleText();
std::string GameFolderText();

// The game's names, and the player's.
struct IdentityState {
    std::string WindowTitle = WindowTitleText();  // "#275 : Mr Dangleton"
    std::string GameFolder = GameFolderText();    // "275/"
    std::string PlayerName = "Player";            // current player name, "Player" at start
};
extern IdentityState Identity;

// Builds WindowTitle and GameFolder from the fixed values.
void BuildIdentity();
