// Display setup: the mode list, the virtual resolution and the crash marker.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "program/apply_graphics.h"
#include "program/startup.h"
#include "present/messages.h"
#include "tests/harness.h"

using Modes = std::vector<plat::DisplayMode>;

// In these cases, sizes repeated at other depths or refresh rates appear once, 1280x1024 and the
// 768-high sizes other than 1366 are left out, entries are 1-based, and ModeIndex is the requested
// size's place or 0 when it is absent, with 800x600 opened instead, as also happens with no modes.
TEST(ModeList, Rules) {
    struct Case {
        Modes modes;
        int reqW, reqH;
        std::vector<std::pair<int, int>> list;
        int openW, openH, index;
    };
    const Case cases[] = {
        {{{800, 600, 16, 60}, {800, 600, 32, 60}, {800, 600, 32, 75}}, 800, 600, {{800, 600}}, 800, 600, 1},
        {{{1280, 1024, 32, 60}, {800, 600, 32, 60}}, 1280, 1024, {{800, 600}}, 800, 600, 0},
        {{{1366, 768, 32, 60}, {1360, 768, 32, 60}, {1280, 768, 32, 60}}, 1366, 768, {{1366, 768}}, 1366, 768, 1},
        {{{1920, 1080, 32, 60}, {1280, 800, 32, 60}, {1024, 768, 32, 60}},
         1280, 800, {{1920, 1080}, {1280, 800}, {1024, 768}}, 1280, 800, 2},
        {{}, 1024, 768, {}, 800, 600, 0},
    };
    for (const Case& c : cases) {
        DefaultSettings();
        Screen = {};
        Config.Settings[Width] = c.reqW;
        Config.Settings[Height] = c.reqH;
        // BuildModeList reads these modes; they are unset again before the checks.
        plat::SetFakeModes(&c.modes);
        BuildModeList();
        plat::SetFakeModes(nullptr);
        ASSERT_EQ(Screen.ModeCount, int(c.list.size())) << c.reqW;
        for (int i = 1; i <= Screen.ModeCount; ++i) {
            EXPECT_EQ(Screen.ModeWidths[i], c.list[size_t(i - 1)].first);
            EXPECT_EQ(Screen.ModeHeights[i], c.list[size_t(i - 1)].second);
        }
        EXPECT_EQ(Config.Settings[Width], c.openW);
        EXPECT_EQ(Config.Settings[Height], c.openH);
        EXPECT_EQ(Screen.ScreenWidth, c.openW);
        EXPECT_EQ(Config.Settings[ModeIndex], c.index);
    }
}

// 16:9 sizes give 1600x900 and 16:10 sizes 1440x900, both wide; 4:3 and 5:4 sizes give 1280x960,
// not wide.
TEST(VirtualResolution, ByOpenedSize) {
    struct Case { int w, h, vw, vh, wide; };
    const Case cases[] = {
        {1366, 768, 1600, 900, 1}, {1920, 1080, 1600, 900, 1}, {1280, 800, 1440, 900, 1},
        {1680, 1050, 1440, 900, 1}, {1024, 768, 1280, 960, 0}, {800, 600, 1280, 960, 0},
        {1280, 1024, 1280, 960, 0},
    };
    for (const Case& c : cases) {
        int vw, vh, wide;
        VirtualSizeFor(c.w, c.h, vw, vh, wide);
        EXPECT_EQ(vw, c.vw) << c.w << "x" << c.h;
        EXPECT_EQ(vh, c.vh) << c.w << "x" << c.h;
        EXPECT_EQ(wide, c.wide) << c.w << "x" << c.h;
    }
}

static std::string LogText(const TempProgramDir& dir) {
    // The log is closed before Debug.txt is read.
    CloseDebugLog();
    return dir.Read("Debug.txt");
}

// With crash.dat and no Setup.ini, StartUp picks engine 1, logged as DirectX 9, deletes the marker
// once the build succeeds, writes DX9 to Setup.ini and logs 800x600 at depth 0.
TEST(ApplyGraphics, CrashMarkerTurnsOpenGLIntoDirectX9) {
    TempProgramDir dir;
    VirtualMachine vm;
    dir.Write("275/crash.dat", "");
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(Config.Settings[GfxEngine], 1);
    EXPECT_FALSE(dir.Exists("275/crash.dat")) << "a successful build removes the marker";
    ASSERT_TRUE(WriteSetup());
    EXPECT_NE(dir.Read("Setup.ini").find("GFX Engine = DX9\r\n"), std::string::npos);
    const std::string log = LogText(dir);
    EXPECT_NE(log.find("\tUsing DirectX 9 Driver\r\n"), std::string::npos);
    EXPECT_NE(log.find("\tResolution : 800x600,0\r\n"), std::string::npos);
}

// Engine 2, DirectX 7, chosen in Setup.ini stays as it is despite the marker.
TEST(ApplyGraphics, MarkerLeavesDirectX7Alone) {
    TempProgramDir dir;
    VirtualMachine vm;
    dir.Write("275/crash.dat", "");
    dir.Write("Setup.ini", "GFX Engine = DX7\r\n");
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(Config.Settings[GfxEngine], 2);
    EXPECT_NE(LogText(dir).find("\tUsing DirectX 7 Driver\r\n"), std::string::npos);
}

TEST(ApplyGraphics, FullscreenNeedsNoModeOfItsOwn) {
    // Full screen keeps the desktop's mode: a size offered at no usable
    // depth opens full screen all the same, logged at the desktop's depth.
    TempProgramDir dir;
    VirtualMachine vm;
    // Neither size is offered at 16 or 32 bits.
    const Modes modes = {{1024, 768, 15, 60}, {800, 600, 8, 60}};
    plat::SetFakeModes(&modes);
    dir.Write("Setup.ini", "Fullscreen = True\r\nWidth=1024\r\nHeight=768\r\n");
    ASSERT_TRUE(StartUp());
    plat::SetFakeModes(nullptr);
    EXPECT_EQ(Config.Settings[Fullscreen], 1);
    EXPECT_TRUE(plat::Fullscreen());
    // No message is queued about the unlisted size.
    EXPECT_TRUE(Messages.MessageList.empty());
    const std::string log = LogText(dir);
    EXPECT_NE(log.find("\tSetting to Fullscreen\r\n"), std::string::npos);
    // The depth logged is the desktop's, not that of any listed mode.
    EXPECT_NE(log.find("\tResolution : 1024x768," + std::to_string(plat::DesktopDepth()) + "\r\n"),
              std::string::npos);
}

TEST(ApplyGraphics, WidescreenModeLogsAndSetsVirtualSize) {
    TempProgramDir dir;
    VirtualMachine vm;
    const Modes modes = {{1280, 800, 32, 60}, {1366, 768, 32, 60}, {1366, 768, 24, 60}};
    plat::SetFakeModes(&modes);
    // "on" is read as true.
    dir.Write("Setup.ini", "Fullscreen = on\r\nWidth=1366\r\nHeight=768\r\n");
    ASSERT_TRUE(StartUp());
    plat::SetFakeModes(nullptr);
    EXPECT_EQ(Screen.VirtualWidth, 1600);
    EXPECT_EQ(Screen.VirtualHeight, 900);
    EXPECT_EQ(Config.Settings[Widescreen], 1);
    // 1366x768 is listed once, after 1280x800, so its index is 2.
    EXPECT_EQ(Config.Settings[ModeIndex], 2);
    const std::string log = LogText(dir);
    const std::string depth = std::to_string(plat::DesktopDepth());
    // The widescreen line comes directly after the resolution line.
    EXPECT_NE(log.find("\tResolution : 1366x768," + depth + "\r\n\tWidescreen mode!\r\n"), std::string::npos);
}
