// resimulate.cpp — the game's frame code run for the verifier (linked only
// where the game's headless libraries are).
#include "server/verifier.h"

RerunResult ResimulateReplay(const Replay& r, uint32_t maxFrames, const std::atomic<bool>& stop) {
    Rerun rerun;
    rerun.Start(r);
    // The stop is looked at every few hundred frames: a frame is short.
    while (rerun.More() && rerun.frame < maxFrames && (rerun.frame % 256 != 0 || !stop)) rerun.Step(false);
    RerunResult out = rerun.Result();
    rerun.Finish();
    return out;
}
