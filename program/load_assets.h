// load_assets.h — loading every font, image and sound for the open display.
#pragma once

// Loads the shared assets, shows the loading frame once, reads the scores.
void LoadCommonAssets();
// Runs the engine test, loads the music samples and the game's images.
void LoadGameAssets();
