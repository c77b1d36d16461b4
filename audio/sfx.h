// sfx.h — numbered sound effects played through a ring of channels.
//
// PlaySfx starts sound-table entry n (core/assets.h) on the next slot of
// the effect ring (ChannelTable slots 20..255), so effects overlap and never
// wait; loudness follows the Master and Sound settings (core/settings.h).
#pragma once

// The sound effects' channel ring.
struct SfxState {
    int SfxRingPosition = 20;  // the ring slot used last; 20 at program start
};
extern SfxState Effects;

// Plays sound-table entry n at a rate (1 = as recorded, 2 = an octave up and
// twice as fast), a volume 0..1 and a pan -1 (left) .. 1 (right).
void PlaySfx(int n, double rate = 1, double volume = 1, double pan = 0);
// Loudness 0..1 of two volume settings in percent (e.g. Sound and Master),
// each held to 0..100 first, so no setting read from a file can overflow.
double VolumeShare(int a, int b);
