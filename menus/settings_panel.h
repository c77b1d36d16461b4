// settings_panel.h — the slide-down settings panel over every screen.
//
// Three columns: graphics (window or full screen, resolution, frame
// skipping, renderer, "Apply"), the controls of four players as pads of
// binding buttons, and audio (driver, three volumes, joysticks on and off).
// Everything is changed straight in Settings, Bindings and JoyPresent.
#pragma once

#include <string>

extern int SettingsSlide;  // the panel's vertical offset: -300 closed, 20 fully open

// The panel's per-frame step, run by PresentFrame: samples the clicks,
// slides the panel toward SettingsOpen and serves its buttons.
void SettingsPanel();
// Puts the panel back to closed.
void ResetSettingsPanelState();

// Shows Settings[slot] by its label (label k for value k - 1; "a|b" is two
// lines) and an icon (frame icon + value), and cycles it on a left click.
// A label1 of "AUDIO" shows the audio drivers instead. 1 while the pointer
// is over it. y is a layout position: the slide is added here.
int OptionButton(int slot, int x, int y, int icon, const std::string& label1, const std::string& label2 = "",
                 const std::string& label3 = "", const std::string& label4 = "", const std::string& label5 = "",
                 const std::string& label6 = "");
// A volume track with its knob; dragging with the left button sets the value.
// Returns the new value (y already includes the slide).
int VolumeSlider(int value, int x, int y, const std::string& label);
// A dragged volume near either end snaps to it: below 6 is 0, above 94 is 100.
int SnapVolume(int value);
// Shows Bindings[index] and, with the pointer over it on the open panel,
// binds the input held now (Backspace unbinds). x, y include the slide.
void BindingButton(int index, int x, int y);
// Keys that never become a binding: the presenter's own (Tab, Escape, F11, F12).
bool ReservedKey(int value);
// Label text and icon frame the audio-driver button shows for a value.
std::string AudioDriverLabel(int value);
int AudioDriverIcon(int value);
