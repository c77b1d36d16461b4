// display.h — the open display, its mode list and the virtual resolution.
//
// The size of the opened display, the virtual resolution every screen draws
// in, and the list of usable display modes with the rules that pick them.
#pragma once

#include <vector>

extern int ScreenWidth, ScreenHeight;    // the opened size (800 x 600 at first)
extern int VirtualWidth, VirtualHeight;  // the virtual drawing resolution
extern int ModeWidths[2500];             // usable display modes, entries 1..ModeCount
extern int ModeHeights[2500];
extern int ModeCount;
extern int FirstFrameShown;              // 1 once the loading frame has been presented
extern int DisplayRebuilding;            // 1 while ApplyGraphics rebuilds the display and reloads the assets
extern int GoodWidth, GoodHeight;        // the last display that opened (0 x 0 before the first)
extern int GoodDepth, GoodFullscreen, GoodRenderer;  // its depth, Fullscreen and GfxEngine settings

struct DisplayModeSize { int width, height; };
// True when w x h is 16:10, 16:9 or 4:3 by the truncating test.
bool ModeQualifies(int w, int h);
// Virtual size and widescreen flag for an opened size.
void VirtualSizeFor(int w, int h, int& vw, int& vh, int& wide);
// Rebuilds ModeWidths/ModeHeights/ModeCount from the platform's list and
// picks the requested size (sets ModeIndex, ScreenWidth, ScreenHeight).
void BuildModeList();
// Resets every value above to its start-up value.
void ResetDisplayState();
