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

// Everything the music player holds.
struct MusicState {
    // ---- instrument samples (LoadMusicSamples)
    int MusicSamples[50] = {};  // sound handles: 1-8 kit 1, 11-18 kit 2, 21-28 bass, 31-38 lead, 41-48 accompaniment
    int BassCount = 0;          // highest bassN.wav found (0 none)
    int LeadCount = 0;          // highest leadN.wav found
    int AccompanyCount = 0;     // highest accompanyN.wav found

    // ---- the song's section tables (LoadSong)
    std::string PatternStore[5000];                  // pattern k of section s at s * 1000 + k
    int PatternCount[5] = {};                        // patterns stored per section
    int StretchMode[5] = {-1, -1, -1, -1, -1};       // -1 default, 0 FALSE, 1 RANDOM, 2 RANDOM+, -2 DOUBLE

    // ---- the song being played
    int MusicPlaying = 0;                     // 1 while a song plays
    int MusicSeed = 0;                        // the song's seed
    double MusicPanSpread = 0.3;              // pan of the side voices (0.3 after LoadSong)
    int StepLength = 0;                       // milliseconds per step
    uint32_t NextStepTime = 0;                // Millis() when the next step is due
    int MusicStep = -1;                       // -1..63, position in the block
    int MusicBlock = -1;                      // block within the verse, from 1
    int MusicTotal = -1;                      // blocks begun since LoadSong, from -1
    std::string ChordProgression;             // one chord root per bar
    std::string CurrentPatterns[5];           // drums 1, drums 2, bass, melody, accompaniment
    int CurrentInstruments[3] = {1, 1, 1};    // bass, lead, accompaniment instrument (1..8)
    int Muted[20] = {};                       // voice is silent this verse
    int NextMuted[20] = {};                   // voice is silent next verse
    int LeadIn[20] = {};                      // 1: enters a bar early, 2: half a bar early
    double StepGrid[5][64] = {};              // per voice: drum digit or note ratio of each step
    Random MusicRandom;                       // the player's own stream
};
extern MusicState MusicBox;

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
