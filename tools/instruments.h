// instruments.h - the music player's instrument samples, synthesised.
//
// Two drum kits of eight (1 kick, 2 snare, 3 closed hat, 4 open hat,
// 5 clap, 6 low tom, 7 high tom, 8 cymbal, each kit in its own colour), and
// pitched voices recorded on C so the player's base note plays them as they
// are: basses on C2, leads on C5, accompaniment on C4. All mono, 44.1 kHz.
#pragma once

#include "sound.h"

constexpr float kBassHz = 65.406f;       // C2
constexpr float kLeadHz = 523.251f;      // C5
constexpr float kAccompanyHz = 261.626f; // C4

constexpr int kBassVoices = 2;
constexpr int kLeadVoices = 2;
constexpr int kAccompanyVoices = 2;

// Drum n (1..8) of kit 1 or 2.
Samples MakeDrum(int kit, int n);
// Instrument n (1..kBassVoices etc.).
Samples MakeBass(int n);
Samples MakeLead(int n);
Samples MakeAccompany(int n);
