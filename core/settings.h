// settings.h — the player's settings and control bindings.
//
// Settings is a table of 100 integer slots (see the slot names below);
// Bindings holds 20 controls for each of players 1..5 (index 100 unused).
// Both are saved in Setup.ini and restored from it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"

enum SettingSlot {
    Fullscreen = 1,   // 1 = full screen requested
    Widescreen = 2,   // 1 when the opened mode is 16:9 or 16:10 (derived)
    GfxEngine = 3,    // renderer: 0 OpenGL, 1 DirectX 9, 2 DirectX 7
    ModeIndex = 4,    // 1-based position of the opened size in the mode list (derived)
    Width = 5,        // requested screen width
    Height = 6,       // requested screen height
    ESS = 7,          // 1 = slow system: draw and present every other frame
    Master = 11,      // master volume, percent
    Sound = 12,       // effects volume, percent
    Music = 13,       // music volume, percent
    AudioDriver = 14  // index into AudioDriverNames of the driver in use
};

// Control slots of one player's 20 entries in Bindings.
enum ControlSlot {
    ControlUp = 0,
    ControlLeft = 3,
    ControlRight = 5,
    ControlDown = 8,
    ControlButton1 = 10,  // start; fires the left rope
    ControlButton2 = 11,  // fires the right rope
    ControlButton3 = 12,
    ControlButton4 = 13,
};

// The default settings and bindings (every other slot 0).
std::array<int, 100> DefaultSettingsTable();
std::array<int, 101> DefaultBindingsTable();

// The settings and bindings tables and what the audio layer offers.
struct SettingsState {
    std::array<int, 100> Settings = DefaultSettingsTable();  // the settings slots
    std::array<int, 101> Bindings = DefaultBindingsTable();  // (player-1)*20 + control -> binding value
    int DriverGiven = 0;                                     // 1 when Setup.ini named an audio driver
    std::vector<std::string> AudioDriverNames;               // the audio layer's driver names
};
extern SettingsState Config;

// Ranges the settings are held to (Setup.ini is clamped to them when read
// and when written).
constexpr int VolumeMax = 100;      // Master, Sound, Music: 0..100 percent
constexpr int ScreenSizeMax = 16384;  // Width, Height: 0..16384 (the mode list then picks a real size)
// True when v names an input: a key (1..255) or a joystick input (300..499).
bool BindingValueValid(int v);

// Stores the default bindings (every other slot 0).
void DefaultBindings();
// Stores the default settings (every other slot 0).
void DefaultSettings();
