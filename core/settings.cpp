// settings.cpp — defaults of the settings and bindings tables.
#include "core/settings.h"

#include <algorithm>
#include <iterator>

int Settings[100];
int Bindings[101];
int DriverGiven = 0;
std::vector<std::string> AudioDriverNames;

bool BindingValueValid(int v) { return (v >= 1 && v <= 255) || (v >= 300 && v <= 499); }

void DefaultBindings() {
    std::fill(std::begin(Bindings), std::end(Bindings), 0);
    Bindings[ControlUp] = KeyArrowUp;
    Bindings[ControlLeft] = KeyArrowLeft;
    Bindings[ControlRight] = KeyArrowRight;
    Bindings[ControlDown] = KeyArrowDown;
    Bindings[ControlButton1] = KeyZ;
    Bindings[ControlButton2] = KeyX;
    Bindings[ControlButton3] = KeyC;
    Bindings[ControlButton4] = KeyV;
}

void DefaultSettings() {
    std::fill(std::begin(Settings), std::end(Settings), 0);
    Settings[Width] = 800;
    Settings[Height] = 600;
    Settings[Master] = 50;
    Settings[Sound] = 50;
    Settings[Music] = 50;
}

void ResetSettingsState() {
    DefaultSettings();
    DefaultBindings();
    DriverGiven = 0;
    AudioDriverNames.clear();
}
