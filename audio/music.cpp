// music.cpp — the music player.
#include "audio/music.h"

void LoadMusicSamples() {}
void MusicTick() {}
