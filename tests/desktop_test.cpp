// On a desktop: the picture fitted to any window (and the pointer with it),
// full screen as a desktop-sized window and Alt+Enter, focus and
// minimising, taps shorter than a frame, pads plugged in and out, and where
// the files are written when Files/ is read-only.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/identity.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "frontend/frontend.h"
#include "game/objects.h"
#include "game/play.h"
#include "input/controls.h"
#include "online/online.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "program/apply_graphics.h"
#include "program/startup.h"
#include "scores/name_entry.h"
#include "tests/harness.h"

// ------------------------------------------------------------ the picture

TEST(Letterbox, PointerFollowsThePictureInAnyWindow) {
    // Each case gives the window in points, its drawable area in pixels and the virtual picture
    // size, then a pointer position in window points and the virtual point it must map to. In the
    // 1920x1080 cases the 4:3 picture is 1440 wide with 240-point bars, so x 120 maps to (120 −
    // 240) × 1280/1440 = −106.667; points in a bar land outside the picture and are not clamped.
    const struct {
        const char* what;
        int winW, winH, areaW, areaH, virtW, virtH;
        float wx, wy, vx, vy;
    } cases[] = {
        {"800x600 window", 800, 600, 800, 600, 1280, 960, 400, 300, 640, 480},
        {"full screen 800x600 on 1920x1080: left bar edge", 1920, 1080, 1920, 1080, 1280, 960, 240, 0, 0, 0},
        {"the same, bottom right of the picture", 1920, 1080, 1920, 1080, 1280, 960, 1680, 1080, 1280, 960},
        {"the same, in the left bar", 1920, 1080, 1920, 1080, 1280, 960, 120, 540, -106.667f, 480},
        {"HiDPI: 800x600 points, 1600x1200 pixels", 800, 600, 1600, 1200, 1280, 960, 400, 300, 640, 480},
        {"tall window: bars above and below", 1000, 1000, 1000, 1000, 1600, 900, 500, 219, 800, 0},
        {"1366x768 fills without a one-pixel bar", 1366, 768, 1366, 768, 1600, 900, 1366, 768, 1600, 900},
    };
    for (const auto& c : cases) {
        float vx = 0, vy = 0;
        plat::WindowToVirtual(c.wx, c.wy, c.winW, c.winH, c.areaW, c.areaH, c.virtW, c.virtH, vx, vy);
        // The 0.6 tolerance accepts fractional results. In the tall case the bars are 218.75 high,
        // so y 219 maps to 0.25 × 900/562.5 = 0.4.
        EXPECT_NEAR(vx, c.vx, 0.6) << c.what;
        EXPECT_NEAR(vy, c.vy, 0.6) << c.what;
    }
    // 1080 × 1280/960 = 1440 wide, centred at (1920 − 1440)/2 = 240.
    const plat::PictureRect r = plat::FitPicture(1920, 1080, 1280, 960);
    EXPECT_EQ(r.x, 240);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 1440);
    EXPECT_EQ(r.h, 1080);
}

struct ResizeTest : WindowTest {};

TEST_F(ResizeTest, AResizedWindowRedrawsThePictureAtItsNewSizeWithItsAspectKept) {
    SetInk(255, 0, 0);
    plat::DrawRect(0, 0, 1280, 960);
    plat::Present(false);
    // At 600 high the 4:3 picture is 600 × 4/3 = 800 wide.
    plat::ResizeWindow(1000, 600);  // wider than 4:3: bars left and right
    EXPECT_EQ(plat::OutputWidth(), 800);
    EXPECT_EQ(plat::OutputHeight(), 600);
    Read();
    EXPECT_EQ(At(400, 300), 0xFF0000u) << "the picture so far is carried over";
    // At 700 wide the picture is 700 × 3/4 = 525 high.
    plat::ResizeWindow(700, 700);  // taller than 4:3: bars above and below
    EXPECT_EQ(plat::OutputWidth(), 700);
    EXPECT_EQ(plat::OutputHeight(), 525);
    SetInk(0, 255, 0);
    // Virtual x 1270 scales to 1270 × 700/1280 ≈ 694.5 and y 950 to about 519.5. So output pixel
    // 696, 521 lies in the green square, while 680, 505 is still red.
    plat::DrawRect(1270, 950, 10, 10);  // the virtual screen's last pixels
    Read();
    ASSERT_EQ(w, 700);
    ASSERT_EQ(h, 525);
    EXPECT_EQ(At(696, 521), 0x00FF00u);
    EXPECT_EQ(At(680, 505), 0xFF0000u);
}

// ------------------------------------------------------------ full screen, Alt+Enter, focus

namespace {

int Pauses = 0;
int CountPause() { ++Pauses; return 1; }
int Games = 0;
void CountGame() { ++Games; }

struct DesktopLoop : ::testing::Test {
    TempProgramDir dir;
    VirtualMachine vm;
    // Starts the program for each test, drops input left over from start-up and points the pause
    // and game hooks at the counters. The front end state is cleared so each test begins on tab 0.
    void SetUp() override {
        ASSERT_TRUE(StartUp());
        plat::FlushInput();
        Pauses = Games = 0;
        PresenterHooks.pauseMenu = CountPause;
        RunGame = CountGame;
        Front = {};
        Online.FieldFocus = 0;
    }
    // Frames presented so far (scripted events are set relative to it).
    uint64_t Now() const { return plat::PresentCount(); }
};

}  // namespace

TEST_F(DesktopLoop, AltEnterSwitchesFullScreenSavesItAndNeverStartsAGame) {
    ASSERT_EQ(Config.Settings[Fullscreen], 0);
    const uint64_t f = Now();
    // Alt goes down in the same frame as Enter and is released after it, so Enter is always seen
    // with Alt held.
    vm.input.KeyDown(f + 1, KeyLeftAlt);
    vm.input.KeyDown(f + 1, KeyEnter);
    vm.input.KeyUp(f + 2, KeyEnter);
    vm.input.KeyUp(f + 3, KeyLeftAlt);
    // Six frames run past the last scripted event at f + 3.
    for (int i = 0; i < 6; ++i) FrontEndFrame();
    EXPECT_EQ(Games, 0) << "Enter with Alt held is not a start";
    EXPECT_EQ(Config.Settings[Fullscreen], 1);
    EXPECT_TRUE(plat::Fullscreen());
    EXPECT_NE(dir.Read("Setup.ini").find("Fullscreen = True\r\n"), std::string::npos) << "saved at once";

    // Back to a window, this time Enter tapped inside one frame.
    vm.input.KeyDown(Now() + 1, KeyRightAlt);
    // A tap presses and releases within one frame; the Alt combination must still switch.
    vm.input.Tap(Now() + 1, KeyEnter);
    vm.input.KeyUp(Now() + 2, KeyRightAlt);
    for (int i = 0; i < 6; ++i) FrontEndFrame();
    EXPECT_EQ(Games, 0);
    EXPECT_EQ(Config.Settings[Fullscreen], 0);
    EXPECT_FALSE(plat::Fullscreen());
    EXPECT_NE(dir.Read("Setup.ini").find("Fullscreen = False\r\n"), std::string::npos);

    // Enter alone still starts.
    vm.input.Tap(Now() + 1, KeyEnter);
    // Enter without Alt starts a game, so only the Alt combination was held back from starting.
    for (int i = 0; i < 4; ++i) FrontEndFrame();
    EXPECT_EQ(Games, 1);
}

TEST_F(DesktopLoop, FullScreenAtASizeTheMonitorLacksIsAPictureFittedToTheDesktop) {
    // The monitor offers 800x600 only at a depth no full screen could use.
    const std::vector<plat::DisplayMode> modes = {{800, 600, 8, 60}, {1366, 768, 8, 60}};
    plat::SetFakeModes(&modes);
    Config.Settings[Fullscreen] = 1;
    Config.Settings[Width] = 1366;
    Config.Settings[Height] = 768;
    ApplyGraphics();
    // The real mode list comes back before any check, so later tests never see the fake one.
    plat::SetFakeModes(nullptr);
    EXPECT_TRUE(Messages.MessageList.empty()) << "nothing to complain about";
    EXPECT_TRUE(plat::Fullscreen());
    EXPECT_EQ(Screen.ScreenWidth, 1366);
    EXPECT_EQ(Screen.VirtualWidth, 1600);
    // The dummy desktop is 1024x768: a 16:9 picture 1024 wide, bars above and below.
    EXPECT_EQ(plat::OutputWidth(), 1024);
    // 1024 × 9/16 = 576 high, leaving (768 − 576)/2 = 96-pixel bars above and below.
    EXPECT_EQ(plat::OutputHeight(), 576);
}

TEST_F(DesktopLoop, LosingTheFocusPausesAGameButNotTheMenus) {
    vm.input.LoseFocus(Now() + 1);
    // In the menus FrontEndFrame meets the focus loss; in a game PresentFrame does, calling the
    // pause hook once.
    for (int i = 0; i < 3; ++i) FrontEndFrame();
    EXPECT_EQ(Pauses, 0) << "in the menus nothing changes";

    Program.InGame = 1;
    vm.input.LoseFocus(Now() + 1);
    for (int i = 0; i < 3; ++i) PresentFrame();
    EXPECT_EQ(Pauses, 1) << "a game pauses as Escape would";
    Program.InGame = 0;
}

TEST_F(DesktopLoop, MinimisedTheProgramSleepsInsteadOfDrawing) {
    Program.InGame = 1;
    const uint64_t f = Now();
    vm.input.Minimise(f + 1);
    // Restored after five seconds of the (virtual) clock.
    uint32_t hiddenAt = 0;
    // The callback notes the virtual time when the window went hidden and shows it again after
    // 5000 ms of that clock, so the loop's own sleeps decide how soon it comes back.
    vm.input.onPoll = [&](uint64_t, plat::InputState& in) {
        if (in.hidden && hiddenAt == 0) hiddenAt = vm.clock.now;
        if (in.hidden && vm.clock.now - hiddenAt >= 5000) in.hidden = false;
    };
    const uint64_t sleepsBefore = vm.clock.sleeps;
    for (int i = 0; i < 4; ++i) PresentFrame();
    EXPECT_EQ(Pauses, 1) << "minimising a game pauses it";
    EXPECT_EQ(plat::PresentCount() - f, 4u) << "no frame was presented while minimised";
    EXPECT_GE(vm.clock.now - hiddenAt, 5000u);
    // Fewer than 200 sleeps over at least 5000 ms means they averaged more than 25 ms each.
    EXPECT_LT(vm.clock.sleeps - sleepsBefore, 200u) << "long sleeps, not a busy frame loop";
    Program.InGame = 0;
}

// ------------------------------------------------------------ taps inside one frame

TEST(Taps, HeldUntilReadThenLetGoAtTheNextPoll) {
    // A press and release before any poll leave the key down until it is read, and further reads
    // in the same frame still see it. The next poll, here from Sleep, lets it go, while KeyHit
    // still counts the one press.
    VirtualMachine vm;
    plat::FlushInput();
    plat::InputState& in = plat::Input();
    in.Press(KeyEscape);
    in.Release(KeyEscape);
    plat::PollInput();
    EXPECT_TRUE(plat::KeyDown(KeyEscape)) << "a tap nobody has read yet is held";
    EXPECT_TRUE(plat::KeyDown(KeyEscape)) << "the whole frame sees it";
    plat::Sleep(1);  // a loop waiting for the key to go up, without presenting
    EXPECT_FALSE(plat::KeyDown(KeyEscape));
    EXPECT_EQ(plat::KeyHit(KeyEscape), 1);

    // A mouse tap that nobody read survives one EndFrame but not a second.
    in.PressMouse(1);
    in.ReleaseMouse(1);
    in.EndFrame();
    EXPECT_TRUE(plat::MouseDown(1)) << "unread, it outlasts one frame's end";
    in.PressMouse(2);
    in.ReleaseMouse(2);
    in.EndFrame();
    in.EndFrame();
    EXPECT_FALSE(plat::MouseDown(2)) << "but never more than two";
    // Once Z has been read as down, its release takes effect immediately.
    in.Press(KeyZ);
    plat::KeyDown(KeyZ);
    in.Release(KeyZ);
    EXPECT_FALSE(plat::KeyDown(KeyZ)) << "a key already read goes up at once";
}

TEST_F(DesktopLoop, ATapInsideOneFrameIsSeenOnceInTheFrontEnd) {
    ASSERT_EQ(Front.CurrentTab, 0);
    vm.input.KeyDown(Now() + 1, Key3);  // down and up before any frame reads it
    vm.input.KeyUp(Now() + 1, Key3);
    for (int i = 0; i < 3; ++i) FrontEndFrame();
    EXPECT_EQ(Front.CurrentTab, 2) << "the About tab";

    // An instant click on the Hiscore tab (top of the panel, once it slid in).
    for (int i = 0; i < 40; ++i) FrontEndFrame();
    // The panel is 415 wide on screens under 900 and 335 otherwise, and its left edge sits
    // panelWidth + 5 from the right of the virtual screen. The pointer goes 20 units past that
    // edge and 20 down, after forty frames let the panel finish sliding in.
    const int panelWidth = Screen.ScreenWidth < 900 ? 415 : 335;
    plat::Input().pointerX = float(Screen.VirtualWidth - (panelWidth + 5) + 20);
    plat::Input().pointerY = 20;
    vm.input.MouseDown(Now() + 1, 1);
    vm.input.MouseUp(Now() + 1, 1);
    for (int i = 0; i < 3; ++i) FrontEndFrame();
    EXPECT_EQ(Front.CurrentTab, 0);

    // A start tapped inside one frame starts one game.
    vm.input.KeyDown(Now() + 1, KeyZ);
    vm.input.KeyUp(Now() + 1, KeyZ);
    for (int i = 0; i < 4; ++i) FrontEndFrame();
    EXPECT_EQ(Games, 1);
}

TEST_F(DesktopLoop, ATapInsideOneFrameFiresOneRope) {
    Program.Difficulty = 0;
    Program.InGame = 1;
    // BeginGame sets up a game directly at difficulty 0, and three frames run before the rope
    // count is taken.
    BeginGame();
    for (int i = 0; i < 3; ++i) GameFrame();
    const size_t ropes = Game.RopeList.size();
    vm.input.KeyDown(Now() + 1, KeyZ);
    vm.input.KeyUp(Now() + 1, KeyZ);
    for (int i = 0; i < 4; ++i) GameFrame();
    // Exactly one more rope: the tap is neither lost nor repeated.
    EXPECT_EQ(Game.RopeList.size(), ropes + 1);
    Program.InGame = 0;
}

TEST_F(DesktopLoop, AClickInsideOneFrameEndsTheNameEntry) {
    Identity.PlayerName = "Ann";
    bool clicked = false;
    // Injects one click, pressed and released in the same poll, at the first poll after name entry
    // becomes active.
    vm.input.onPoll = [&](uint64_t, plat::InputState& in) {
        if (NameEntry.NameEntryActive == 1 && !clicked) {
            clicked = true;
            in.PressMouse(1);
            in.ReleaseMouse(1);
        }
    };
    const uint64_t f = Now();
    EnterName();
    // The click accepts the name that is already there, unchanged.
    EXPECT_EQ(Identity.PlayerName, "Ann");
    EXPECT_LT(plat::PresentCount() - f, 10u) << "the click ended it at once";
}

// ------------------------------------------------------------ pads plugged in and out

TEST(HotPlug, APadThatComesBackGetsItsNumberAndBindingsKeepWorking) {
    VirtualMachine vm;
    plat::FakeJoystick a, b, c;
    a.name = "Pad A", a.identity = "A";
    b.name = "Pad B", b.identity = "B";
    c.name = "Pad C", c.identity = "C";
    vm.joysticks.Plug(a);
    SurveyJoysticks();
    ASSERT_EQ(Joypads.JoyCount, 1);
    // ControlValue's second argument picks a binding set; set 2 sits 20 slots after set 1, as
    // these two assignments and the checks below show.
    Config.Bindings[ControlButton1] = 300 + 30;        // pad 1, button 0
    Config.Bindings[20 + ControlButton1] = 350 + 31;   // pad 2, button 1

    const int portB = vm.joysticks.Plug(b);
    RefreshJoysticks();
    EXPECT_EQ(Joypads.JoyCount, 2);
    EXPECT_EQ(Joypads.JoyNames[2], "Pad B");
    // held is a button mask: 2 holds button 1, the one that pad 2's binding names.
    vm.joysticks.pads[size_t(portB)].held = 2;
    EXPECT_EQ(ControlValue(ControlButton1, 2), 1);

    // Button 0 is held on A just before it is unplugged, so the checks below show that a held
    // button on an unplugged pad does not answer.
    vm.joysticks.pads[0].held = 1;
    vm.joysticks.Unplug(0);
    RefreshJoysticks();
    EXPECT_EQ(Joypads.JoyAttached[1], 0);
    EXPECT_EQ(Joypads.JoyPresent[1], 0);
    EXPECT_EQ(ControlValue(ControlButton1, 1), 0) << "an unplugged pad is never active";
    EXPECT_EQ(ControlValue(ControlButton1, 2), 1) << "pad 2 keeps working";

    vm.joysticks.Plug(c);  // a new pad while A is away takes port 0 and number 3
    RefreshJoysticks();
    EXPECT_EQ(Joypads.JoyNames[3], "Pad C");
    EXPECT_EQ(ControlValue(ControlButton1, 1), 0) << "C does not answer for A";

    const int portA = vm.joysticks.Plug(a);  // back, in another port
    EXPECT_NE(portA, 0);
    RefreshJoysticks();
    EXPECT_EQ(Joypads.JoyAttached[1], 1);
    EXPECT_EQ(Joypads.JoyNames[1], "Pad A");
    // The number follows the pad and not the port: A keeps number 1, while JoyPort records its new
    // port.
    EXPECT_EQ(Joypads.JoyPort[1], portA);
    vm.joysticks.pads[size_t(portA)].held = 1;
    EXPECT_EQ(ControlValue(ControlButton1, 1), 1) << "A's binding answers again";
    EXPECT_EQ(Joypads.JoyCount, 3);
}

// ------------------------------------------------------------ where the files go

TEST(WriteFolder, ChoiceByTheFolderAndTheEnvironment) {
    // A writable install gives an empty result, and so does every variable being empty. Otherwise
    // an absolute XDG value comes first, then the home folder's .local/share, then the account's
    // home. A relative XDG value is ignored, and a trailing slash on home is not doubled.
    const struct {
        bool writable;
        const char *xdg, *home, *account, *want;
    } cases[] = {
        {true, "/x", "/home/u", "/home/u", ""},
        {false, "/x/data", "/home/u", "/home/u", "/x/data/mrdangleton/"},
        {false, "", "/home/u", "/home/acct", "/home/u/.local/share/mrdangleton/"},
        {false, "relative/data", "/home/u/", "", "/home/u/.local/share/mrdangleton/"},
        {false, "", "", "/home/acct", "/home/acct/.local/share/mrdangleton/"},
        {false, "", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseWriteFolder(c.writable, c.xdg, c.home, c.account), c.want) << c.xdg << "|" << c.home;
}

TEST(WriteFolder, WrittenFilesGoToTheDataFolderAndAreReadFromThere) {
    TempProgramDir dir;
    VirtualMachine vm;
    const std::string data = dir.root + "data/";
    ASSERT_TRUE(plat::MakeFolders(data + "275"));
    dir.Write("275/nuscores.dat", "shipped");
    plat::ChangeDir(dir.files + "275");
    // From here on, paths under dir.files are written under data instead. Reads take the data copy
    // once one exists and the install's copy until then.
    plat::RedirectWrites(dir.files, data);
    EXPECT_TRUE(plat::WriteFileAtomic("crash.dat", ""));
    EXPECT_TRUE(plat::FileExists("crash.dat"));
    EXPECT_FALSE(dir.Exists("275/crash.dat"));
    // Deleting also acts on the redirected copy.
    EXPECT_TRUE(plat::DeleteFile("crash.dat"));
    EXPECT_FALSE(plat::FileExists("crash.dat"));
    std::string bytes;
    EXPECT_TRUE(plat::ReadFile("nuscores.dat", bytes));
    EXPECT_EQ(bytes, "shipped") << "read from the install until written";
    EXPECT_TRUE(plat::WriteFileAtomic("nuscores.dat", "mine"));
    EXPECT_TRUE(plat::ReadFile("nuscores.dat", bytes));
    EXPECT_EQ(bytes, "mine");
    // The install's copy keeps its bytes; only the data folder changed.
    EXPECT_EQ(dir.Read("275/nuscores.dat"), "shipped");
    Config.Settings[Fullscreen] = 1;
    EXPECT_TRUE(WriteSetup());  // "../Setup.ini" from the game's folder
    EXPECT_FALSE(dir.Exists("Setup.ini"));
    EXPECT_TRUE(plat::ReadFile(data + "Setup.ini", bytes));
    EXPECT_NE(bytes.find("Fullscreen = True"), std::string::npos);
    EXPECT_EQ(plat::WritePath(dir.root + "elsewhere.txt"), dir.root + "elsewhere.txt") << "only Files/ moves";
    // Clears the redirection so later tests write in place.
    plat::RedirectWrites("", "");
    EXPECT_EQ(plat::WritePath("crash.dat"), "crash.dat");
}
