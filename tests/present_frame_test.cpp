// PresentFrame: the frame-rate average, pacing on the virtual clock, the
// slow-system mode, the hot keys, the overlay, the pointer, the pause menu
// it opens and the ways out of the program.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <functional>

#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "tests/support/doubles.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "tests/harness.h"

namespace {

struct FrameTest : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        Assets.IconStrip = plat::LoadImage(dir.files + "Common/icons.png", 16, 16, 64, plat::ImageMasked | plat::ImageFiltered);
        ASSERT_EQ(chdir((dir.files + "275").c_str()), 0);
        Frame.LastPresentTime = vm.clock.now;
    }

    bool AnyLit(int x0, int y0, int x1, int y1) {
        std::vector<uint32_t> px;
        int w, h;
        if (!plat::ReadPixels(px, w, h)) return false;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu) return true;
        return false;
    }
    int PngFilesInFiles() {
        int n = 0;
        if (DIR* d = opendir(dir.files.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) ++n;
            }
            closedir(d);
        }
        return n;
    }
    // Runs the scripted callback on every input poll (frame = presents so far).
    void OnPoll(std::function<void(uint64_t, plat::InputState&)> f) { vm.input.onPoll = std::move(f); }
};

}  // namespace

TEST(FrameRate, RunningAverageInIntegers) {
    struct Case { int fps, frameTime, want; };
    const Case cases[] = {{60, 16, 60}, {60, 15, 62}, {60, 33, 50}, {0, 15, 22}, {30, 1000, 20}, {60, 0, 373}};
    for (const Case& c : cases) EXPECT_EQ(NextFps(c.fps, c.frameTime), c.want) << c.fps << " " << c.frameTime;
}

TEST(FramePacing, DeadlinesAndResynchronisation) {
    const double P = FramePeriodMs;
    EXPECT_GT(1000.0 / P, 60.0) << "slightly above 60";
    EXPECT_LT(1000.0 / P, 61.0);
    struct Case { double late; int waited; double wantDue, wantDeadline; };
    const Case cases[] = {
        {0, 17, P, P},             // on time: due one period after the last deadline
        {3, 14, P - 3, P - 3},     // the last one ended 3 ms late: 3 ms less to wait
        {0, 33, P, P},             // late by less than a period: keeps the deadlines
        {0, 34, P, 34},            // more than a period late: deadlines afresh from now
        {20, 40, P - 20, 40},
    };
    for (const Case& c : cases) {
        const double due = DueAfter(c.late, P);
        EXPECT_DOUBLE_EQ(due, c.wantDue) << c.late;
        EXPECT_DOUBLE_EQ(Deadline(c.waited, due, P), c.wantDeadline) << c.late << " " << c.waited;
    }
}

namespace {

// The virtual moments of the presentations made while it is installed, each
// of which costs the clock costMs (the time spent inside the presentation).
struct PresentTimes {
    std::vector<uint32_t> at;
    uint64_t seen = 0;
    void Install(VirtualMachine& vm, int costMs) {
        seen = plat::PresentCount();
        vm.input.onPoll = [this, &vm, costMs](uint64_t frame, plat::InputState&) {
            if (frame == seen) return;
            seen = frame;
            vm.clock.now += uint32_t(costMs);
            at.push_back(vm.clock.now);
        };
    }
    double MeanInterval() const { return at.size() < 2 ? 0 : double(at.back() - at.front()) / double(at.size() - 1); }
    std::vector<uint32_t> Intervals() const {
        std::vector<uint32_t> d;
        for (size_t i = 1; i < at.size(); ++i) d.push_back(at[i] - at[i - 1]);
        return d;
    }
};

}  // namespace

// Whatever presenting costs (and whatever the frame's drawing costs, up to
// the period), the pictures come 16 to 17 ms apart on average.
TEST_F(FrameTest, PresentsEveryPeriodWhateverPresentingCosts) {
    struct Case { int presentMs, drawMs; };
    const Case cases[] = {{0, 0}, {3, 0}, {10, 0}, {3, 10}, {10, 5}};
    for (const Case& c : cases) {
        PresentTimes times;
        times.Install(vm, c.presentMs);
        for (int i = 0; i < 120; ++i) {
            vm.clock.now += uint32_t(c.drawMs);
            PresentFrame();
        }
        vm.input.onPoll = nullptr;
        ASSERT_EQ(times.at.size(), 120u);
        EXPECT_GE(times.MeanInterval(), 16.0) << c.presentMs << " + " << c.drawMs;
        EXPECT_LE(times.MeanInterval(), 17.0) << c.presentMs << " + " << c.drawMs;
        EXPECT_GE(Frame.Fps, 58) << c.presentMs << " + " << c.drawMs;
        EXPECT_LE(Frame.Fps, 63) << c.presentMs << " + " << c.drawMs;
    }
}

// A stall of 40 ms is followed by frames one period apart, not by a burst
// that makes up for the lost time.
TEST_F(FrameTest, AStallIsFollowedByAResynchronisation) {
    PresentTimes times;
    times.Install(vm, 3);
    for (int i = 0; i < 30; ++i) {
        if (i == 15) vm.clock.now += 40;
        PresentFrame();
    }
    vm.input.onPoll = nullptr;
    const std::vector<uint32_t> d = times.Intervals();
    ASSERT_EQ(d.size(), 29u);
    EXPECT_GE(d[14], 40u) << "the stalled frame";
    for (size_t i = 15; i < d.size(); ++i) {
        EXPECT_GE(d[i], 16u) << "frame " << i + 1 << " after the stall";
        EXPECT_LE(d[i], 17u) << "frame " << i + 1 << " after the stall";
    }
}

// The clock's wrap-around neither stalls the wait nor ends it early.
TEST_F(FrameTest, PacingAcrossTheClocksWrapAround) {
    Frame.LastPresentTime = vm.clock.now = 0xFFFFFFF0u;
    Frame.PaceLate = 0;
    PresentTimes times;
    times.Install(vm, 2);
    for (int i = 0; i < 10; ++i) PresentFrame();
    vm.input.onPoll = nullptr;
    for (uint32_t d : times.Intervals()) {
        EXPECT_GE(d, 16u);
        EXPECT_LE(d, 17u);
    }
    EXPECT_LT(vm.clock.now, 1000u) << "the clock wrapped";
}

// In the slow-system mode the frames still come 60 a second (the game's
// simulation counts them), and only every second one is presented.
TEST_F(FrameTest, SlowSystemSimulatesSixtyAndPresentsThirty) {
    Config.Settings[ESS] = 1;
    PresentTimes times;
    times.Install(vm, 10);
    const uint32_t start = vm.clock.now;
    int frames = 0;
    while (vm.clock.now - start < 1000) {
        vm.clock.now += 4;  // drawing
        PresentFrame();
        ++frames;
    }
    vm.input.onPoll = nullptr;
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 62);
    EXPECT_NEAR(double(times.at.size()), frames / 2.0, 1.0);
    EXPECT_GE(times.MeanInterval(), 32.0);
    EXPECT_LE(times.MeanInterval(), 34.0);
}

// Paused behind other windows the pause menu's frames come five a second;
// back in front, sixty again.
TEST_F(FrameTest, PausedInTheBackgroundDrawsFiveFramesASecond) {
    Program.InGame = 2;
    plat::Input().background = true;
    PresentTimes times;
    times.Install(vm, 1);
    for (int i = 0; i < 6; ++i) PresentFrame();
    for (uint32_t d : times.Intervals()) {
        EXPECT_GE(d, 200u);
        EXPECT_LE(d, 201u);
    }
    Program.InGame = 1;
    times.at.clear();
    PresentFrame();
    PresentFrame();
    EXPECT_LE(times.Intervals().at(0), 17u) << "only the pause menu idles";
    Program.InGame = 2;
    plat::Input().background = false;
    times.at.clear();
    for (int i = 0; i < 4; ++i) PresentFrame();
    for (uint32_t d : times.Intervals()) EXPECT_LE(d, 17u) << "the focus is back";
    vm.input.onPoll = nullptr;
    Program.InGame = 0;
}

TEST_F(FrameTest, FpsFollowsThePacedFrames) {
    Frame.Fps = 60;
    for (int i = 0; i < 50; ++i) {
        PresentFrame();
        EXPECT_GE(Frame.FrameTime, 16);
        EXPECT_LE(Frame.FrameTime, 17);
    }
    EXPECT_GE(Frame.Fps, 59);
    EXPECT_LE(Frame.Fps, 61);
    EXPECT_EQ(Frame.FpsShown, Frame.Fps);
}

TEST_F(FrameTest, SlowSystemPresentsEverySecondFrame) {
    Config.Settings[ESS] = 1;
    std::vector<int> presented;
    for (int i = 0; i < 4; ++i) {
        const uint64_t before = plat::PresentCount();
        const int parity = Drawing.FrameParity;
        PresentFrame();
        presented.push_back(int(plat::PresentCount() - before));
        EXPECT_EQ(Drawing.FrameParity, 1 - parity);
    }
    EXPECT_EQ(presented, (std::vector<int>{1, 0, 1, 0}));
    Config.Settings[ESS] = 0;
    const uint64_t before = plat::PresentCount();
    PresentFrame();
    PresentFrame();
    EXPECT_EQ(plat::PresentCount() - before, 2u);
}

TEST_F(FrameTest, F11WaitsForAShownFrameWhileTabAndF12ActAtOnce) {
    Config.Settings[ESS] = 1;
    Drawing.FrameParity = 1;  // this frame will not be shown
    plat::Input().Press(KeyF11);
    plat::Input().Press(KeyTab);
    plat::Input().Press(KeyF12);
    PresentFrame();
    EXPECT_EQ(Frame.SettingsOpen, 1);
    EXPECT_EQ(Frame.ShowOverlay, 1);
    EXPECT_TRUE(dir.Exists("Setup.ini")) << "Tab stores the settings";
    EXPECT_EQ(PngFilesInFiles(), 0);
    PresentFrame();
    EXPECT_EQ(PngFilesInFiles(), 1) << "the shot is taken on the next shown frame";
    ASSERT_FALSE(Messages.MessageList.empty());
    EXPECT_EQ(Messages.MessageList.back()->txt, "Saved Screenshot");
    EXPECT_EQ(plat::CurrentDir(), dir.files + "275/");
    plat::Input().Release(KeyTab);
    plat::Input().Press(KeyTab);
    PresentFrame();
    EXPECT_EQ(Frame.SettingsOpen, 0);
}

TEST_F(FrameTest, OverlayToggledByF12) {
    plat::Input().Press(KeyF12);
    PresentFrame();
    EXPECT_EQ(Frame.ShowOverlay, 1);
    EXPECT_TRUE(AnyLit(0, 0, 60, 120)) << "the frame-rate and figure lines";
    plat::Input().Release(KeyF12);
    plat::Input().Press(KeyF12);
    BeginFrame(1);
    PresentFrame();
    EXPECT_EQ(Frame.ShowOverlay, 0);
    EXPECT_FALSE(AnyLit(0, 0, 60, 120));
}

TEST_F(FrameTest, PointerSampledOncePerFrameAndIconShownWhenAsked) {
    struct Case { int showPointer, settingsOpen; bool icon; };
    const Case cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}};
    // The panel samples the clicks first in a frame (it is their reader); the
    // presenter's own sampling shows without it.
    PresenterHooks.settingsPanel = nullptr;
    for (const Case& c : cases) {
        BeginFrame(1);
        Frame.SettingsOpen = c.settingsOpen;
        Drawing.PointerX = Drawing.PointerY = 400;
        plat::Input().pointerX = 100.9f;
        plat::Input().pointerY = 200.5f;
        plat::Input().PressMouse(1);
        PresentFrame(c.showPointer);
        // The icon, centred 12 units past the pointer at scale 1.5, covers 400..424.
        EXPECT_EQ(AnyLit(250, 250, 266, 266), c.icon) << c.showPointer << c.settingsOpen;
        EXPECT_FALSE(AnyLit(230, 230, 248, 248));
        EXPECT_EQ(Drawing.PrevPointerX, 400);
        EXPECT_EQ(Drawing.PointerX, 100);
        EXPECT_EQ(Drawing.PointerY, 200);
        EXPECT_EQ(Drawing.ClickLeft, 1);
        plat::Input().ReleaseMouse(1);
        PresentFrame();
        EXPECT_EQ(Drawing.ClickLeft, 0);
        EXPECT_EQ(Drawing.PrevPointerX, 100);
    }
}

TEST_F(FrameTest, EscapeInTheMenusDoesNotPause) {
    Program.InGame = 0;
    plat::Input().Press(KeyEscape);
    const uint64_t before = plat::PresentCount();
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(Program.InGame, 0);
    EXPECT_EQ(plat::PresentCount() - before, 1u);
}

// Scripts for the pause menu, in frames after the one that opened it. The
// first Escape is let go as soon as the menu waits for it.
struct PauseScript {
    const char* what;
    std::vector<std::pair<int, int>> presses, releases;  // (frame, key)
    bool holdSpaceAtStart;
    int result;
    int atLeastFrames;
};

TEST_F(FrameTest, PauseMenuChoicesAndLatch) {
    const PauseScript scripts[] = {
        {"down then fire quits", {{3, 40}, {7, 32}}, {{5, 40}}, false, 99, 7},
        {"up wraps to Quit once, Escape quits", {{2, 38}, {9, 27}}, {{7, 38}}, false, 99, 9},
        {"Escape on Continue continues", {{4, 27}}, {}, false, 1, 4},
        {"up then down comes back to Continue", {{2, 38}, {5, 40}, {8, 90}}, {{3, 38}, {6, 40}}, false, 1, 8},
        {"fire held at opening must be pressed again", {{8, 32}}, {{5, 32}}, true, 1, 8},
    };
    for (const PauseScript& s : scripts) {
        plat::FlushInput();
        Program.InGame = 1;
        if (s.holdSpaceAtStart) plat::Input().Press(KeySpace);
        plat::Input().Press(KeyEscape);
        const uint64_t start = plat::PresentCount();
        bool firstEscapeLetGo = false;
        uint32_t seedClock = 0;
        std::vector<bool> pressed(s.presses.size()), released(s.releases.size());
        OnPoll([&](uint64_t frame, plat::InputState& in) {
            const int at = int(frame - start);
            if (!firstEscapeLetGo && Program.InGame == 2 && in.keyHeld[27]) {
                in.Release(KeyEscape);
                firstEscapeLetGo = true;
                return;
            }
            // An Escape pressed inside the menu is let go on the poll after it closed.
            if (in.keyHeld[27]) {
                in.Release(KeyEscape);
                return;
            }
            if (Program.InGame == 2) seedClock = vm.clock.now;
            for (size_t i = 0; i < s.releases.size(); ++i)
                if (!released[i] && at >= s.releases[i].first) in.Release(s.releases[i].second), released[i] = true;
            for (size_t i = 0; i < s.presses.size(); ++i)
                if (!pressed[i] && at >= s.presses[i].first) in.Press(s.presses[i].second), pressed[i] = true;
        });
        const int result = PresentFrame();
        vm.input.onPoll = nullptr;
        EXPECT_EQ(result, s.result) << s.what;
        EXPECT_EQ(Program.InGame, 1) << s.what;
        EXPECT_GE(int(plat::PresentCount() - start), s.atLeastFrames) << s.what;
        // The drift's fixed seed is not left behind: the generator was seeded from the clock.
        const int next = Rand(1, 1000000000);
        SeedRnd(seedClock);
        EXPECT_EQ(Rand(1, 1000000000), next) << s.what;
    }
}

TEST_F(FrameTest, AltF4InsideThePauseMenuLeavesThroughFarewell) {
    Program.InGame = 1;
    plat::Input().Press(KeyEscape);
    const uint64_t start = plat::PresentCount();
    OnPoll([&](uint64_t frame, plat::InputState& in) {
        if (Program.InGame == 2 && frame == start) in.Release(KeyEscape);
        if (frame >= start + 3) {
            in.Press(KeyLeftAlt);
            in.Press(KeyF4);
        }
    });
    try {
        PresentFrame();
        ADD_FAILURE() << "PresentFrame returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_TRUE(dir.Exists("Setup.ini"));
}

TEST_F(FrameTest, CloseRequestLeavesThroughFarewell) {
    plat::Input().closeRequested = true;
    int polls = 0;
    OnPoll([&](uint64_t, plat::InputState& in) {
        if (++polls > 20) in.Press(KeySpace);  // the farewell screen waits for a key
    });
    EXPECT_THROW(PresentFrame(), ProgramExit);
    EXPECT_TRUE(dir.Exists("Setup.ini"));
}
