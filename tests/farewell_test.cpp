// Farewell: quitting from the front end saves and says goodbye, the
// release wait gives up after 120 passes, any input ends the press wait,
// and a failed save is logged and shown on the farewell screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/display.h"
#include "core/log.h"
#include "program/shutdown.h"
#include "program/startup.h"
#include "frontend/frontend.h"
#include "scores/record.h"
#include "scores/scores.h"
#include "tests/harness.h"

namespace {

// Each test gets a fresh program folder and a virtual machine with one joystick pad, and starts
// the program with its input flushed, so no key left from start-up reaches the test.
class FarewellTest : public ::testing::Test {
protected:
    TempProgramDir dir;
    VirtualMachine vm;
    void SetUp() override {
        vm.joysticks.pads.resize(1);
        ASSERT_TRUE(StartUp());
        plat::FlushInput();
    }
};

}  // namespace

// RecordScore puts one record in the table, so the saved score file must hold it after the quit.
TEST_F(FarewellTest, EscapeInTheFrontEndSavesSaysGoodbyeAndWaitsForAKey) {
    RecordScore(7, 0, 0);
    const uint64_t f0 = plat::PresentCount();
    uint32_t quitAt = 0;
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& st) {
        // Escape goes down on the third frame after the first present counted here, while the
        // front end is running.
        if (frame == f0 + 3) st.Press(KeyEscape);
        // The first poll that sees the quit flag notes the clock and lets go of Escape, so the
        // farewell screen's release wait has nothing held.
        if (Front.FrontEndQuit && quitAt == 0) {
            quitAt = vm.clock.now;
            st.Release(KeyEscape);
        }
        // Space only comes more than 400 clock units after the quit, so the check below shows that
        // the farewell screen waited for a press and did not time out.
        if (quitAt && vm.clock.now > quitAt + 400) st.Press(KeySpace);
    };
    EXPECT_EQ(ExitCodeOf([] { FrontEnd(); }), 0);
    ASSERT_NE(quitAt, 0u);
    EXPECT_GT(vm.clock.now, quitAt + 400) << "the farewell screen waits for a press";
    EXPECT_TRUE(dir.Exists("Setup.ini"));
    const std::string scores = dir.Read("275/nuscores.dat");
    // Two newlines: the account line and the single record from RecordScore above.
    EXPECT_EQ(std::count(scores.begin(), scores.end(), '\n'), 2) << "account line and one record";
    const std::vector<std::string> lines = LogLines(dir);
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Closing Up", "", "Bye!", "", "Play again, soon!!"}));
    const std::string log = dir.Read("Debug.txt");
    // The log's last 20 characters are the 18 of the goodbye plus "\r\n", so each line ends in a
    // carriage return and line feed.
    EXPECT_EQ(log.substr(log.size() - 20), "Play again, soon!!\r\n");
}

// The case table has what is held at the start, when a held key is let go, and what is pressed and
// when, all in clock units from t0, plus the window in which Farewell must return. A pressAt of 0
// means nothing is ever pressed. In the first two cases the release wait gives up, landing in 1920
// to 1940. In "released, then a key" the press wait is still running at 3000.
TEST_F(FarewellTest, ReleaseWaitGivesUpAfter120PassesAndAnyInputEndsThePressWait) {
    const struct {
        const char* what;
        int holdKey, holdMouse;
        uint32_t releaseAt;  // 0: held throughout
        int pressKey, pressMouse, pressButton, close;
        uint32_t pressAt, exitFrom, exitTo;
    } cases[] = {
        {"key held throughout", 65, 0, 0, 0, 0, 0, 0, 0, 1920, 1940},
        {"mouse held throughout", 0, 2, 0, 0, 0, 0, 0, 0, 1920, 1940},
        {"released, then a key", 65, 0, 300, 66, 0, 0, 0, 3000, 3000, 3020},
        {"a mouse button", 0, 0, 0, 0, 1, 0, 0, 900, 900, 920},
        {"a joystick button", 0, 0, 0, 0, 0, 1, 0, 700, 700, 720},
        {"the close box", 0, 0, 0, 0, 0, 0, 1, 1200, 1200, 1220},
        {"Alt+F4", 0, 0, 0, 164, 0, 0, 0, 500, 500, 520},
    };
    for (const auto& c : cases) {
        // Input and the pad are cleared for each case, so no case inherits a held key, button or
        // close request.
        plat::FlushInput();
        vm.joysticks.pads[0].held = 0;
        if (c.holdKey) plat::Input().Press(c.holdKey);
        if (c.holdMouse) plat::Input().PressMouse(c.holdMouse);
        const uint32_t t0 = vm.clock.now;
        vm.input.onPoll = [&, t0](uint64_t, plat::InputState& st) {
            const uint32_t t = vm.clock.now - t0;
            if (c.releaseAt && t >= c.releaseAt) st.Release(c.holdKey);
            if (!c.pressAt || t < c.pressAt) return;
            // 164 is only this table's marker for Alt+F4: Left Alt and F4 go down together.
            if (c.pressKey == 164) {
                st.Press(KeyLeftAlt);
                st.Press(KeyF4);
            } else if (c.pressKey) {
                st.Press(c.pressKey);
            }
            if (c.pressMouse) st.PressMouse(c.pressMouse);
            if (c.pressButton) vm.joysticks.pads[0].held = 1;
            if (c.close) st.closeRequested = true;
        };
        EXPECT_EQ(ExitCodeOf([] { Farewell(); }), 0) << c.what;
        const uint32_t took = vm.clock.now - t0;
        EXPECT_GE(took, c.exitFrom) << c.what;
        EXPECT_LE(took, c.exitTo) << c.what;
        // The hook is cleared so that later Farewell calls see no scripted input.
        vm.input.onPoll = nullptr;
    }
}

// Red pixels in the band between the logos and "Thanks for Playing".
static int RedWarningPixels() {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!plat::ReadPixels(px, w, h)) return -1;
    int n = 0;
    // The band runs from 150 to 40 virtual units above mid-height, scaled to pixel rows; with a
    // virtual height of 600 shown on 1200 rows that is rows 300 to 520.
    const int y0 = (Screen.VirtualHeight / 2 - 150) * h / Screen.VirtualHeight, y1 = (Screen.VirtualHeight / 2 - 40) * h / Screen.VirtualHeight;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[size_t(y * w + x)];
            // Reads the pixel as red in bits 16 to 23: strong red with weak green and blue counts.
            if ((p >> 16 & 255) > 200 && (p >> 8 & 255) < 150 && (p & 255) < 150) ++n;
        }
    return n;
}

TEST_F(FarewellTest, FailedSaveIsLoggedAndShown) {
    // With the second argument true the band has no red; with false it has more than 50 red
    // pixels, the warning.
    DrawFarewellScreen(true, true);
    EXPECT_EQ(RedWarningPixels(), 0);
    DrawFarewellScreen(true, false);
    EXPECT_GT(RedWarningPixels(), 50);

    // A folder standing where the score file goes: the new file cannot be renamed there.
    std::filesystem::create_directory(dir.files + "275/nuscores.dat");
    // Space is held from the first poll, so the press wait ends at once.
    vm.input.onPoll = [](uint64_t, plat::InputState& st) { st.Press(KeySpace); };
    EXPECT_EQ(ExitCodeOf([] { Farewell(); }), 0);
    bool logged = false;
    for (const std::string& l : LogLines(dir)) logged |= l.find("Could not save the scores") != std::string::npos;
    EXPECT_TRUE(logged);
    // The folder survives, so the save did not replace it, and Farewell still exits with code 0.
    EXPECT_TRUE(std::filesystem::is_directory(dir.files + "275/nuscores.dat"));
}
