// watch.h — watching a recorded game in the game screen.
//
// The replay's own frames are run again with drawing, under a "REPLAY"
// label with the player's name and score; Space held runs four frames a
// frame; Escape goes back. The player's controls are never read for the
// game. The settings panel, Alt+Enter and the close box work as on every
// screen (the frame ends in PresentFrame, outside a game: no pause menu).
#pragma once

#include "scores/replay.h"
#include "scores/scores.h"

// Plays replay r of record s; returns when the viewer leaves. At the end
// the screen says whether the game reached the record's score, and the
// replay's level and time.
void WatchReplay(const Replay& r, const Scores& s);
