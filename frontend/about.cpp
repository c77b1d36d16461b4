// about.cpp — the About text: maker, instructions and credits.
//
// Lines 21-24 credit the four typefaces shipped in Files/Common/ (see
// Files/Common/FONTS.txt) in the order of the program's font files:
// SVBasicManual, November, Blue Highway, Acknowledge TT BRK.
#include "frontend/about.h"

#include "core/program.h"

AboutState AboutText;

static void AddAboutLine(const std::string& text) {
    if (AboutText.AboutCount < 0 || AboutText.AboutCount >= int(AboutText.AboutLines.size())) return;
    AboutText.AboutLines[size_t(AboutText.AboutCount)] = text;
    ++AboutText.AboutCount;
}

void FillAboutText() {
    const std::string rule = "-=-=--=-=-=-=-=-=-=-=-";
    const char* const lines[] = {
        "A Game by Vossberk",
        "vossberk.example | vgw.example",
        "",
        rule.c_str(),
        "Instructions",
        "",
        "Swing around to reach the",
        "bubbles, to pop them quick,",
        "to make him happy, to finish",
        "the levels, to beat the game,",
        "to get high scores.",
        rule.c_str(),
        "",
        "Credits",
        "",
        "Game",
        "Written in C++17 on SDL2",
        "using Vossberk's Framework",
        "",
        "Graphics",
        "Font : Lato Bold by Lukasz Dziedzic",
        "Font : Lato Semibold by Lukasz Dziedzic",
        "Font : Bebas Neue Bold by Ryoichi Tsunekawa",
        "Font : Comfortaa Bold by Johan Aakerlund",
        "All other graphics by Vossberk",
        "",
        "Music/SFX by Vossberk",
        "",
        "Additional Sound Effects",
        "created using",
        "mrdangleton-assets, our own synthesiser",
        "in the tools/ folder of the game's source",
    };
    for (const char* line : lines) AddAboutLine(line);
}
