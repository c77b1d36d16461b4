// identity.cpp — the game's fixed identity values.
#include "core/identity.h"

#include "core/fields.h"

const int WeekNumber = 275;
const std::string TitleWord1 = "Mr";
const std::string TitleWord2 = "Dangleton";
const std::string KeyPhrase = "Hats made of blue wool.";
std::string WindowTitle;
std::string GameFolder;
std::string PlayerName = "Player";

void BuildIdentity() {
    WindowTitle = "#" + Str(WeekNumber) + " : " + TitleWord1 + " " + TitleWord2;
    GameFolder = Pad3(WeekNumber) + "/";
}

void ResetIdentityState() {
    BuildIdentity();
    PlayerName = "Player";
}
