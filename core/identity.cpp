// identity.cpp — the game's fixed identity values.
#include "core/identity.h"

#include "core/fields.h"

const int WeekNumber = 275;
const std::string TitleWord1 = "Mr";
const std::string TitleWord2 = "Dangleton";
const std::string KeyPhrase = "Hats made of blue wool.";
IdentityState Identity;

std::string WindowTitleText() { return "#" + Str(WeekNumber) + " : " + TitleWord1 + " " + TitleWord2; }
std::string GameFolderText() { return Pad3(WeekNumber) + "/"; }

// Sets the same values the IdentityState defaults already hold, so calling it again restores the
// title and folder after either has been changed.
void BuildIdentity() {
    Identity.WindowTitle = WindowTitleText();
    Identity.GameFolder = GameFolderText();
}

