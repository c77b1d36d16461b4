// shutdown.cpp — Farewell: save, say goodbye, wait for a key, end.
//
// The only way the program ends. Removes the renderer marker crash.dat,
// saves Setup.ini and nuscores.dat, writes the last log lines, shows the
// farewell screen (with a warning when a save failed), waits for every
// input to be let go and then for a press.
#include "program/shutdown.h"

#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/setup_file.h"
#include "input/controls.h"
#include "platform/platform.h"
#include "present/background.h"
#include "present/draw.h"
#include "scores/score_file.h"

// A key or joystick input, a mouse button, Alt+F4 or a close request.
bool FarewellInputActive() {
    const bool alt = plat::KeyDown(KeyLeftAlt) || plat::KeyDown(KeyRightAlt);
    const bool mouse = plat::MouseDown(1) || plat::MouseDown(2);
    const bool closing = plat::CloseRequested();
    return ScanInput() > 0 || mouse || (alt && plat::KeyDown(KeyF4)) || closing;
}

void DrawFarewellScreen(bool setupSaved, bool scoresSaved) {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    plat::Cls();
    BeginFrame(1);
    ResetDrawState();
    DrawBackground();
    ResetDrawState();
    plat::DrawImage(Assets.CollectionLogo, 256, 256, 0);
    plat::DrawImage(Assets.SiteLogo, float(W - 256), 256, 0);
    UseFont(1, 6);
    SetInk(180, 255, 255, 1);
    PrintAt(W / 2, H / 2, "Thanks for Playing", 1, 1);
    UseFont(2, 5);
    const struct { int dy, r, g, b; const char* text; } lines[] = {
        {40, 255, 255, 180, "Why not take the next few minutes to hop back to the site"},
        {80, 255, 255, 180, "where you found this game, and leave a comment."},
        {130, 255, 255, 180, "Good or bad, every little helps."},
        {180, 255, 210, 180, "There are so many wonderful homebrew communities"},
        {220, 255, 210, 180, "and developers out there, who bring you hundreds"},
        {260, 255, 210, 180, "of free games, every month."},
        {320, 255, 255, 180, "Give a little back."},
        {380, 180, 255, 255, "Feedback is King"},
    };
    for (const auto& l : lines) {
        SetInk(l.r, l.g, l.b, 1);
        PrintAt(40, H / 2 + l.dy, l.text, 0, 0);
    }
    // A failed save is never silent: say so between the logos and the thanks.
    UseFont(1, 4);
    SetInk(255, 110, 110, 1);
    int y = H / 2 - 110;
    if (!scoresSaved) {
        PrintAt(W / 2, y, "Your high scores could not be saved (nuscores.dat)!", 1, 1);
        y += 36;
    }
    if (!setupSaved) PrintAt(W / 2, y, "Your settings could not be saved (Setup.ini)!", 1, 1);
    ResetDrawState();
}

void Farewell() {
    // Leaving in order is not a crash: the renderer marker goes, even when the
    // player quits while the display is still being built.
    plat::DeleteFile(plat::ExeDir() + "Files/" + Identity.GameFolder + "crash.dat");
    plat::ShowPointer(true);
    const bool setupSaved = WriteSetup();
    const bool scoresSaved = SaveScores();
    LogLine("Closing Up");
    LogLine("");
    LogLine("Bye!");
    LogLine("");
    LogLine("Play again, soon!!");
    DrawFarewellScreen(setupSaved, scoresSaved);
    plat::Present(true);
    // Wait until every input is let go, but give up after 120 passes (about two seconds).
    for (int pass = 1;; ++pass) {
        bool held = FarewellInputActive();
        plat::Sleep(16);
        if (pass == 120) held = false;
        if (!held) break;
    }
    while (!FarewellInputActive()) plat::Sleep(1);
    plat::CloseDisplay();
    CloseDebugLog();
    plat::Exit(0);
}
