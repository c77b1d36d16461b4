// about.h — the About text shown on the front end's third tab.
//
// Start-up fills AboutLines (core/program.h) once; the front end prints
// them on the About tab.
#pragma once

// Appends the About lines 1..32 to AboutLines (start-up; AboutCount ends at 33).
void FillAboutText();
