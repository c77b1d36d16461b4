// about.h — the About text shown on the front end's third tab.
#pragma once

// Appends the About lines 1..32 to AboutLines (start-up; AboutCount ends at 33).
void FillAboutText();
