// about.cpp — the About text: maker, instructions and credits, and its
// layout in the front end's panel (long lines wrapped to the panel's width).
//
// Lines 21-24 credit the four typefaces shipped in Files/Common/ (see
// Files/Common/FONTS.txt) in the order of the program's font files:
// SVBasicManual, November, Blue Highway, Acknowledge TT BRK.
#include "frontend/about.h"

#include "core/program.h"
#include "platform/platform.h"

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

// Breaks a word wider than width between its letters; the last piece is left
// in rest so the next word may join it.
static void BreakWord(const std::string& word, int width, int (*measure)(const std::string&),
                      std::vector<std::string>& out, std::string& rest) {
    rest.clear();
    for (char c : word) {
        if (!rest.empty() && measure(rest + c) > width) {
            out.push_back(rest);
            rest.clear();
        }
        rest += c;
    }
}

std::vector<std::string> WrapToWidth(const std::string& line, int width, int (*measure)(const std::string&)) {
    if (measure(line) <= width) return {line};
    std::vector<std::string> out;
    std::string current;
    size_t at = 0;
    while (at < line.size()) {
        const size_t blank = line.find(' ', at);
        const size_t end = blank == std::string::npos ? line.size() : blank;
        const std::string word = line.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        const std::string joined = current.empty() ? word : current + " " + word;
        if (measure(joined) <= width) {
            current = joined;
            continue;
        }
        if (!current.empty()) out.push_back(current);
        current = word;
        if (measure(word) > width) BreakWord(word, width, measure, out, current);
    }
    if (!current.empty() || out.empty()) out.push_back(current);
    return out;
}

std::vector<std::string> AboutLinesToFit(int panelWidth) {
    std::vector<std::string> out;
    const int width = panelWidth - 2 * AboutMargin;
    for (int i = 1; i <= AboutText.AboutCount && i < int(AboutText.AboutLines.size()); ++i) {
        const std::string& line = AboutText.AboutLines[size_t(i)];
        if (line.empty()) {
            out.push_back(line);
            continue;
        }
        for (std::string& piece : WrapToWidth(line, width, plat::TextWidth)) out.push_back(std::move(piece));
    }
    return out;
}
