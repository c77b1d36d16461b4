// frame.h — PresentFrame, the one call that ends every frame of every loop.
//
// Owns the frame-rate figures, the overlay and settings-panel switches and
// the pacing rule. Depends on present/draw.h and the platform layer.
#pragma once

#include <cstdint>

extern int Fps;               // smoothed frame rate
extern int FpsShown;          // copy of Fps for the overlay and the engine test
extern int FrameTime;         // milliseconds between the last two presentations
extern uint32_t LastPresentTime;  // Millis() right after the last presentation
extern int ShowOverlay;       // F12 debug overlay on
extern int SettingsOpen;      // the settings panel should be open
extern int FrameLeavesTab;    // 1: Tab belongs to the caller this frame (a log-in field), not the settings panel
extern int64_t MemoryReclaimed;   // overlay "Collection": bytes given back since the last sample
extern int64_t MemoryUsed;        // overlay "Used Memory": bytes in use at the last sample

// Ends a frame: shared drawing, hot keys, pacing to ~60 fps, presenting.
// Returns the pause menu's result (1 continue, 99 quit) if it ran, else 0.
int PresentFrame(int a = 0, int b = 0, int showPointer = 0);
// Resets the presenter's state to start-up values.
void DefaultFrameState();
// The running frame-rate average after a frame of frameTime milliseconds.
int NextFps(int fps, int frameTime);
// True once the pacing wait may end: 1000/60 - 2 ms after the last presentation.
bool PacingDone(uint32_t now, uint32_t lastPresent);
