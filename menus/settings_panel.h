// settings_panel.h — the slide-down settings panel over every screen.
//
// Three columns: graphics (window or full screen, resolution, frame
// skipping, renderer, "Apply"), the controls of four players as pads of
// binding buttons, and audio (driver, three volumes, joysticks on and off).
// Everything is changed straight in Settings, Bindings and JoyPresent.
#pragma once

#include <string>

// The settings panel.
struct PanelState {
    int SettingsSlide = -300;  // the panel's vertical offset: -300 closed, 20 fully open
};
extern PanelState Panel;

// The panel's per-frame step, run by PresentFrame: samples the clicks,
// slides the panel toward SettingsOpen and serves its buttons.
void SettingsPanel();

// A dragged volume near either end snaps to it: below 6 is 0, above 94 is 100.
int SnapVolume(int value);
// Keys that never become a binding: the presenter's own (Tab, Escape, F11, F12).
bool ReservedKey(int value);
// Label text and icon frame the audio-driver button shows for a value.
std::string AudioDriverLabel(int value);
int AudioDriverIcon(int value);
