// settings_panel.cpp — the settings panel (display, audio, controls).
#include "menus/settings_panel.h"

void SettingsPanel() {}
