// apply_graphics.cpp — opening (or reopening) the display by the settings.
//
// Builds the mode list, picks the renderer (crash.dat turns OpenGL into
// DirectX 9), opens the window or full screen, fixes the virtual size and
// reloads every asset. crash.dat exists only while this runs. A display that
// will not open falls back to the last one that did; a rebuild never nests.
#include "program/apply_graphics.h"

#include <cstdio>
#include <vector>

#include "core/display.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/messages.h"
#include "program/load_assets.h"

// Opens the display; when that fails, the last display that worked, then a
// plain 800 x 600 window on the software renderer. Returns the depth opened.
static int OpenWithFallback(int depth) {
    if (plat::OpenDisplay(Screen.ScreenWidth, Screen.ScreenHeight, depth, 60, Config.Settings[GfxEngine])) return depth;
    const std::string wanted = Str(Screen.ScreenWidth) + "x" + Str(Screen.ScreenHeight) + "," + Str(depth);
    LogLine("\tCould not open " + wanted);
    struct Choice { int width, height, depth, fullscreen, renderer; };
    std::vector<Choice> fallbacks;
    if (Screen.GoodWidth > 0 && Screen.GoodHeight > 0) fallbacks.push_back({Screen.GoodWidth, Screen.GoodHeight, Screen.GoodDepth, Screen.GoodFullscreen, Screen.GoodRenderer});
    fallbacks.push_back({800, 600, 0, 0, 2});
    for (const Choice& c : fallbacks) {
        if (!plat::OpenDisplay(c.width, c.height, c.depth, 60, c.renderer)) {
            LogLine("\tCould not open " + Str(c.width) + "x" + Str(c.height) + "," + Str(c.depth) + " either");
            continue;
        }
        Screen.ScreenWidth = c.width;
        Screen.ScreenHeight = c.height;
        Config.Settings[Fullscreen] = c.fullscreen;
        Config.Settings[GfxEngine] = c.renderer;
        LogLine("\tBack to " + Str(c.width) + "x" + Str(c.height) + "," + Str(c.depth));
        AddMessage("Couldn't open " + wanted + " - back to " + Str(c.width) + "x" + Str(c.height) + ".", 1);
        return c.depth;
    }
    LogLine("ERROR : no display could be opened");
    CloseDebugLog();
    std::fprintf(stderr, "mrdangleton: no display could be opened (tried %s and the fallbacks)\n", wanted.c_str());
    plat::Exit(1);
}

// The opened size is the requested one from now on, with its place in the mode list.
static void KeepOpenedSize() {
    Config.Settings[Width] = Screen.ScreenWidth;
    Config.Settings[Height] = Screen.ScreenHeight;
    for (int i = 1; i <= Screen.ModeCount; ++i)
        if (Screen.ModeWidths[i] == Screen.ScreenWidth && Screen.ModeHeights[i] == Screen.ScreenHeight) Config.Settings[ModeIndex] = i;
}

void ApplyGraphics() {
    // "Apply" runs inside a frame, and the reload runs frames of its own:
    // a rebuild never starts inside another.
    if (Screen.DisplayRebuilding) return;
    Screen.DisplayRebuilding = 1;
    BuildModeList();
    LogLine("");
    LogLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    LogLine("Applying Graphical Settings");
    if (Screen.FirstFrameShown == 1) {
        plat::CloseDisplay();
        LogLine("\tChanged Graphics Mode ingame.");
    }
    if (plat::FileExists("crash.dat") && Config.Settings[GfxEngine] == 0) Config.Settings[GfxEngine] = 1;
    if (Config.Settings[GfxEngine] == 1) LogLine("\tUsing DirectX 9 Driver");
    else if (Config.Settings[GfxEngine] == 2) LogLine("\tUsing DirectX 7 Driver");
    else LogLine("\tUsing OpenGL Driver");

    // Full screen is a window over the whole desktop at its own mode, the
    // picture scaled to fit: possible at any size, at the desktop's depth.
    int depth = Config.Settings[Fullscreen] == 1 ? plat::DesktopDepth() : 0;
    LogLine("\tResolution : " + Str(Screen.ScreenWidth) + "x" + Str(Screen.ScreenHeight) + "," + Str(depth));

    plat::WriteFileAtomic("crash.dat", "");
    depth = OpenWithFallback(depth);
    Screen.GoodWidth = Screen.ScreenWidth;
    Screen.GoodHeight = Screen.ScreenHeight;
    Screen.GoodDepth = depth;
    Screen.GoodFullscreen = Config.Settings[Fullscreen];
    Screen.GoodRenderer = Config.Settings[GfxEngine];
    KeepOpenedSize();

    VirtualSizeFor(Screen.ScreenWidth, Screen.ScreenHeight, Screen.VirtualWidth, Screen.VirtualHeight, Config.Settings[Widescreen]);
    if (Screen.ScreenHeight == Screen.ScreenWidth * 9 / 16) LogLine("\tWidescreen mode!");
    if (Screen.ScreenHeight == Screen.ScreenWidth * 10 / 16) LogLine("\tWidescreen mode B (10:16)!");
    plat::SetVirtualResolution(Screen.VirtualWidth, Screen.VirtualHeight);

    LoadCommonAssets();
    LoadGameAssets();
    LogLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    plat::DeleteFile("crash.dat");
    Screen.DisplayRebuilding = 0;
}
