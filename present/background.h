// background.h — the shared animated backdrop.
#pragma once

extern float BackgroundColour[3];  // backdrop colour now shown (r, g, b factors)
extern float BackgroundTarget[3];  // backdrop colour being approached

// Puts both colours back to the start-up blue.
void ResetBackgroundState();

// Glides BackgroundColour toward BackgroundTarget and paints the rotated bands.
void DrawBackground();
