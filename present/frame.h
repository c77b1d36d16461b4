// frame.h — PresentFrame, the one call that ends every frame of every loop.
#pragma once

#include <cstdint>

extern int Fps;               // smoothed frame rate
extern int FpsShown;          // copy of Fps for the overlay and the engine test
extern int FrameTime;         // milliseconds between the last two presentations
extern uint32_t LastPresentTime;  // Millis() right after the last presentation
extern int ShowOverlay;       // F12 debug overlay on
extern int SettingsOpen;      // the settings panel should be open

// Ends a frame: shared drawing, hot keys, pacing to ~60 fps, presenting.
// Returns the pause menu's result (1 continue, 99 quit) if it ran, else 0.
int PresentFrame(int a = 0, int b = 0, int showPointer = 0);
// Resets the presenter's state to start-up values.
void DefaultFrameState();
