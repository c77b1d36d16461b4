// settings.cpp — defaults of the settings and bindings tables.
#include "core/settings.h"

SettingsState Config;

// Zero is not valid here; in Bindings it means an unbound slot, which the reader accepts and the
// writer leaves out.
bool BindingValueValid(int v) { return (v >= 1 && v <= 255) || (v >= 300 && v <= 499); }

// Only player 1's slots 0..19 get keys, since player 1's index equals the control; b{} leaves
// players 2..5 and index 100 at 0.
std::array<int, 101> DefaultBindingsTable() {
    std::array<int, 101> b{};
    b[ControlUp] = KeyArrowUp;
    b[ControlLeft] = KeyArrowLeft;
    b[ControlRight] = KeyArrowRight;
    b[ControlDown] = KeyArrowDown;
    b[ControlButton1] = KeyZ;
    b[ControlButton2] = KeyX;
    b[ControlButton3] = KeyC;
    b[ControlButton4] = KeyV;
    return b;
}

std::array<int, 100> DefaultSettingsTable() {
    std::array<int, 100> s{};
    s[Width] = 800;
    s[Height] = 600;
    s[Master] = 50;
    s[Sound] = 50;
    s[Music] = 50;
    return s;
}

// This replaces the whole table, so players 2..5 lose their bindings too.
void DefaultBindings() { Config.Bindings = DefaultBindingsTable(); }

void DefaultSettings() { Config.Settings = DefaultSettingsTable(); }
