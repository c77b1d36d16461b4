// about.h — the About text shown on the front end's third tab.
//
// Start-up fills AboutLines once; the front end prints them on the About tab.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> AboutLines;  // 100 slots, lines from 1
extern int AboutCount;                      // next free About slot (lines are 1..AboutCount-1)

// Empties the About text.
void ResetAboutState();

// Appends the About lines 1..32 to AboutLines (start-up; AboutCount ends at 33).
void FillAboutText();
