// settings_panel.h — the slide-down settings panel over every screen.
#pragma once

// The panel's per-frame step, run by PresentFrame: samples the clicks,
// slides the panel toward SettingsOpen and serves its buttons.
void SettingsPanel();
