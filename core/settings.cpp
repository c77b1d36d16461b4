// settings.cpp — defaults of the settings and bindings tables.
#include "core/settings.h"

#include <algorithm>
#include <iterator>

int Settings[100];
int Bindings[101];
int DriverGiven = 0;
std::vector<std::string> AudioDriverNames;

void DefaultBindings() {
    std::fill(std::begin(Bindings), std::end(Bindings), 0);
    Bindings[0] = 38;   // up: Up arrow
    Bindings[3] = 37;   // left: Left arrow
    Bindings[5] = 39;   // right: Right arrow
    Bindings[8] = 40;   // down: Down arrow
    Bindings[10] = 90;  // button 1: Z
    Bindings[11] = 88;  // button 2: X
    Bindings[12] = 67;  // button 3: C
    Bindings[13] = 86;  // button 4: V
}

void DefaultSettings() {
    std::fill(std::begin(Settings), std::end(Settings), 0);
    Settings[Width] = 800;
    Settings[Height] = 600;
    Settings[Master] = 50;
    Settings[Sound] = 50;
    Settings[Music] = 50;
}
