// background.h — the shared animated backdrop.
#pragma once

// The backdrop's colour.
struct BackgroundState {
    float BackgroundColour[3] = {0.2f, 0.0f, 1.0f};  // backdrop colour now shown (r, g, b factors)
    float BackgroundTarget[3] = {0.2f, 0.0f, 1.0f};  // backdrop colour being approached
};
extern BackgroundState Backdrop;

// Glides BackgroundColour toward BackgroundTarget and paints the rotated bands.
void DrawBackground();
