// frame.h — PresentFrame, the one call that ends every frame of every loop.
//
// Owns the frame-rate figures, the overlay and settings-panel switches and
// the pacing rule. What it runs above itself (the pause menu, screenshots,
// the settings panel, the music, saving Setup.ini, the farewell) it reaches
// through FrameHooks, which the program fills in at start-up.
#pragma once

#include <cstdint>

// The presenter's calls upward. Each may be empty (tests leave some empty or
// put their own in); an empty one is skipped, except farewell: without it the
// program ends with status 0.
struct FrameHooks {
    int (*pauseMenu)() = nullptr;       // Escape in a game: returns 1 continue, 99 quit
    void (*screenshot)() = nullptr;     // F11
    void (*settingsPanel)() = nullptr;  // the settings panel's step, every frame
    void (*musicTick)() = nullptr;      // the music player's step, every frame
    bool (*writeSetup)() = nullptr;     // Tab: saves Setup.ini; false when that failed
    void (*applyGraphics)() = nullptr;  // the panel's "Apply": rebuilds the display and reloads the assets
    void (*farewell)() = nullptr;       // Alt+F4 or the close box: ends the program
    void (*joysticks)() = nullptr;      // every frame: follows pads plugged in or out
};
extern FrameHooks PresenterHooks;

// The presenter's figures and switches.
struct FrameState {
    int Fps = 60;                  // smoothed frame rate
    int FpsShown = 60;             // copy of Fps for the overlay and the engine test
    int FrameTime = 16;            // milliseconds between the last two presentations
    uint32_t LastPresentTime = 0;  // Millis() right after the last presentation
    double PaceLate = 0;           // ms the last presentation came after its deadline (0 after a resynchronisation)
    int ShowOverlay = 0;           // F12 debug overlay on
    int SettingsOpen = 0;          // the settings panel should be open
    int FrameLeavesTab = 0;        // 1: Tab belongs to the caller this frame (a log-in field), not the settings panel
    int HotKeysQuiet = 0;          // 1: Escape, Tab, F11 and F12 do nothing (the engine test); Alt+F4 still quits
    int64_t MemoryReclaimed = 0;   // overlay "Collection": bytes given back since the last sample
    int64_t MemoryUsed = 0;        // overlay "Used Memory": bytes in use at the last sample
};
extern FrameState Frame;

// Ends a frame: shared drawing, hot keys, pacing to ~60 fps, presenting.
// Returns the pause menu's result (1 continue, 99 quit) if it ran, else 0.
// showPointer 1 draws the mouse pointer.
int PresentFrame(int showPointer = 0);
// Ends the program through the farewell hook (the one way out of a loop).
[[noreturn]] void QuitProgram();
// The running frame-rate average after a frame of frameTime milliseconds.
int NextFps(int fps, int frameTime);
// Frame pacing by deadlines. Each presentation is due one period after the
// previous one's deadline, so what the presenting itself costs is absorbed:
// the pictures come one period apart on average. The period is a little
// under 1000/60 ms, so the rate is 60 and slightly above.
extern const double FramePeriodMs;
// The period while the pause menu waits behind other windows (5 a second).
extern const double BackgroundPeriodMs;
// Milliseconds after the last presentation at which the next one is due,
// when the last one ended `late` ms after its own deadline.
double DueAfter(double late, double period);
// The deadline of a presentation that may start `waited` ms after the last
// one and was due at `due`: more than one period late, the deadlines start
// afresh from now, so a stall is followed by evenly paced frames instead of
// a burst that makes up for it.
double Deadline(int waited, double due, double period);
// Switches between window and full screen and saves the choice (Alt+Enter).
void ToggleFullscreen();
