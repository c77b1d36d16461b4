// display.cpp — mode list, renderer choice, crash marker and virtual size.
#include "core/display.h"

#include "core/assets.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/messages.h"

int ScreenWidth = 800, ScreenHeight = 600;
int VirtualWidth = 1280, VirtualHeight = 960;
int ModeWidths[2500];
int ModeHeights[2500];
int ModeCount = 0;
int FirstFrameShown = 0;

void DefaultDisplayState() {
    ScreenWidth = 800;
    ScreenHeight = 600;
    VirtualWidth = 1280;
    VirtualHeight = 960;
    ModeCount = 0;
    FirstFrameShown = 0;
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

void ApplyGraphics() {
    BuildModeList();
    LogLine("");
    LogLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    LogLine("Applying Graphical Settings");
    if (FirstFrameShown == 1) {
        plat::CloseDisplay();
        LogLine("\tChanged Graphics Mode ingame.");
    }
    if (plat::FileExists("crash.dat") && Settings[GfxEngine] == 0) Settings[GfxEngine] = 1;
    if (Settings[GfxEngine] == 1) LogLine("\tUsing DirectX 9 Driver");
    else if (Settings[GfxEngine] == 2) LogLine("\tUsing DirectX 7 Driver");
    else LogLine("\tUsing OpenGL Driver");

    int depth = 0;
    if (Settings[Fullscreen] == 1) {
        for (int d : {32, 24, 16})
            if (plat::ModeExists(ScreenWidth, ScreenHeight, d)) { depth = d; break; }
        if (depth == 0) AddMessage("Can't set to fullscreen in this resolution.", 1);
    }
    LogLine("\tResolution : " + Str(ScreenWidth) + "x" + Str(ScreenHeight) + "," + Str(depth));

    plat::WriteFileAtomic("crash.dat", "");
    plat::OpenDisplay(ScreenWidth, ScreenHeight, depth, 60, Settings[GfxEngine]);

    VirtualSizeFor(ScreenWidth, ScreenHeight, VirtualWidth, VirtualHeight, Settings[Widescreen]);
    if (ScreenHeight == ScreenWidth * 9 / 16) LogLine("\tWidescreen mode!");
    if (ScreenHeight == ScreenWidth * 10 / 16) LogLine("\tWidescreen mode B (10:16)!");
    plat::SetVirtualResolution(VirtualWidth, VirtualHeight);

    LoadCommonAssets();
    LoadGameAssets();
    LogLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    plat::DeleteFile("crash.dat");
}
