// background.cpp — the shared animated backdrop behind every framework screen.
//
// Diagonal bands of one hue that brighten from top to bottom, in a colour
// gliding a sixteenth of the way toward BackgroundTarget on every call.
#include "present/background.h"

#include <cmath>

#include "core/display.h"
#include "core/program.h"
#include "platform/platform.h"
#include "present/draw.h"

BackgroundState Backdrop;

void DrawBackground() {
    ResetDrawState();
    for (int c = 0; c < 3; ++c)
        Backdrop.BackgroundColour[c] = Backdrop.BackgroundColour[c] - (Backdrop.BackgroundColour[c] - Backdrop.BackgroundTarget[c]) / 16;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(Backdrop.BackgroundColour[c] - Backdrop.BackgroundTarget[c]) < 0.005f) Backdrop.BackgroundColour[c] = Backdrop.BackgroundTarget[c];

    int brightness = 25;
    DrawRotation(-45);
    for (int y = 0; y <= Screen.VirtualHeight; y += 10) {
        ++brightness;
        SetInk(double(brightness) * Backdrop.BackgroundColour[0], double(brightness) * Backdrop.BackgroundColour[1],
               double(brightness) * Backdrop.BackgroundColour[2]);
        plat::DrawRect(-100.f, float(3 * y), float(Screen.VirtualWidth + 1800), 30.f);
    }
    ResetDrawState();
}
