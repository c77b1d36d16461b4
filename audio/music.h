// music.h — the pattern-file music player.
#pragma once

// Loads the instrument samples from the game's music folder.
void LoadMusicSamples();
// The player's per-frame step.
void MusicTick();
