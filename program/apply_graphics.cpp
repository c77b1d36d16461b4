// apply_graphics.cpp — opening (or reopening) the display by the settings.
//
// Builds the mode list, picks the renderer (crash.dat turns OpenGL into
// DirectX 9), opens the window or full screen, fixes the virtual size and
// reloads every asset. crash.dat exists only while this runs.
#include "program/apply_graphics.h"

#include "core/display.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/messages.h"
#include "program/load_assets.h"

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

    // Full screen is a window over the whole desktop at its own mode, the
    // picture scaled to fit: possible at any size, at the desktop's depth.
    const int depth = Settings[Fullscreen] == 1 ? plat::DesktopDepth() : 0;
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
