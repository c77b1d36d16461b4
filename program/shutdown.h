// shutdown.h — the one way the program ends.
//
// Farewell is reached from Escape in the front end and from Alt+F4 or the
// close box in any loop (PresentFrame). It saves Setup.ini and the scores,
// shows the farewell screen and ends the process through plat::Exit.
#pragma once

// Saves settings and scores, shows the farewell screen, waits for a key
// and ends the process with status 0. Never returns.
[[noreturn]] void Farewell();
// True while a key, joystick input, mouse button, Alt+F4 or a close request is active.
bool FarewellInputActive();
// Draws the farewell screen; a failed save adds a warning line.
void DrawFarewellScreen(bool setupSaved, bool scoresSaved);
