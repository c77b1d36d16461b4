// background.h — the shared animated backdrop.
#pragma once

// Glides BackgroundColour toward BackgroundTarget and paints the rotated bands.
void DrawBackground();
