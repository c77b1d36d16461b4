// play.h — one game, from the first level to the recorded score.
#pragma once

// Plays one game on the chosen Difficulty; returns after name entry and
// RecordScore.
void PlayGame();
