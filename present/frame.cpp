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

int Fps = 60;
int FpsShown = 60;
int FrameTime = 16;
uint32_t LastPresentTime = 0;
int ShowOverlay = 0;
int SettingsOpen = 0;
int FrameLeavesTab = 0;
int HotKeysQuiet = 0;
int64_t MemoryReclaimed = 0;
int64_t MemoryUsed = 0;
FrameHooks PresenterHooks;

const double TargetFps = 60.0;

void QuitProgram() {
    if (PresenterHooks.farewell) PresenterHooks.farewell();
    plat::Exit(0);
}

void ResetFrameState() {
    Fps = FpsShown = 60;
    FrameTime = 16;
    LastPresentTime = 0;
    ShowOverlay = 0;
    SettingsOpen = 0;
    FrameLeavesTab = 0;
    HotKeysQuiet = 0;
    MemoryReclaimed = 0;
    MemoryUsed = 0;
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
    MemoryReclaimed = MemoryUsed > now ? MemoryUsed - now : 0;
    MemoryUsed = now;
}

void ToggleFullscreen() {
    Settings[Fullscreen] = Settings[Fullscreen] == 1 ? 0 : 1;
    plat::SetFullscreen(Settings[Fullscreen] == 1);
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
    LastPresentTime = plat::Millis();
}

static std::string CountLine(const char* label, int slot) {
    return std::string(label) + Str(DrawCount[slot]) + "/" + Str(DrawLimit[slot]);
}

static void DrawOverlay() {
    UseFontHandle(ExtraFonts[1]);
    PrintAt(2, 2, Str(FpsShown), 0, 0);
    UseFontHandle(ExtraFonts[2]);
    PrintAt(2, 40, "Collection : " + Str(MemoryReclaimed), 0, 0);
    PrintAt(2, 60, "Used Memory : " + Str(MemoryUsed), 0, 0);
    PrintAt(2, 80, CountLine("Drawn Images : ", 1), 0, 0);
    PrintAt(2, 100, CountLine("Drawn Glow : ", 2), 0, 0);
    PrintAt(2, 120, CountLine("Drawn Particles : ", 3), 0, 0);
    PrintAt(2, 150, "Hit F12 to remove this", 0, 0);
}

int PresentFrame(int showPointer) {
    int pauseResult = 0;

    DrawFloaters();

    // A quiet frame still takes the hits, so none is served after it.
    const bool quiet = HotKeysQuiet == 1;
    if (FrameLeavesTab == 0 && plat::KeyHit(KeyTab) && !quiet) {
        SettingsOpen = 1 - SettingsOpen;
        if (PresenterHooks.writeSetup && !PresenterHooks.writeSetup()) AddMessage("Couldn't save Setup.ini", 1);
    }

    if (FrameParity == 1) SampleMemory();

    // Alt+Enter; taken but not acted on while the display is being rebuilt.
    if (plat::FullscreenToggles() % 2 == 1 && DisplayRebuilding == 0 && !quiet) ToggleFullscreen();
    if (PresenterHooks.joysticks) PresenterHooks.joysticks();

    // A game whose window lost the focus pauses, so no time runs out unseen.
    bool pause = plat::FocusLost();
    if (ShownFrame()) {
        if (plat::KeyHit(KeyF11) && !quiet && PresenterHooks.screenshot) PresenterHooks.screenshot();
        if (plat::KeyDown(KeyEscape) && !quiet) pause = true;
    }
    // Not while "Apply" rebuilds the display: its frames run inside this one.
    if (pause && InGame == 1 && DisplayRebuilding == 0 && PresenterHooks.pauseMenu) {
        InGame = 2;
        pauseResult = PresenterHooks.pauseMenu();
        InGame = 1;
    }

    if (PresenterHooks.settingsPanel && DisplayRebuilding == 0) PresenterHooks.settingsPanel();

    ResetDrawState();
    DrawScale(1.5);
    UseFontHandle(ExtraFonts[1]);
    if (plat::KeyHit(KeyF12) && !quiet) ShowOverlay = 1 - ShowOverlay;
    if (ShowOverlay == 1) DrawOverlay();
    if (showPointer == 1 || SettingsOpen == 1) plat::DrawImage(IconStrip, float(PointerX + 12), float(PointerY + 12), 63);

    PrevPointerX = PointerX;
    PrevPointerY = PointerY;
    PointerX = int(plat::PointerX());
    PointerY = int(plat::PointerY());
    ClickLeft = plat::MouseHit(1) > 0 ? 1 : 0;
    ClickRight = plat::MouseHit(2) > 0 ? 1 : 0;

    SleepWhileHidden();
    do {
        plat::Sleep(1);
    } while (!PacingDone(plat::Millis(), LastPresentTime));

    if (PresenterHooks.musicTick) PresenterHooks.musicTick();

    DrawMessages();

    if (ShownFrame()) plat::Present(false);

    FrameTime = int(plat::Millis() - LastPresentTime);
    Fps = NextFps(Fps, FrameTime);
    FpsShown = Fps;
    LastPresentTime = plat::Millis();
    FrameParity = 1 - FrameParity;

    const bool alt = plat::KeyDown(KeyLeftAlt) || plat::KeyDown(KeyRightAlt);
    if ((alt && plat::KeyDown(KeyF4)) || plat::CloseRequested()) QuitProgram();

    return pauseResult;
}
