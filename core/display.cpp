// display.cpp — the display sizes, the mode list and the virtual size rules.
#include "core/display.h"

#include <algorithm>
#include <iterator>

#include "core/settings.h"
#include "platform/platform.h"

int ScreenWidth = 800, ScreenHeight = 600;
int VirtualWidth = 1280, VirtualHeight = 960;
int ModeWidths[2500];
int ModeHeights[2500];
int ModeCount = 0;
int FirstFrameShown = 0;
int DisplayRebuilding = 0;
int GoodWidth = 0, GoodHeight = 0;
int GoodDepth = 0, GoodFullscreen = 0, GoodRenderer = 0;

void ResetDisplayState() {
    ScreenWidth = 800;
    ScreenHeight = 600;
    VirtualWidth = 1280;
    VirtualHeight = 960;
    std::fill(std::begin(ModeWidths), std::end(ModeWidths), 0);
    std::fill(std::begin(ModeHeights), std::end(ModeHeights), 0);
    ModeCount = 0;
    FirstFrameShown = 0;
    DisplayRebuilding = 0;
    GoodWidth = GoodHeight = 0;
    GoodDepth = GoodFullscreen = GoodRenderer = 0;
}

bool ModeQualifies(int w, int h) {
    return h == w * 10 / 16 || h == w * 9 / 16 || h == w * 3 / 4;
}

void VirtualSizeFor(int w, int h, int& vw, int& vh, int& wide) {
    wide = 0;
    vw = 1280;
    vh = 960;
    if (h == w * 9 / 16) { wide = 1; vw = 1600; vh = 900; }
    if (h == w * 10 / 16) { wide = 1; vw = 1440; vh = 900; }
}

void BuildModeList() {
    ModeCount = 0;
    for (const plat::DisplayMode& m : plat::ListModes()) {
        if (!ModeQualifies(m.width, m.height)) continue;
        bool seen = false;
        for (int i = 1; i <= ModeCount && !seen; ++i)
            seen = ModeWidths[i] == m.width && ModeHeights[i] == m.height;
        if (seen || ModeCount >= 2499) continue;
        ++ModeCount;
        ModeWidths[ModeCount] = m.width;
        ModeHeights[ModeCount] = m.height;
        if (m.width == Settings[Width] && m.height == Settings[Height]) {
            Settings[ModeIndex] = ModeCount;
            ScreenWidth = m.width;
            ScreenHeight = m.height;
        }
    }
    Settings[Width] = ScreenWidth;
    Settings[Height] = ScreenHeight;
}
