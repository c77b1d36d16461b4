// replay.h — a recorded game and its file form.
//
// A game is decided by its difficulty, its virtual size and the rope
// controls it read in each simulated frame, so that is what a replay holds,
// with what the game claims to have reached (score, level, frames) and the
// record it belongs to (timestamp, name). The file form is documented in
// replay.cpp; a file that is damaged, cut short or not ours is refused with
// a reason, never played. Replay files live beside the score file, one per
// record, and go when their record leaves the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scores/scores.h"

// From frame `frame` on (0 = the first), the game ran on a width x height
// virtual screen ("Apply" of another resolution during the game).
struct ReplaySize {
    uint32_t frame = 0;
    int width = 0, height = 0;
};

// `frames` frames in a row with the same rope control bits.
struct ControlRun {
    int controls = 0;     // RopeLeftHeld | RopeRightHeld (game/objects.h)
    uint32_t frames = 0;  // at least 1
};

// One recorded game.
struct Replay {
    int difficulty = 0;              // 0 Easy, 1 Medium, 2 Hard
    int width = 0, height = 0;       // virtual size at the start
    std::vector<ReplaySize> sizes;   // later changes of the virtual size, by frame
    std::vector<ControlRun> runs;    // the controls of every frame, run-length coded
    // What the game reached, as the recording program saw it.
    uint32_t frames = 0;             // frames simulated (the runs add up to it)
    int64_t score = 0;
    int32_t level = 0;               // the level being played at the end (1 for the first)
    int quit = 0;                    // 1: left through the pause menu after the last frame
    // The record it belongs to.
    int64_t timestamp = 0;
    std::string name;

    // Appends one frame's controls.
    void AddFrame(int controls);
};

constexpr uint16_t ReplayFormatVersion = 1;
// Longest game a replay may hold: three hours of frames. Re-simulating is
// bounded by it.
constexpr uint32_t MaxReplayFrames = 60u * 60u * 60u * 3u;
// Largest replay file taken (a 3-hour game of the busiest hands fits).
constexpr size_t MaxReplayBytes = 1u << 20;

// The CRC-32 (IEEE 802.3) of the first n bytes, as a replay file ends in.
uint32_t ReplayChecksum(const std::string& bytes, size_t n);
// The file bytes of a replay.
std::string EncodeReplay(const Replay& r);
// Reads replay file bytes. False, with a reason for people in `why`, when
// they are not a whole, undamaged replay of this game.
bool DecodeReplay(const std::string& bytes, Replay& out, std::string& why);

// The name of the replay file of a record (beside the score file).
std::string ReplayFileName(const Scores& s);
// True for a name ReplayFileName gives.
bool IsReplayFileName(const std::string& name);
// Writes the replay of record s beside the score file (the current folder)
// with the atomic writer. False (logged) on failure.
bool SaveReplay(const Scores& s, const Replay& r);
// Reads the replay of record s from the current folder. False with a
// reason when there is none or it is refused.
bool LoadReplay(const Scores& s, Replay& out, std::string& why);
// Removes the replay files in the current folder whose record is not in
// the list (called under the folder's lock once the score file is saved).
int PruneReplays(const ScoreRefList& kept);
