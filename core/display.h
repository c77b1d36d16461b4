// display.h — the open display, its mode list and the virtual resolution.
//
// The size of the opened display, the virtual resolution every screen draws
// in, and the list of usable display modes with the rules that pick them.
#pragma once

#include <vector>

// The opened display, the virtual resolution and the usable modes.
struct DisplayState {
    int ScreenWidth = 800, ScreenHeight = 600;      // the opened size (800 x 600 at first)
    int VirtualWidth = 1280, VirtualHeight = 960;   // the virtual drawing resolution
    int ModeWidths[2500] = {};                      // usable display modes, entries 1..ModeCount
    int ModeHeights[2500] = {};
    int ModeCount = 0;
    int FirstFrameShown = 0;                        // 1 once the loading frame has been presented
    int DisplayRebuilding = 0;                      // 1 while ApplyGraphics rebuilds the display and reloads the assets
    int GoodWidth = 0, GoodHeight = 0;              // the last display that opened (0 x 0 before the first)
    int GoodDepth = 0, GoodFullscreen = 0, GoodRenderer = 0;  // its depth, Fullscreen and GfxEngine settings
};
extern DisplayState Screen;

struct DisplayModeSize { int width, height; };
// True when w x h is 16:10, 16:9 or 4:3 by the truncating test.
bool ModeQualifies(int w, int h);
// Virtual size and widescreen flag for an opened size.
void VirtualSizeFor(int w, int h, int& vw, int& vh, int& wide);
// Rebuilds ModeWidths/ModeHeights/ModeCount from the platform's list and
// picks the requested size (sets ModeIndex, ScreenWidth, ScreenHeight).
void BuildModeList();
