// The settings panel over a started program: sliding, capturing bindings
// only when fully open, the keys that never bind, the option buttons, the
// resolution row, volumes, audio drivers, joysticks, and "Apply" (during a
// game, nested inside a rebuild, and onto a display that will not open).
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/log.h"
#include "core/program.h"
#include "core/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "input/controls.h"
#include "menus/settings_panel.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "program/apply_graphics.h"
#include "program/startup.h"
#include "scores/record.h"
#include "scores/scores.h"
#include "tests/harness.h"

namespace {

// Where the panel's items sit once it rests open (slide 20), in virtual units.
struct At { int x, y; };
// The face sampled in AnUnboundControlShowsQueryFromTheNextFrame spans 250..298 by 80..128, so
// (270, 100) sits well inside player 1's left button, away from its edges.
const At Player1Left{270, 100};     // BindingButton (3, 250, 80)
const At Player1Button2{495, 80};   // BindingButton (11, 475, 60)
const At WindowedButton{30, 60};    // OptionButton (1, 20, 30)
const At ResolutionRow{100, 120};   // the row under OptionButton (2, 20, 70)
const At RendererButton{30, 215};   // OptionButton (3, 20, 184)
// Four units right and down of the label's corner at (20, 280), so the point lands on the label.
const At ApplyButton{24, 284};      // "Apply" at (20, 280)
const At DriverButton{1010, 50};    // OptionButton (14, 1000, 20)
const At JoystickName{1004, 257};   // the first joystick's name at (1000, 250)

class SettingsPanelTest : public ::testing::Test {
protected:
    // Holds Setup.ini and the log that the Apply tests read back through Read, Exists and
    // LogLines.
    TempProgramDir dir;
    // The machine whose fake joysticks the tests plug, unplug and hold buttons on.
    VirtualMachine vm;
    // ModeIndex counts from 1 into this list in this order, as the resolution test shows: index 1
    // is 800 wide, 2 is 1280, 3 is 1024.
    std::vector<plat::DisplayMode> modes{{800, 600, 32, 60}, {1280, 960, 32, 60}, {1024, 768, 32, 60}};
    void SetUp() override {
        // Installed before StartUp so that startup already sees these three modes; TearDown
        // removes them again.
        plat::SetFakeModes(&modes);
        // One pad present from the start, so Joypads.JoyCount is 1 and that pad's slot is 1.
        vm.joysticks.pads.push_back(plat::FakeJoystick{});
        ASSERT_TRUE(StartUp());
        // Drops whatever input startup left behind, so each test begins with no key or button
        // down.
        plat::FlushInput();
    }
    // A member rather than a local, so the pointer handed to SetDisplayRefusal stays valid for the
    // whole test; TearDown clears it before the fixture goes away.
    plat::RefusingDisplay refusal;
    // OpenDisplay fails for the requests rule answers true for.
    void Refuse(std::function<bool(int, int, int, int)> rule) {
        refusal.rule = std::move(rule);
        plat::SetDisplayRefusal(&refusal);
    }
    void TearDown() override {
        // Both registrations point into this fixture's members, so they are cleared before
        // Shutdown and before those members are destroyed.
        plat::SetDisplayRefusal(nullptr);
        plat::SetFakeModes(nullptr);
        plat::Shutdown();
    }
    // Frames of the presenter alone (the panel runs inside them).
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) PresentFrame();
    }
    // Opens the panel and lets it come to rest.
    static void Open() {
        // From the closed -300 the slide moves 32 units a frame, so ten frames reach the resting
        // 20; an ASSERT here leaves only Open, not the calling test.
        Frame.SettingsOpen = 1;
        Frames(10);
        ASSERT_EQ(Panel.SettingsSlide, 20);
    }
    // The pointer is sampled at the end of a frame: it counts from the next one.
    static void Point(At at) {
        plat::MovePointer(float(at.x), float(at.y));
        // One presenter frame after the move, so the pointer counts from the caller's next frame.
        Frames(1);
    }
    static void Click(int button = 1) {
        plat::Input().PressMouse(button);
        // The button is down for exactly one frame; the release is only seen in the caller's next
        // frame.
        Frames(1);
        plat::Input().ReleaseMouse(button);
    }
    // Bright pixels along the panel's bottom edge line, in real pixels.
    static int EdgePixels(int slide) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        if (!plat::ReadPixels(px, w, h)) return -1;
        // Virtual row slide + 298, scaled to real rows; for example with slide 20 and a window
        // twice the virtual height, the row is 636.
        const int y = (slide + 298) * h / Screen.VirtualHeight;
        // A closed panel (slide -300) puts the row at virtual -2, outside the window, so it counts
        // no pixels.
        if (y < 0 || y >= h) return 0;
        int n = 0;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[size_t(y * w + x)];
            // The channels in bits 16, 8 and 0 must all be bright, the middle one brightest.
            if ((p >> 16 & 255) > 150 && (p >> 8 & 255) > 220 && (p & 255) > 150) ++n;
        }
        return n;
    }
    // Any lit pixel in the whole window.
    static bool AnythingDrawn() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        // Pixels that cannot be read count as drawn, so a failed read makes EXPECT_FALSE fail
        // rather than pass.
        if (!plat::ReadPixels(px, w, h)) return true;
        for (uint32_t p : px)
            if (p & 0xFFFFFFu) return true;
        return false;
    }
    // A black frame with nothing but the panel on it, so every lit pixel comes from the panel.
    static void BlackFrameWithPanel() {
        plat::SetClearColour(0, 0, 0);
        BeginFrame(1);
        SettingsPanel();
    }
};

}  // namespace

TEST_F(SettingsPanelTest, OpensInTenFramesToTwentyAndClosesToNothingDrawn) {
    Frame.SettingsOpen = 1;
    Frames(9);
    // Nine steps of 32 from -300: -300 + 9 * 32 = -12.
    EXPECT_EQ(Panel.SettingsSlide, -12);
    Frames(1);
    // The tenth step would pass 20 (-12 + 32 = 20 exactly), and the slide stops there.
    EXPECT_EQ(Panel.SettingsSlide, 20);
    Frames(3);
    EXPECT_EQ(Panel.SettingsSlide, 20) << "it rests open";
    BlackFrameWithPanel();
    EXPECT_GT(EdgePixels(20), 100) << "the bright edge line along the panel's bottom";

    Frame.SettingsOpen = 0;
    Frames(9);
    // Closing uses the same step: 20 - 9 * 32 = -268, then -300 on the tenth frame.
    EXPECT_EQ(Panel.SettingsSlide, -268);
    Frames(1);
    EXPECT_EQ(Panel.SettingsSlide, -300);
    BlackFrameWithPanel();
    // Drawing a closed panel does not move it.
    EXPECT_EQ(Panel.SettingsSlide, -300);
    EXPECT_FALSE(AnythingDrawn()) << "a closed panel draws nothing";
}

TEST_F(SettingsPanelTest, AControlButtonCapturesOnlyOnceThePanelIsFullyOpen) {
    // The pointer is over the button and 'A' is held before the panel starts to move.
    plat::MovePointer(float(Player1Left.x), float(Player1Left.y));
    plat::Input().Press('A');
    Frame.SettingsOpen = 1;
    for (int i = 0; i < 9; ++i) {
        PresentFrame();
        // The default binding stays for all nine frames while the slide is short of 20.
        EXPECT_EQ(Config.Bindings[ControlLeft], int(KeyArrowLeft)) << "still sliding in at " << Panel.SettingsSlide;
    }
    PresentFrame();
    ASSERT_EQ(Panel.SettingsSlide, 20);
    EXPECT_EQ(Config.Bindings[ControlLeft], int('A')) << "captured in the frame it comes to rest";
}

// The pointer rests over player 1's left button and a key is held from the
// moment the panel starts to open until it has been open a while. Tab is
// the key that opened it.
TEST_F(SettingsPanelTest, BackspaceUnbindsWhileThePresentersKeysNeverBind) {
    const struct {
        const char* what;
        int key, binding;
    } cases[] = {
        {"a letter", 'Q', 'Q'},
        {"Backspace", KeyBackspace, 0},
        {"F11", KeyF11, KeyArrowLeft},
        {"F12", KeyF12, KeyArrowLeft},
        {"Tab", KeyTab, KeyArrowLeft},
        {"Escape", KeyEscape, KeyArrowLeft},
    };
    for (const auto& c : cases) {
        Config.Bindings[ControlLeft] = KeyArrowLeft;
        Frame.SettingsOpen = 0;
        Panel.SettingsSlide = -300;
        Point(Player1Left);
        plat::Input().Press(c.key);
        // Tab opens the panel through the presenter itself, so only the other keys need the flag
        // set by hand.
        if (c.key != KeyTab) Frame.SettingsOpen = 1;
        // Ten frames to open plus four at rest, with the key held the whole time.
        Frames(14);
        EXPECT_EQ(Panel.SettingsSlide, 20) << c.what;
        plat::Input().Release(c.key);
        EXPECT_EQ(Config.Bindings[ControlLeft], c.binding) << c.what;
        // Clears the held key so the next case starts with nothing down.
        plat::FlushInput();
    }
}

TEST_F(SettingsPanelTest, AnUnboundControlShowsQueryFromTheNextFrame) {
    Open();
    Point(Player1Left);
    // The mark is drawn in the button's face: compare the face before and after.
    auto face = [] {
        plat::SetClearColour(0, 0, 0);
        BeginFrame(1);
        SettingsPanel();
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        plat::ReadPixels(px, w, h);
        std::vector<uint32_t> out;
        for (int y = 80 * h / Screen.VirtualHeight; y < 128 * h / Screen.VirtualHeight; ++y)
            for (int x = 250 * w / Screen.VirtualWidth; x < 298 * w / Screen.VirtualWidth; ++x) out.push_back(px[size_t(y * w + x)]);
        return out;
    };
    const std::vector<uint32_t> named = face();
    plat::Input().Press(KeyBackspace);
    // Backspace is held during this frame's SettingsPanel call, which unbinds the control in the
    // same frame it is drawn.
    const std::vector<uint32_t> sameFrame = face();
    plat::Input().Release(KeyBackspace);
    EXPECT_EQ(Config.Bindings[ControlLeft], 0);
    EXPECT_EQ(sameFrame, named) << "the frame that unbinds still shows the old name";
    EXPECT_NE(face(), named) << "\"?!\" from the next frame";
}

TEST_F(SettingsPanelTest, OptionButtonsCycleTheirSettings) {
    Open();
    Point(WindowedButton);
    // Each Click holds the button for one frame; the pointer stays put, so the next Click hits the
    // same button.
    Click();
    EXPECT_EQ(Config.Settings[Fullscreen], 1) << "Windowed becomes Fullscreen";
    Click();
    EXPECT_EQ(Config.Settings[Fullscreen], 0);

    Point(RendererButton);
    std::vector<int> seen;
    // Starting from 0, three clicks give 1, 2 and back to 0.
    for (int i = 0; i < 3; ++i) {
        Click();
        seen.push_back(Config.Settings[GfxEngine]);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0})) << "three clicks come back to OpenGL|Optimum";
}

TEST_F(SettingsPanelTest, TheResolutionRowStepsAndWrapsThroughTheModeList) {
    const struct {
        const char* what;
        // count overrides ModeCount, index is the starting ModeIndex; button 0 means no click and
        // key 0 means no key.
        int count, index, button, key, wantIndex, wantWidth;
    } cases[] = {
        {"right click on the first wraps to the last", 3, 1, 2, 0, 3, 1024},
        {"left click steps on", 3, 1, 1, 0, 2, 1280},
        {"left click on the last wraps to the first", 3, 3, 1, 0, 1, 800},
        {"up arrow steps on", 3, 1, 0, KeyArrowUp, 2, 1280},
        {"down arrow steps back", 3, 2, 0, KeyArrowDown, 1, 800},
        {"a stale index is brought into the list", 3, 9, 2, 0, 2, 1280},
        {"no usable modes: nothing changes", 0, 1, 1, 0, 1, 640},
    };
    for (const auto& c : cases) {
        // A count of 0 stands for an empty mode list, where neither index nor width may change.
        Screen.ModeCount = c.count;
        Config.Settings[ModeIndex] = c.index;
        // 640 matches no mode in the fixture, so a width left at 640 shows that no mode was
        // applied.
        Config.Settings[Width] = 640;
        // After the first case the panel is already at rest, and Open's ten frames keep it at 20.
        Open();
        Point(ResolutionRow);
        if (c.button) Click(c.button);
        if (c.key) {
            plat::Input().Press(c.key);
            Frames(1);
            plat::Input().Release(c.key);
        }
        EXPECT_EQ(Config.Settings[ModeIndex], c.wantIndex) << c.what;
        EXPECT_EQ(Config.Settings[Width], c.wantWidth) << c.what;
    }
}

TEST_F(SettingsPanelTest, ArrowKeysPressedBeforeThePanelOpenedDoNotStepTheMode) {
    // The arrow is pressed and released while the panel is closed; two frames let the presenter
    // see both.
    plat::Input().Press(KeyArrowRight);
    plat::Input().Release(KeyArrowRight);
    Frames(2);
    const int index = Config.Settings[ModeIndex];
    Open();
    Point(ResolutionRow);
    // Two frames over the row with the panel open: the earlier arrow press must not step the mode
    // now.
    Frames(2);
    EXPECT_EQ(Config.Settings[ModeIndex], index);
}

TEST_F(SettingsPanelTest, DraggedVolumesSnapToTheirEnds) {
    // at is the pointer's offset from x = 998; 0..5 snap to 0, 95 and up snap to 100, values in
    // between are kept.
    const struct { int at, volume; } cases[] = {{3, 0}, {5, 0}, {6, 6}, {50, 50}, {94, 94}, {95, 100}, {96, 100}};
    for (const auto& c : cases) {
        Open();
        plat::MovePointer(float(998 + c.at), 95);
        plat::Input().PressMouse(1);
        // The first frame samples the pointer and the second acts on the drag with the button
        // still down.
        Frames(2);
        plat::Input().ReleaseMouse(1);
        EXPECT_EQ(Config.Settings[Master], c.volume) << "dragged to " << c.at;
    }
    // Out-of-range values are clamped too: below 0 gives 0, above 100 gives 100.
    EXPECT_EQ(SnapVolume(-4), 0);
    EXPECT_EQ(SnapVolume(130), 100);
}

TEST_F(SettingsPanelTest, TheDriverButtonShowsAndCyclesEveryDriver) {
    // With no driver names the button shows only "AUDIO", and a click leaves index 0.
    Config.AudioDriverNames.clear();
    Config.Settings[AudioDriver] = 0;
    Open();
    Point(DriverButton);
    Click();
    EXPECT_EQ(AudioDriverLabel(Config.Settings[AudioDriver]), "AUDIO") << "no drivers";
    EXPECT_EQ(Config.Settings[AudioDriver], 0);

    // Seven names: index 5 steps to 6, the last, and the next click wraps to 0.
    Config.AudioDriverNames = {"a", "b", "c", "d", "e", "f", "seventh"};
    Config.Settings[AudioDriver] = 5;
    Click();
    EXPECT_EQ(Config.Settings[AudioDriver], 6);
    EXPECT_EQ(AudioDriverLabel(6), "Audio Driver|seventh") << "a driver past the sixth shows its own name";
    EXPECT_EQ(AudioDriverIcon(6), 29) << "kept on the audio icons";
    EXPECT_EQ(AudioDriverIcon(0), 24);
    Click();
    EXPECT_EQ(Config.Settings[AudioDriver], 0) << "and the seventh wraps back to the first";
}

TEST_F(SettingsPanelTest, AJoystickIsSwitchedOffAndOnByItsName) {
    ASSERT_EQ(Joypads.JoyCount, 1);
    Config.Bindings[ControlButton1] = 330;  // its button 0
    // Bit 0 of held is button 0, the button the binding above names.
    vm.joysticks.pads[0].held = 1;
    EXPECT_EQ(ControlValue(ControlButton1, 1), 1);
    Open();
    Point(JoystickName);
    Click();
    // Clicking the pad's name toggles JoyPresent for slot 1; a second click turns it back on.
    EXPECT_EQ(Joypads.JoyPresent[1], 0);
    EXPECT_EQ(ControlValue(ControlButton1, 1), 0) << "a switched-off joystick drives nothing";
    Click();
    EXPECT_EQ(Joypads.JoyPresent[1], 1);
    EXPECT_EQ(ControlValue(ControlButton1, 1), 1);
}

// An unplugged pad keeps its number for when it comes back, but the panel
// lists only the pads plugged in now: the first row is then pad 2.
TEST_F(SettingsPanelTest, ThePanelListsThePadsPluggedInNow) {
    plat::FakeJoystick b;
    b.name = "Pad B";
    // Pad B takes slot 2; unplugging the first pad afterwards leaves slot 1 empty but still
    // numbered.
    vm.joysticks.Plug(b);
    RefreshJoysticks();
    vm.joysticks.Unplug(0);
    RefreshJoysticks();
    ASSERT_EQ(Joypads.JoyAttached[1], 0);
    ASSERT_EQ(Joypads.JoyAttached[2], 1);
    Open();
    Point(JoystickName);
    Click();
    EXPECT_EQ(Joypads.JoyPresent[2], 0) << "the first row is the pad plugged in";
    Click();
    EXPECT_EQ(Joypads.JoyPresent[2], 1);
}

TEST_F(SettingsPanelTest, AKeyAndAJoystickButtonBoundInThePanelDriveTheGame) {
    Open();
    Point(Player1Left);
    // A held key while the pointer rests on the button binds it in that frame.
    plat::Input().Press('A');
    Frames(1);
    plat::Input().Release('A');
    Point(Player1Button2);
    // Bit 2 of held is the pad's button 2; one frame with it down binds it to the button under the
    // pointer.
    vm.joysticks.pads[0].held = 1u << 2;
    Frames(1);
    vm.joysticks.pads[0].held = 0;
    EXPECT_EQ(Config.Bindings[ControlLeft], int('A'));
    EXPECT_EQ(Config.Bindings[ControlButton2], 300 + 30 + 2);
    Frame.SettingsOpen = 0;
    // Ten frames to slide shut again before the game starts.
    Frames(10);

    Program.InGame = 1;
    BeginGame();
    GameFrame();  // a new level waits for the rope controls to be up
    plat::Input().Press('A');
    GameFrame();
    EXPECT_EQ(Game.RopeSides[0].attached, 1) << "A fires the left rope";
    EXPECT_EQ(Game.RopeSides[1].attached, 0);
    vm.joysticks.pads[0].held = 1u << 2;
    GameFrame();
    EXPECT_EQ(Game.RopeSides[1].attached, 1) << "the pad's button 2 fires the right rope";
}

TEST_F(SettingsPanelTest, ApplyDuringAGameKeepsTheGameAndTheRecords) {
    // A record made before the game, whose count must survive the rebuild.
    RecordScore(12, 0, 0);
    const size_t records = ScoreBook.ScoreList.size();
    Program.InGame = 1;
    Program.Difficulty = 1;
    BeginGame();
    for (int i = 0; i < 30; ++i) GameFrame();
    Config.Settings[Width] = 1280;
    Config.Settings[Height] = 960;
    Frame.SettingsOpen = 1;
    plat::MovePointer(float(ApplyButton.x), float(ApplyButton.y));
    // The panel runs inside the game frames, so these frames also slide it open.
    for (int i = 0; i < 11; ++i) GameFrame();
    ASSERT_EQ(Panel.SettingsSlide, 20);
    // Set just before Apply, so a reset game would show a different score.
    Game.GameScore = 9;
    const int level = Game.Level, timeLeft = Game.TimeLeft;
    const double x = Game.Dangleton.x;
    plat::Input().PressMouse(1);
    EXPECT_EQ(GameFrame(), 0) << "the game goes on";
    plat::Input().ReleaseMouse(1);

    EXPECT_EQ(plat::OutputWidth(), 1280) << "the display was rebuilt at the new size";
    EXPECT_EQ(Screen.ScreenWidth, 1280);
    EXPECT_EQ(Frame.SettingsOpen, 0);
    EXPECT_EQ(Program.InGame, 1);
    EXPECT_EQ(Game.GameScore, 9);
    EXPECT_EQ(Game.Level, level);
    // Exactly one frame passes in the frame that applies, so the game clock moves by one.
    EXPECT_EQ(Game.TimeLeft, timeLeft - 1) << "one more frame of the same game";
    EXPECT_NEAR(Game.Dangleton.x, x, 50.0);
    EXPECT_EQ(ScoreBook.ScoreList.size(), records) << "the record made earlier in the run is kept";
    EXPECT_NE(dir.Read("Setup.ini").find("1280"), std::string::npos) << "Apply stores the settings first";
    // No crash file is written during the rebuild.
    EXPECT_FALSE(dir.Exists("275/crash.dat"));
    // Each later frame must still report the game going on; ten of them close the panel again.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GameFrame(), 0);
    EXPECT_EQ(Panel.SettingsSlide, -300);
}

// A frame run while the display is being rebuilt (as the self-test's frames
// are): Tab's panel, Escape's pause menu and a second "Apply" all stay away.
TEST_F(SettingsPanelTest, NothingStartsAgainWhileTheDisplayIsRebuilt) {
    int pauses = 0, applies = 0;
    // The hook is a captureless lambda, so it reaches the local counter through this static
    // pointer.
    static int* pauseCount;
    pauseCount = &pauses;
    PresenterHooks.pauseMenu = [] { ++*pauseCount; return 1; };
    int slideInside = 0, openedInside = 0;
    // The rule runs on each display open, inside the rebuild; returning false lets every open
    // succeed.
    Refuse([&](int, int, int, int) {
        ++applies;
        // Only on the first open: simulate in-game frames with the panel at rest over Apply,
        // Escape and a click held, then call ApplyGraphics again directly.
        if (applies == 1) {
            Program.InGame = 1;
            Panel.SettingsSlide = 20;
            Frame.SettingsOpen = 1;
            plat::MovePointer(float(ApplyButton.x), float(ApplyButton.y));
            PresentFrame();
            plat::Input().Press(KeyEscape);
            plat::Input().PressMouse(1);
            PresentFrame();
            PresentFrame();
            plat::Input().Release(KeyEscape);
            plat::Input().ReleaseMouse(1);
            slideInside = Panel.SettingsSlide;
            openedInside = Frame.SettingsOpen;
            ApplyGraphics();
        }
        return false;
    });
    ApplyGraphics();
    // Cleared so the rule, which captures locals, is not called by later opens.
    plat::SetDisplayRefusal(nullptr);
    EXPECT_EQ(applies, 1) << "neither the panel's Apply nor a direct call rebuilt again";
    EXPECT_EQ(pauses, 0) << "no pause menu inside the rebuild";
    EXPECT_EQ(slideInside, 20) << "the panel did not run";
    EXPECT_EQ(openedInside, 1);
    EXPECT_EQ(Screen.DisplayRebuilding, 0);
    // Escape in a frame after the rebuild reaches the pause menu hook.
    Program.InGame = 1;
    plat::Input().Press(KeyEscape);
    PresentFrame();
    EXPECT_EQ(pauses, 1) << "after the rebuild the pause menu works again";
}

TEST_F(SettingsPanelTest, ADisplayThatWillNotOpenFallsBackToTheLastThatDid) {
    const int before = plat::OutputWidth();
    // Only 1280-wide requests fail, so any fallback size opens.
    Refuse([](int w, int, int, int) { return w == 1280; });
    Config.Settings[Width] = 1280;
    Config.Settings[Height] = 960;
    Config.Settings[Fullscreen] = 1;
    ApplyGraphics();
    EXPECT_TRUE(plat::DisplayOpen());
    EXPECT_EQ(plat::OutputWidth(), before);
    EXPECT_EQ(Screen.ScreenWidth, 800);
    EXPECT_EQ(Config.Settings[Width], 800) << "the next Setup.ini stores the size that works";
    EXPECT_EQ(Config.Settings[Fullscreen], 0);
    // Index 1 is the fixture's first mode, 800x600, the size that opened.
    EXPECT_EQ(Config.Settings[ModeIndex], 1);
    ASSERT_FALSE(Messages.MessageList.empty());
    // Full screen opens at the desktop's own depth.
    const std::string wanted = "1280x960," + std::to_string(plat::DesktopDepth());
    EXPECT_EQ(Messages.MessageList.back()->txt, "Couldn't open " + wanted + " - back to 800x600.");
    const std::vector<std::string> log = LogLines(dir);
    EXPECT_NE(std::find(log.begin(), log.end(), "\tCould not open " + wanted), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "\tBack to 800x600,0"), log.end());
}

TEST_F(SettingsPanelTest, WithNothingElseToOpenAPlainWindowIsUsed) {
    // With no last good size recorded, the fallback has to find another display.
    Screen.GoodWidth = Screen.GoodHeight = 0;
    // Only 800-wide requests whose fourth argument is 2 open; afterwards GfxEngine holds 2.
    Refuse([](int w, int, int, int r) { return !(w == 800 && r == 2); });
    Config.Settings[Width] = 1280;
    Config.Settings[Height] = 960;
    Config.Settings[GfxEngine] = 0;
    ApplyGraphics();
    EXPECT_TRUE(plat::DisplayOpen());
    EXPECT_EQ(Screen.ScreenWidth, 800);
    EXPECT_EQ(Config.Settings[GfxEngine], 2);

    // Every request fails, so there is nothing left to fall back to.
    Refuse([](int, int, int, int) { return true; });
    EXPECT_THROW(ApplyGraphics(), ProgramExit) << "no window at all: the program says so and ends";
}
