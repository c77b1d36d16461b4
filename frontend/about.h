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
