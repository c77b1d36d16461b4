// display.cpp — the display sizes, the mode list and the virtual size rules.
#include "core/display.h"

#include <algorithm>
#include <iterator>

#include "core/settings.h"
#include "platform/platform.h"

DisplayState Screen;

// The test uses truncating integer division, so 1366 x 768 counts as 16:9: 1366 * 9 / 16 =
// 768.375, truncated to 768.
bool ModeQualifies(int w, int h) {
    return h == w * 10 / 16 || h == w * 9 / 16 || h == w * 3 / 4;
}

void VirtualSizeFor(int w, int h, int& vw, int& vh, int& wide) {
    wide = 0;
    vw = 1280;
    vh = 960;
    // A 16:9 size gives 1600 x 900 and a 16:10 size gives 1440 x 900; 4:3 and any other size keep
    // 1280 x 960 with wide 0.
    if (h == w * 9 / 16) { wide = 1; vw = 1600; vh = 900; }
    if (h == w * 10 / 16) { wide = 1; vw = 1440; vh = 900; }
}

void BuildModeList() {
    Screen.ModeCount = 0;
    for (const plat::DisplayMode& m : plat::ListModes()) {
        if (!ModeQualifies(m.width, m.height)) continue;
        bool seen = false;
        // A size the platform lists more than once is kept only once; entries start at index 1.
        for (int i = 1; i <= Screen.ModeCount && !seen; ++i)
            seen = Screen.ModeWidths[i] == m.width && Screen.ModeHeights[i] == m.height;
        if (seen || Screen.ModeCount >= 2499) continue;
        ++Screen.ModeCount;
        Screen.ModeWidths[Screen.ModeCount] = m.width;
        Screen.ModeHeights[Screen.ModeCount] = m.height;
        if (m.width == Config.Settings[Width] && m.height == Config.Settings[Height]) {
            Config.Settings[ModeIndex] = Screen.ModeCount;
            Screen.ScreenWidth = m.width;
            Screen.ScreenHeight = m.height;
        }
    }
    // When no listed mode matched the requested Width and Height, the settings fall back to the
    // current screen size.
    Config.Settings[Width] = Screen.ScreenWidth;
    Config.Settings[Height] = Screen.ScreenHeight;
}
