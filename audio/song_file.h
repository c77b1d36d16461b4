// song_file.h — reading the pattern files the music player plays.
//
// A song file is text: section headers ([DRUMS], [CHORDS], [BASS], [MELODY],
// [ACCOMPANY]), a STRETCH line per section and quoted patterns, one
// character per step. Plain text handling only; no files, no platform.
#pragma once

#include <string>

// Sections of a song file.
enum MusicSection { SectionDrums = 0, SectionChords = 1, SectionBass = 2, SectionMelody = 3, SectionAccompany = 4 };

constexpr int MaxPatterns = 998;  // patterns kept per section

// A song file as read: its patterns and stretch modes per section.
struct SongTables {
    std::string patterns[5][MaxPatterns];  // pattern k + 1 of section s at [s][k]
    int count[5] = {0, 0, 0, 0, 0};        // patterns read per section (at most MaxPatterns)
    int stretch[5] = {-1, -1, -1, -1, -1}; // -1 default, 0 FALSE, 1 RANDOM, 2 RANDOM+, -2 DOUBLE
};

// Reads the bytes of a song file into t (which starts empty). Lines end at
// LF; CRs are dropped and a line stops at a NUL byte.
void ParseSong(const std::string& bytes, SongTables& t);
