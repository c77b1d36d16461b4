// frame.cpp — PresentFrame: shared overlays, hot keys, pacing, presenting.
//
// Every loop ends its frame here. In order: floating numbers, Tab, memory
// figures, F11 and Escape on shown frames, the settings panel, F12 and the
// debug overlay, the pointer icon, pointer sampling, pacing to ~60 fps, the
// music tick, messages, presenting, the frame-rate average and the quit keys.
// Alt+Enter switches full screen; losing the focus in a game pauses it as
// Escape would; while the window is minimised or hidden nothing is drawn.
#include "present/frame.h"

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

const double TargetFps = 60.0;

void QuitProgram() {
    if (PresenterHooks.farewell) PresenterHooks.farewell();
    plat::Exit(0);
}

int NextFps(int fps, int frameTime) {
    if (frameTime < 1) frameTime = 1;
    return (1000 / frameTime + 2 * fps) / 3;
}

bool PacingDone(uint32_t now, uint32_t lastPresent) {
    // Elapsed time as an unsigned difference, so the clock's wrap-around
    // never stalls the loop; the same as now >= last - 2 + 1000/60 otherwise.
    return double(uint32_t(now - lastPresent)) >= 1000.0 / TargetFps - 2.0;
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
    do {
        plat::Sleep(1);
    } while (!PacingDone(plat::Millis(), Frame.LastPresentTime));

    if (PresenterHooks.musicTick) PresenterHooks.musicTick();

    DrawMessages();

    if (ShownFrame()) plat::Present(false);

    Frame.FrameTime = int(plat::Millis() - Frame.LastPresentTime);
    Frame.Fps = NextFps(Frame.Fps, Frame.FrameTime);
    Frame.FpsShown = Frame.Fps;
    Frame.LastPresentTime = plat::Millis();
    Drawing.FrameParity = 1 - Drawing.FrameParity;

    const bool alt = plat::KeyDown(KeyLeftAlt) || plat::KeyDown(KeyRightAlt);
    if ((alt && plat::KeyDown(KeyF4)) || plat::CloseRequested()) QuitProgram();

    return pauseResult;
}
