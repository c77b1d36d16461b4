// shutdown.cpp — Farewell: save, say goodbye, wait for a key, end.
#include "core/shutdown.h"

#include "core/log.h"
#include "core/setup_file.h"
#include "platform/platform.h"

// Any key, mouse button, Alt+F4 or a close request.
static bool AnyInputActive() {
    for (int k = 1; k < 256; ++k)
        if (plat::KeyDown(k)) return true;
    if (plat::MouseDown(1) || plat::MouseDown(2)) return true;
    return plat::CloseRequested();
}

void Farewell() {
    plat::ShowPointer(true);
    WriteSetup();
    LogLine("Closing Up");
    LogLine("");
    LogLine("Bye!");
    LogLine("");
    LogLine("Play again, soon!!");
    plat::Present(false);
    // Wait for every input to be let go (at most 120 passes), then a press.
    for (int pass = 1;; ++pass) {
        bool held = AnyInputActive();
        plat::Sleep(16);
        if (pass == 120) held = false;
        if (!held) break;
    }
    while (!AnyInputActive()) plat::Sleep(1);
    plat::CloseDisplay();
    CloseDebugLog();
    plat::Exit(0);
}
