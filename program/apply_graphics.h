// apply_graphics.h — rebuilding the display and everything that belongs to it.
#pragma once

// Opens the display by the settings and reloads every asset.
void ApplyGraphics();
