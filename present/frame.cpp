// frame.cpp — PresentFrame: shared overlays, hot keys, pacing, presenting.
//
// Every loop ends its frame here. In order: floating numbers, Tab, memory
// figures, F11 and Escape on shown frames, the settings panel, F12 and the
// debug overlay, the pointer icon, pointer sampling, messages, handing the
// picture to the renderer, pacing to ~60 fps (the renderer draws meanwhile),
// the music tick, presenting, the frame-rate average and the quit keys.
// Alt+Enter switches full screen; losing the focus in a game pauses it as
// Escape would, and the pause menu then draws only five frames a second
// until the focus is back; while the window is minimised nothing is drawn.
#include "present/frame.h"

#include <algorithm>

#include "core/assets.h"
#include "core/display.h"
#include "core/fields.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/messages.h"

FrameState Frame;
FrameHooks PresenterHooks;

// 60.6 pictures a second: the target of 60 with a slight lead, as the pacing always had.
const double FramePeriodMs = 16.5;
const double BackgroundPeriodMs = 200.0;

void QuitProgram() {
    if (PresenterHooks.farewell) PresenterHooks.farewell();
    plat::Exit(0);
}

int NextFps(int fps, int frameTime) {
    if (frameTime < 1) frameTime = 1;
    return (1000 / frameTime + 2 * fps) / 3;
}

double DueAfter(double late, double period) { return period - late; }

double Deadline(int waited, double due, double period) { return double(waited) - due > period ? double(waited) : due; }

// Waits until `due` ms after the last presentation, in 1 ms sleeps. The
// elapsed time is an unsigned difference, so the clock's wrap-around never
// stalls it. A frame already due only reads the input (as a sleep would).
static void WaitUntilDue(double due) {
    if (double(uint32_t(plat::Millis() - Frame.LastPresentTime)) >= due) {
        plat::PollInput();
        return;
    }
    do {
        plat::Sleep(1);
    } while (double(uint32_t(plat::Millis() - Frame.LastPresentTime)) < due);
}

// Memory figures: what the allocator gave back since the last sample, and what is in use.
static void SampleMemory() {
    const int64_t now = plat::MemoryInUse();
    Frame.MemoryReclaimed = Frame.MemoryUsed > now ? Frame.MemoryUsed - now : 0;
    Frame.MemoryUsed = now;
}

void ToggleFullscreen() {
    Config.Settings[Fullscreen] = Config.Settings[Fullscreen] == 1 ? 0 : 1;
    plat::SetFullscreen(Config.Settings[Fullscreen] == 1);
    if (PresenterHooks.writeSetup && !PresenterHooks.writeSetup()) AddMessage("Couldn't save Setup.ini", 1);
}

// Nothing drawn is seen while the window is minimised or hidden: sleep
// (still answering the close box) until it is back.
static void SleepWhileHidden() {
    if (!plat::WindowHidden()) return;
    while (plat::WindowHidden()) {
        plat::Sleep(50);
        if (plat::CloseRequested()) QuitProgram();
    }
    Frame.LastPresentTime = plat::Millis();
    Frame.PaceLate = 0;
}

static std::string CountLine(const char* label, int slot) {
    return std::string(label) + Str(Drawing.DrawCount[slot]) + "/" + Str(Drawing.DrawLimit[slot]);
}

static void DrawOverlay() {
    UseFontHandle(Assets.ExtraFonts[1]);
    PrintAt(2, 2, Str(Frame.FpsShown), 0, 0);
    UseFontHandle(Assets.ExtraFonts[2]);
    PrintAt(2, 40, "Collection : " + Str(Frame.MemoryReclaimed), 0, 0);
    PrintAt(2, 60, "Used Memory : " + Str(Frame.MemoryUsed), 0, 0);
    PrintAt(2, 80, CountLine("Drawn Images : ", 1), 0, 0);
    PrintAt(2, 100, CountLine("Drawn Glow : ", 2), 0, 0);
    PrintAt(2, 120, CountLine("Drawn Particles : ", 3), 0, 0);
    PrintAt(2, 150, "Hit F12 to remove this", 0, 0);
}

int PresentFrame(int showPointer) {
    int pauseResult = 0;

    DrawFloaters();

    // A quiet frame still takes the hits, so none is served after it.
    const bool quiet = Frame.HotKeysQuiet == 1;
    if (Frame.FrameLeavesTab == 0 && plat::KeyHit(KeyTab) && !quiet) {
        Frame.SettingsOpen = 1 - Frame.SettingsOpen;
        if (PresenterHooks.writeSetup && !PresenterHooks.writeSetup()) AddMessage("Couldn't save Setup.ini", 1);
    }

    if (Drawing.FrameParity == 1) SampleMemory();

    // Alt+Enter; taken but not acted on while the display is being rebuilt.
    if (plat::FullscreenToggles() % 2 == 1 && Screen.DisplayRebuilding == 0 && !quiet) ToggleFullscreen();
    if (PresenterHooks.joysticks) PresenterHooks.joysticks();

    // A game whose window lost the focus pauses, so no time runs out unseen.
    bool pause = plat::FocusLost();
    if (ShownFrame()) {
        if (plat::KeyHit(KeyF11) && !quiet && PresenterHooks.screenshot) PresenterHooks.screenshot();
        if (plat::KeyDown(KeyEscape) && !quiet) pause = true;
    }
    // Not while "Apply" rebuilds the display: its frames run inside this one.
    if (pause && Program.InGame == 1 && Screen.DisplayRebuilding == 0 && PresenterHooks.pauseMenu) {
        Program.InGame = 2;
        pauseResult = PresenterHooks.pauseMenu();
        Program.InGame = 1;
    }

    if (PresenterHooks.settingsPanel && Screen.DisplayRebuilding == 0) PresenterHooks.settingsPanel();

    ResetDrawState();
    DrawScale(1.5);
    UseFontHandle(Assets.ExtraFonts[1]);
    if (plat::KeyHit(KeyF12) && !quiet) Frame.ShowOverlay = 1 - Frame.ShowOverlay;
    if (Frame.ShowOverlay == 1) DrawOverlay();
    if (showPointer == 1 || Frame.SettingsOpen == 1) plat::DrawImage(Assets.IconStrip, float(Drawing.PointerX + 12), float(Drawing.PointerY + 12), 63);

    Drawing.PrevPointerX = Drawing.PointerX;
    Drawing.PrevPointerY = Drawing.PointerY;
    Drawing.PointerX = int(plat::PointerX());
    Drawing.PointerY = int(plat::PointerY());
    Drawing.ClickLeft = plat::MouseHit(1) > 0 ? 1 : 0;
    Drawing.ClickRight = plat::MouseHit(2) > 0 ? 1 : 0;

    SleepWhileHidden();

    // The picture is complete once the messages are on it: it goes to the
    // renderer now, and the wait below absorbs the drawing instead of
    // adding to it.
    DrawMessages();
    const bool shown = ShownFrame();
    if (shown) plat::SubmitFrame();

    const double period = Program.InGame == 2 && plat::WindowInBackground() ? BackgroundPeriodMs : FramePeriodMs;
    const double due = DueAfter(Frame.PaceLate, period);
    WaitUntilDue(due);
    const double deadline = Deadline(int(plat::Millis() - Frame.LastPresentTime), due, period);

    if (PresenterHooks.musicTick) PresenterHooks.musicTick();

    if (shown) plat::Present(false);

    Frame.FrameTime = int(plat::Millis() - Frame.LastPresentTime);
    Frame.PaceLate = std::max(0.0, double(Frame.FrameTime) - deadline);
    Frame.Fps = NextFps(Frame.Fps, Frame.FrameTime);
    Frame.FpsShown = Frame.Fps;
    Frame.LastPresentTime = plat::Millis();
    Drawing.FrameParity = 1 - Drawing.FrameParity;

    const bool alt = plat::KeyDown(KeyLeftAlt) || plat::KeyDown(KeyRightAlt);
    if ((alt && plat::KeyDown(KeyF4)) || plat::CloseRequested()) QuitProgram();

    return pauseResult;
}
