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

float BackgroundColour[3] = {0.2f, 0.0f, 1.0f};
float BackgroundTarget[3] = {0.2f, 0.0f, 1.0f};

void ResetBackgroundState() {
    const float start[3] = {0.2f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) BackgroundColour[i] = BackgroundTarget[i] = start[i];
}

void DrawBackground() {
    ResetDrawState();
    for (int c = 0; c < 3; ++c)
        BackgroundColour[c] = BackgroundColour[c] - (BackgroundColour[c] - BackgroundTarget[c]) / 16;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(BackgroundColour[c] - BackgroundTarget[c]) < 0.005f) BackgroundColour[c] = BackgroundTarget[c];

    int brightness = 25;
    DrawRotation(-45);
    for (int y = 0; y <= VirtualHeight; y += 10) {
        ++brightness;
        SetInk(double(brightness) * BackgroundColour[0], double(brightness) * BackgroundColour[1],
               double(brightness) * BackgroundColour[2]);
        plat::DrawRect(-100.f, float(3 * y), float(VirtualWidth + 1800), 30.f);
    }
    ResetDrawState();
}
