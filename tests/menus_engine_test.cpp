// The engine self-test: budgets and ESS from what a machine holds (the
// slow-system mode only where skipping frames helps), the log block line for
// line, the real sprite drawing, the quiet hot keys and the settings panel
// during it, and the renderer marker after quitting in the middle of it.
//
// A "machine" here is the virtual clock plus a cost for drawing a frame's
// sprites: the hook advances the clock, PresentFrame paces. Frames of 15 ms
// keep to the pacing's 16.5 ms (60 fps); eight frames of 17 ms are exactly
// 58 fps, of 20 ms 50 fps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/display.h"
#include "core/log.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "menus/engine_test.h"
#include "menus/settings_panel.h"
#include "present/draw.h"
#include "present/frame.h"
#include "program/apply_graphics.h"
#include "program/startup.h"
#include "tests/harness.h"

namespace {

// Frame time in milliseconds for a count of sprites: fastMs up to fastUpTo,
// then midMs up to midUpTo, then slowMs.
struct Machine {
    int fastUpTo, midMs, midUpTo, slowMs;
    int FrameMs(int sprites) const {
        if (sprites <= fastUpTo) return 15;
        if (sprites <= midUpTo) return midMs;
        return slowMs;
    }
};

// Installs the machine as the sprite-drawing stand-in and switches the test
// on. A frame slower than the pacing's period takes the drawing's time (the
// presenter does not wait after it); a quicker one is paced to the period.
void Install(plat::VirtualClock& clock, Machine m, std::vector<int>* counts = nullptr) {
    SelfTestHooks.skip = false;
    SelfTestHooks.drawSprites = [&clock, m, counts](int count) {
        const int sprites = count - 1;
        // The counts measured, in order (not the slow-mode check's lower count after them).
        if (counts && (counts->empty() || counts->back() < sprites)) counts->push_back(sprites);
        const int ms = m.FrameMs(sprites);
        if (ms > 15) clock.now += uint32_t(ms);
    };
}

// The lines from "Starting Engine Test" on.
std::vector<std::string> EngineTestBlock(const TempProgramDir& dir) {
    const std::vector<std::string> lines = LogLines(dir);
    const auto from = std::find(lines.begin(), lines.end(), "Starting Engine Test");
    return std::vector<std::string>(from, lines.end());
}

// No display: only the verdict matters, and drawing nothing is fastest.
struct SelfTestVerdict : ::testing::Test {
    TempProgramDir dir{false};
    VirtualMachine vm;
    void SetUp() override {
        plat::ChangeDir(dir.files);
        OpenDebugLog();
        Frame.LastPresentTime = vm.clock.now;
    }
};

}  // namespace

// Every frame costs the machine `ms`, whatever it draws (the first poll of
// each frame, the parity telling frames apart): a machine whose empty frame
// is too slow.
void SlowEveryFrame(VirtualMachine& vm, int ms) {
    auto parity = std::make_shared<int>(-1);
    vm.input.onPoll = [&vm, ms, parity](uint64_t, plat::InputState&) {
        if (*parity == Drawing.FrameParity) return;
        *parity = Drawing.FrameParity;
        vm.clock.now += uint32_t(ms);
    };
}

TEST_F(SelfTestVerdict, BudgetsAndSlowModeFollowWhatTheMachineHolds) {
    const int all = 20000;
    const struct Case {
        const char* what;
        int essBefore;
        Machine machine;
        int main, glow, particles, essAfter, lastCount;
    } cases[] = {
        {"holds 60 everywhere", 0, {all, 15, all, 15}, 8000, 8000, 4000, 0, 20000},
        {"falls below at 3500", 0, {3000, 20, all, 20}, 1200, 1200, 600, 0, 3500},
        {"exactly 58 at 3000 holds and stops", 0, {2500, 17, 3000, 20}, 1200, 1200, 600, 0, 3000},
        {"falls below at 1000, holds with every second frame", 0, {500, 20, all, 20}, 1000, 500, 250, 1, 1000},
        {"holds only 2000: best below 2500", 0, {2000, 20, all, 20}, 1000, 800, 400, 1, 2500},
        {"slow mode, holds 30 up to 4000", 1, {500, 20, 4000, 40}, 1600, 1600, 800, 1, 4500},
        {"slow mode, holds 60 only to 2000, 30 to 6000", 1, {2000, 20, 6000, 40}, 2400, 2400, 1200, 1, 6500},
        {"slow mode, holds 60 up to 4000 again", 1, {4000, 20, all, 20}, 1600, 1600, 800, 0, 20000},
        {"slow mode, holds 60 everywhere again", 1, {all, 15, all, 15}, 8000, 8000, 4000, 0, 20000},
    };
    for (const Case& c : cases) {
        Config.Settings[ESS] = c.essBefore;
        std::vector<int> counts;
        Install(vm.clock, c.machine, &counts);
        EngineTest(60, 2);
        EXPECT_EQ(Drawing.DrawLimit[1], c.main) << c.what;
        EXPECT_EQ(Drawing.DrawLimit[2], c.glow) << c.what;
        EXPECT_EQ(Drawing.DrawLimit[3], c.particles) << c.what;
        EXPECT_EQ(Config.Settings[ESS], c.essAfter) << c.what;
        ASSERT_FALSE(counts.empty()) << c.what;
        EXPECT_EQ(counts.front(), 500) << c.what;
        EXPECT_EQ(counts.back(), c.lastCount) << c.what << ": the last count measured";
        EXPECT_EQ(int(counts.size()), c.lastCount / 500) << c.what << ": every count in steps of 500";
        EXPECT_EQ(Frame.HotKeysQuiet, 0) << c.what;
    }
}

TEST_F(SelfTestVerdict, LogBlockLineForLine) {
    const struct Case {
        const char* what;
        int essBefore;
        Machine machine;
        std::vector<std::string> block;
    } cases[] = {
        {"fails at 3500",
         0,
         {3000, 20, 20000, 20},
         {"Starting Engine Test", "Aiming for 60,2", "Test Complete", "", "Engine Test Results", "",
          "\tMaximum Sprites Allowed for 60 Frames Per Second", "\tMain sprites : 1200", "\tGlowy Sprites : 1200",
          "\tParticles : 600", "", ""}},
        {"fails at 1000: the limits before the floors, then the fallback",
         0,
         {500, 20, 20000, 20},
         {"Starting Engine Test", "Aiming for 60,2", "Test Complete", "", "Engine Test Results", "",
          "\tMaximum Sprites Allowed for 60 Frames Per Second", "\tMain sprites : 0", "\tGlowy Sprites : 0",
          "\tParticles : 0", "", "Settings Overwritten, Set to Default Lower Limits at 30fps.", ""}},
        {"slow mode aims at 30 and says so whatever the result",
         1,
         {500, 20, 4000, 40},
         {"Starting Engine Test", "Aiming for 30,2", "Test Complete", "", "Engine Test Results", "",
          "\tMaximum Sprites Allowed for 30 Frames Per Second", "\tMain sprites : 1600", "\tGlowy Sprites : 1600",
          "\tParticles : 800", "", "Settings Overwritten, Set to Default Lower Limits at 30fps.", ""}},
        {"slow mode left when the machine holds 60 again",
         1,
         {4000, 20, 20000, 20},
         {"Starting Engine Test", "Aiming for 30,2", "Test Complete", "", "Engine Test Results", "",
          "\tMaximum Sprites Allowed for 60 Frames Per Second", "\tMain sprites : 1600", "\tGlowy Sprites : 1600",
          "\tParticles : 800", "", "Slow System Switched Off, This Machine Holds 60fps.", ""}},
    };
    for (const Case& c : cases) {
        OpenDebugLog();
        Config.Settings[ESS] = c.essBefore;
        Install(vm.clock, c.machine);
        EngineTest(60, 2);
        EXPECT_EQ(EngineTestBlock(dir), c.block) << c.what;
    }
}

// In the slow-system mode only every second frame is presented, so the
// frames alternate between quick (hidden) and slow (shown). Quick 15 ms and
// slow 100 ms frames are 17 frames a second, far below 30, although a running
// average of the single frames' rates would stay above 28 after either kind.
// Skipping frames does not bring such a machine back to 60 either, so it
// leaves the mode: it would only show half the pictures at the same speed.
TEST_F(SelfTestVerdict, AlternatingFramesAreRatedByTheirRealRate) {
    Config.Settings[ESS] = 1;
    SelfTestHooks.skip = false;
    SelfTestHooks.drawSprites = [this](int count) {
        if (count > 501 && ShownFrame()) vm.clock.now += 99;
    };
    EngineTest(60, 2);
    EXPECT_EQ(SelfTest.EngineTestBest, 0);
    EXPECT_EQ(Drawing.DrawLimit[1], 1000);
    EXPECT_EQ(Config.Settings[ESS], 0);
}

// Where skipping frames helps (the sprites are what is slow) the machine is
// put into the slow-system mode; where every frame is slow however little
// it draws, it is not, and the log says why.
TEST_F(SelfTestVerdict, SlowModeOnlyWhereSkippingFramesBringsTheRateBack) {
    const struct Case {
        const char* what;
        int essBefore, everyFrameMs;
        Machine machine;
        int essAfter;
        std::string lastLine;
    } cases[] = {
        {"sprites are slow: skipping helps", 0, 0, {500, 30, 20000, 30}, 1,
         "Settings Overwritten, Set to Default Lower Limits at 30fps."},
        {"every frame is slow: skipping does not help", 0, 25, {20000, 15, 20000, 15}, 0,
         "Set to Default Lower Limits, All Frames Drawn: Skipping Frames Does Not Bring Back 60fps."},
        {"a stored slow mode that does not help is left", 1, 40, {20000, 15, 20000, 15}, 0,
         "Set to Default Lower Limits, All Frames Drawn: Skipping Frames Does Not Bring Back 60fps."},
    };
    for (const Case& c : cases) {
        OpenDebugLog();
        Config.Settings[ESS] = c.essBefore;
        Install(vm.clock, c.machine);
        if (c.everyFrameMs > 0) SlowEveryFrame(vm, c.everyFrameMs);
        EngineTest(60, 2);
        vm.input.onPoll = nullptr;
        EXPECT_EQ(Config.Settings[ESS], c.essAfter) << c.what;
        EXPECT_EQ(Drawing.DrawLimit[1], 1000) << c.what;
        EXPECT_EQ(Drawing.DrawLimit[2], 500) << c.what;
        EXPECT_EQ(Drawing.DrawLimit[3], 250) << c.what;
        const std::vector<std::string> block = EngineTestBlock(dir);
        ASSERT_GE(block.size(), 2u) << c.what;
        EXPECT_EQ(block[block.size() - 2], c.lastLine) << c.what;
    }
}

TEST_F(SelfTestVerdict, ThirtyIntroFramesThenEightPerCountAndTheOverlayOff) {
    Install(vm.clock, {3000, 20, 20000, 20});
    SelfTestHooks.ceiling = 20000;
    Frame.ShowOverlay = 1;
    const uint64_t before = plat::PresentCount();
    EngineTest(60, 2);
    EXPECT_EQ(plat::PresentCount() - before, 30u + 7u * 8u) << "counts 500 to 3500";
    EXPECT_EQ(Frame.ShowOverlay, 0);
    EXPECT_EQ(SelfTest.EngineTestBest, 3000);
}

TEST_F(SelfTestVerdict, TheCeilingBoundsTheLoopAndSkipChangesNothing) {
    Install(vm.clock, {20000, 15, 20000, 15});
    SelfTestHooks.ceiling = 3000;
    EngineTest(60, 2);
    EXPECT_EQ(SelfTest.EngineTestBest, 3000);
    EXPECT_EQ(Drawing.DrawLimit[1], 1200);

    SelfTestHooks.skip = true;
    Drawing.DrawLimit[1] = 77;
    Config.Settings[ESS] = 1;
    const uint64_t before = plat::PresentCount();
    EngineTest(60, 2);
    EXPECT_EQ(plat::PresentCount(), before);
    EXPECT_EQ(Drawing.DrawLimit[1], 77);
    EXPECT_EQ(Config.Settings[ESS], 1);
}

// A real start-up draws the sprites for real: each count's frames draw
// exactly 500 more primitives than the count before, inside the marker
// window, and the log block sits in the display's block.
TEST(SelfTest, RealSpritesDuringStartUpInsideTheMarkerWindow) {
    TempProgramDir dir;
    VirtualMachine vm;
    SelfTestHooks.skip = false;
    SelfTestHooks.ceiling = 2500;  // the lowest count whose budgets need no slow-mode check after it
    std::vector<uint64_t> drawsPerFrame;
    uint64_t lastDraws = 0;
    bool markerWhileQuiet = true;
    int quietFrames = 0;
    vm.input.onPoll = [&](uint64_t, plat::InputState&) {
        if (Frame.HotKeysQuiet == 1) {
            ++quietFrames;
            markerWhileQuiet = markerWhileQuiet && dir.Exists("275/crash.dat");
        }
        drawsPerFrame.push_back(plat::DrawCalls() - lastDraws);
        lastDraws = plat::DrawCalls();
    };
    ASSERT_TRUE(StartUp());
    vm.input.onPoll = nullptr;
    EXPECT_GT(quietFrames, 0);
    EXPECT_TRUE(markerWhileQuiet) << "the test runs while crash.dat exists";
    EXPECT_FALSE(dir.Exists("275/crash.dat"));
    EXPECT_EQ(SelfTest.EngineTestBest, 2500) << "on the virtual clock every count holds";

    // Polls happen once per Present (and per pacing sleep, which draws
    // nothing): keep the frames that drew anything.
    std::vector<uint64_t> frames;
    for (uint64_t d : drawsPerFrame)
        if (d > 0) frames.push_back(d);
    ASSERT_GE(frames.size(), 16u);
    const size_t n = frames.size();
    // The last 16 drawing frames are the counts 2000 and 2500.
    const uint64_t at2000 = frames[n - 16], at2500 = frames[n - 8];
    for (size_t i = n - 16; i < n - 8; ++i) EXPECT_EQ(frames[i], at2000);
    for (size_t i = n - 8; i < n; ++i) EXPECT_EQ(frames[i], at2500);
    EXPECT_EQ(at2500 - at2000, 500u);
    EXPECT_GT(at2000, 2001u);

    const std::vector<std::string> lines = LogLines(dir);
    const auto start = std::find(lines.begin(), lines.end(), "Starting Engine Test");
    const auto applying = std::find(lines.begin(), lines.end(), "Applying Graphical Settings");
    ASSERT_NE(start, lines.end());
    ASSERT_LT(applying, start);
    const auto closing = std::find(start, lines.end(), "-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    EXPECT_NE(closing, lines.end()) << "the block closes after the test";
    EXPECT_NE(std::find(start, closing, "\tMain sprites : 1000"), closing);
}

namespace {

// A start-up whose self-test runs on a fast machine, bounded for speed.
struct SelfTestStart : ::testing::Test {
    TempProgramDir dir;
    VirtualMachine vm;
    void SetUp() override {
        Install(vm.clock, {20000, 15, 20000, 15});
        SelfTestHooks.ceiling = 3000;
    }
};

}  // namespace

// Escape (in a game), Tab, F11 and F12 pressed during the test, as after an
// "Apply" in the middle of a game: no pause menu, no panel, no picture, no
// overlay, neither during nor after it; afterwards Tab works again.
TEST_F(SelfTestStart, HotKeysStayQuietDuringTheTest) {
    ASSERT_TRUE(StartUp());
    plat::FlushInput();
    Program.InGame = 1;
    int quietFrames = 0;
    bool sawPause = false, sawPanel = false, sawOverlay = false;
    struct PauseMenuOpened {};  // it would wait for the player: leave at once
    vm.input.onPoll = [&](uint64_t, plat::InputState& st) {
        if (Program.InGame == 2) throw PauseMenuOpened{};
        if (Frame.HotKeysQuiet != 1) return;
        ++quietFrames;
        if (quietFrames == 5) st.Press(KeyEscape);
        for (int key : {KeyTab, KeyF11, KeyF12}) {
            if (quietFrames % 6 == 1) st.Press(key);
            if (quietFrames % 6 == 3) st.Release(key);
        }
        sawPanel = sawPanel || Frame.SettingsOpen != 0;
        sawOverlay = sawOverlay || Frame.ShowOverlay != 0;
    };
    try {
        ApplyGraphics();
    } catch (const PauseMenuOpened&) {
        sawPause = true;
    }
    vm.input.onPoll = nullptr;
    EXPECT_FALSE(sawPause);
    ASSERT_GT(quietFrames, 40);
    EXPECT_FALSE(sawPanel);
    EXPECT_FALSE(sawOverlay);
    for (int key : {KeyEscape, KeyTab, KeyF11, KeyF12}) plat::Input().Release(key);
    Program.InGame = 0;
    for (int i = 0; i < 3; ++i) PresentFrame();
    EXPECT_EQ(Frame.SettingsOpen, 0) << "no Tab press is kept for after the test";
    EXPECT_EQ(Frame.ShowOverlay, 0);
    EXPECT_FALSE(dir.Exists("Setup.ini")) << "Tab would have saved the settings";
    bool picture = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.files))
        picture = picture || e.path().extension() == ".png";
    EXPECT_FALSE(picture) << "F11 would have saved a screenshot";

    plat::Input().Press(KeyTab);
    PresentFrame();
    EXPECT_EQ(Frame.SettingsOpen, 1) << "after the test Tab opens the panel";
}

// The settings panel sits out the frames of a display rebuild: with the
// panel open, the pointer resting on player 1's "up" button and a key held
// all through the self-test, nothing on the panel changes (the button would
// otherwise take the held key as its binding).
TEST_F(SelfTestStart, ThePanelSitsOutTheSelfTestsFrames) {
    ASSERT_TRUE(StartUp());
    Frame.SettingsOpen = 1;
    for (int i = 0; i < 60 && Panel.SettingsSlide < 20; ++i) PresentFrame();
    ASSERT_EQ(Panel.SettingsSlide, 20);
    plat::Input().pointerX = 320;  // player 1's "up" button: (300, 30) to (348, 78) on the open panel
    plat::Input().pointerY = 50;
    PresentFrame();
    ASSERT_EQ(Drawing.PointerX, 320);
    const std::vector<int> bindings(std::begin(Config.Bindings), std::end(Config.Bindings));
    const std::vector<int> settings(std::begin(Config.Settings), std::end(Config.Settings));
    int quietFrames = 0;
    vm.input.onPoll = [&](uint64_t, plat::InputState& st) {
        if (Frame.HotKeysQuiet != 1) return;
        if (++quietFrames == 3) st.Press(KeyC);
    };
    ApplyGraphics();
    vm.input.onPoll = nullptr;
    ASSERT_GT(quietFrames, 40);
    EXPECT_EQ(std::vector<int>(std::begin(Config.Bindings), std::end(Config.Bindings)), bindings);
    EXPECT_EQ(std::vector<int>(std::begin(Config.Settings), std::end(Config.Settings)), settings);
    EXPECT_EQ(Panel.SettingsSlide, 20);
    EXPECT_EQ(Frame.SettingsOpen, 1);
    plat::Input().Release(KeyC);
}

// Alt+F4 or the close box during the test runs the farewell, which removes
// the marker: quitting is not a crash, so the next start keeps OpenGL.
TEST_F(SelfTestStart, QuittingDuringTheTestLeavesNoMarker) {
    for (const bool closeBox : {false, true}) {
        ResetProgramState();
        plat::FlushInput();
        uint32_t quitAt = 0;
        bool markerBeforeQuit = false;
        int quietFrames = 0;
        vm.input.onPoll = [&](uint64_t, plat::InputState& st) {
            if (Frame.HotKeysQuiet == 1 && ++quietFrames == 50 && !quitAt) {
                markerBeforeQuit = dir.Exists("275/crash.dat");
                if (closeBox) st.closeRequested = true;
                else st.Press(KeyLeftAlt), st.Press(KeyF4);
                quitAt = vm.clock.now;
            }
            if (quitAt && vm.clock.now > quitAt + 300) {
                st.Release(KeyLeftAlt), st.Release(KeyF4);
                st.Press(KeySpace);
            }
        };
        EXPECT_EQ(ExitCodeOf([] { StartUp(); }), 0) << closeBox;
        vm.input.onPoll = nullptr;
        plat::Input().Release(KeySpace);
        ASSERT_NE(quitAt, 0u) << closeBox;
        EXPECT_TRUE(markerBeforeQuit) << closeBox;
        EXPECT_FALSE(dir.Exists("275/crash.dat")) << closeBox << ": an orderly exit removes the marker";
        const std::string setup = dir.Read("Setup.ini");
        EXPECT_NE(setup.find("GFX Engine = OpenGL\r\n"), std::string::npos) << closeBox;
        const std::vector<std::string> lines = LogLines(dir);
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Test Complete"), lines.end()) << closeBox;
        EXPECT_EQ(lines.back(), "Play again, soon!!") << closeBox;
        plat::Shutdown();
    }
}

// A start whose stored settings say "slow system" on a machine that now
// holds 60 fps leaves that mode, and the next save stores it off.
TEST_F(SelfTestStart, AStoredSlowVerdictDoesNotOutliveAFastMeasurement) {
    dir.Write("Setup.ini", "ESS=1 ; This is a slow system, and things must run a wee bit slower for it.  Awww..\r\n");
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(Config.Settings[ESS], 0);
    EXPECT_EQ(Drawing.DrawLimit[1], 1200);
    ASSERT_TRUE(WriteSetup());
    EXPECT_EQ(dir.Read("Setup.ini").find("ESS=1"), std::string::npos);
}
