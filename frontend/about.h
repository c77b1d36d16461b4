// about.h — the About text shown on the front end's third tab.
//
// Start-up fills AboutLines once; the front end prints them on the About tab.
#pragma once

#include <string>
#include <vector>

// The About tab's text.
struct AboutState {
    std::vector<std::string> AboutLines = std::vector<std::string>(100);  // 100 slots, lines from 1
    int AboutCount = 1;                                                   // next free About slot (lines are 1..AboutCount-1)
};
extern AboutState AboutText;

// Appends the About lines 1..32 to AboutLines (start-up; AboutCount ends at 33).
void FillAboutText();

// Blank room kept between an About line and each side of the panel.
const int AboutMargin = 10;
// The About lines 1..AboutCount as drawn in a panel this wide with the
// current font: a line wider than the panel less AboutMargin on each side is
// wrapped at its blanks (a word too wide on its own, between letters), so no
// line reaches outside the panel. Empty lines stay, one slot each.
std::vector<std::string> AboutLinesToFit(int panelWidth);
// Splits one line into pieces no wider than width by measure (pieces of one
// character when even that is wider).
std::vector<std::string> WrapToWidth(const std::string& line, int width, int (*measure)(const std::string&));
