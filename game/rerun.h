// rerun.h — playing a recorded game again from its replay.
//
// The same frame code as a live game (RunFrame), fed the recorded rope
// controls and virtual sizes instead of the machine's: without drawing to
// check a replay (the verifier, the score server), or frame by frame with
// drawing to watch it. It uses the game's state (game/objects.h, the
// score, Difficulty, the virtual size), so nothing else may run a game
// meanwhile; Rerun::Finish puts Difficulty and the virtual size back.
#pragma once

#include <cstdint>
#include <string>

#include "scores/replay.h"

// What a re-simulation reached.
struct RerunResult {
    int difficulty = 0;
    int64_t score = 0;
    int32_t level = 0;
    uint32_t frames = 0;   // frames simulated
    bool timedOut = false; // the time bar ran out (on the last frame, for a replay that matches)
    bool capped = false;   // stopped at the frame cap before the replay's end
    bool matches = false;  // everything equals what the replay claims
    std::string why;       // what differs, when it does not match
};

// A replay being played again, one frame at a time.
struct Rerun {
    const Replay* replay = nullptr;
    size_t run = 0;          // current control run
    uint32_t inRun = 0;      // frames used of it
    size_t size = 0;         // next size change
    uint32_t frame = 0;      // frames simulated
    int savedDifficulty = 0, savedWidth = 0, savedHeight = 0;

    // Sets the game up as the replay's game began (its difficulty and size).
    void Start(const Replay& r);
    // True while the replay has frames left and the game has not ended.
    bool More() const;
    // Runs the next frame, drawing it when draw is set. The caller keeps
    // the virtual size it reads (VirtualWidth, VirtualHeight) as the replay
    // says; BeforeFrame tells when that changes.
    void Step(bool draw);
    // The size the next frame runs at (w, h), true when it differs from the last.
    bool SizeBeforeFrame(int& w, int& h) const;
    // What the game reached against what the replay claims.
    RerunResult Result() const;
    // Difficulty and the virtual size back to what they were at Start.
    void Finish();
};

// Re-simulates a replay without drawing, at most maxFrames frames.
RerunResult RerunReplay(const Replay& r, uint32_t maxFrames = MaxReplayFrames);
