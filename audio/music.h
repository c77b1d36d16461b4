// music.h — the pattern-file music player.
//
// A song is a text file of drum, chord, bass, melody and accompaniment
// patterns (one character per step). The player builds endless music from
// it: five voices on a 64-step grid, a new block every 64 steps and a new
// verse (instruments, patterns, which voices play) at the end of every chord
// progression, all drawn from its own generator seeded from the song's seed,
// so a seed always gives the same music and the game's random sequence never
// depends on the music. Voices play on channel-table slots 0..4
// (core/assets.h) at the Music and Master volumes (core/settings.h).
#pragma once

#include <cstdint>
#include <string>

#include "audio/song_file.h"
#include "core/random.h"

// ---- instrument samples (LoadMusicSamples)
extern int MusicSamples[50];  // sound handles: 1-8 kit 1, 11-18 kit 2, 21-28 bass, 31-38 lead, 41-48 accompaniment
extern int BassCount;         // highest bassN.wav found (0 none)
extern int LeadCount;         // highest leadN.wav found
extern int AccompanyCount;    // highest accompanyN.wav found

// ---- the song's section tables (LoadSong)
extern std::string PatternStore[5000];  // pattern k of section s at s * 1000 + k
extern int PatternCount[5];             // patterns stored per section
extern int StretchMode[5];              // -1 default, 0 FALSE, 1 RANDOM, 2 RANDOM+, -2 DOUBLE

// ---- the song being played
extern int MusicPlaying;               // 1 while a song plays
extern int MusicSeed;                  // the song's seed
extern double MusicPanSpread;          // pan of the side voices (0.3 after LoadSong)
extern int StepLength;                 // milliseconds per step
extern uint32_t NextStepTime;          // Millis() when the next step is due
extern int MusicStep;                  // -1..63, position in the block
extern int MusicBlock;                 // block within the verse, from 1
extern int MusicTotal;                 // blocks begun since LoadSong, from -1
extern std::string ChordProgression;   // one chord root per bar
extern std::string CurrentPatterns[5]; // drums 1, drums 2, bass, melody, accompaniment
extern int CurrentInstruments[3];      // bass, lead, accompaniment instrument (1..8)
extern int Muted[20];                  // voice is silent this verse
extern int NextMuted[20];              // voice is silent next verse
extern int LeadIn[20];                 // 1: enters a bar early, 2: half a bar early
extern double StepGrid[5][64];         // per voice: drum digit or note ratio of each step
extern Random MusicRandom;             // the player's own stream

// Playback-rate ratio of a note character (q = 1, rests and unknowns 0).
double NoteRatio(int c);
// Loads the instrument samples from "music/" under the current folder,
// freeing any loaded before.
void LoadMusicSamples();
// Reads "music/<name>.ini" and starts it. seed -1 takes the clock as seed;
// tempo is twice the step length in milliseconds. A missing file changes nothing.
void LoadSong(const std::string& name, int seed, int tempo);
// The same for a song file at any path; false (and nothing changed) when it
// cannot be read.
bool LoadSongFile(const std::string& path, int seed, int tempo);
// Advances the music by at most one step; once per frame.
void MusicTick();
// Stops the song and its voices.
void StopMusic();
// Pan of the side voices for the notes that follow.
void SetMusicPan(double spread);
// Builds the next block of the grid (and a new verse when one ends).
void NextBlock();
// Picks a pattern of a section for the current block, stretched by the
// section's mode.
std::string PickPattern(int section, int salt);
// Puts every value above back to its start value.
void ResetMusicState();
