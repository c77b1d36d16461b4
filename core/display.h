// display.h — the open display, its mode list and the virtual resolution.
//
// ApplyGraphics turns the display settings into an open window or full
// screen, fixes the virtual resolution every screen draws in, and loads
// everything that belongs to the display. crash.dat guards the build: a
// run that dies while it exists falls back from OpenGL next time.
#pragma once

#include <vector>

extern int ScreenWidth, ScreenHeight;    // the opened size (800 x 600 at first)
extern int VirtualWidth, VirtualHeight;  // the virtual drawing resolution
extern int ModeWidths[2500];             // usable display modes, entries 1..ModeCount
extern int ModeHeights[2500];
extern int ModeCount;
extern int FirstFrameShown;              // 1 once the loading frame has been presented

struct DisplayModeSize { int width, height; };
// True when w x h is 16:10, 16:9 or 4:3 by the truncating test.
bool ModeQualifies(int w, int h);
// Virtual size and widescreen flag for an opened size.
void VirtualSizeFor(int w, int h, int& vw, int& vh, int& wide);
// Rebuilds ModeWidths/ModeHeights/ModeCount from the platform's list and
// picks the requested size (sets ModeIndex, ScreenWidth, ScreenHeight).
void BuildModeList();
// Opens the display by the settings and reloads every asset.
void ApplyGraphics();
// Resets the display state to its start-up values.
void DefaultDisplayState();
