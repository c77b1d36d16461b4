// rerun.cpp — a replay's game simulated again and compared with its claim.
#include "game/rerun.h"

#include "core/display.h"
#include "core/fields.h"
#include "core/program.h"
#include "game/objects.h"
#include "game/play.h"

void Rerun::Start(const Replay& r) {
    replay = &r;
    run = 0;
    inRun = 0;
    size = 0;
    frame = 0;
    savedDifficulty = Difficulty;
    savedWidth = VirtualWidth;
    savedHeight = VirtualHeight;
    Difficulty = r.difficulty;
    VirtualWidth = r.width;
    VirtualHeight = r.height;
    ResetGameObjectState();
    SetUpGame();
}

bool Rerun::More() const { return replay && frame < replay->frames && run < replay->runs.size() && GameEnd == 0; }

bool Rerun::SizeBeforeFrame(int& w, int& h) const {
    if (size < replay->sizes.size() && replay->sizes[size].frame == frame) {
        w = replay->sizes[size].width;
        h = replay->sizes[size].height;
        return true;
    }
    w = VirtualWidth;
    h = VirtualHeight;
    return false;
}

void Rerun::Step(bool draw) {
    if (!More()) return;
    int w, h;
    if (SizeBeforeFrame(w, h)) {
        VirtualWidth = w;
        VirtualHeight = h;
        ++size;
    }
    RunFrame(replay->runs[run].controls, draw);
    ++frame;
    if (++inRun >= replay->runs[run].frames) {
        ++run;
        inRun = 0;
    }
}

RerunResult Rerun::Result() const {
    RerunResult out;
    out.difficulty = Difficulty;
    out.score = GameScore;
    out.level = Level;
    out.frames = frame;
    out.timedOut = GameEnd == 1;
    const Replay& r = *replay;
    if (frame < r.frames && GameEnd == 0) {
        out.capped = true;
        out.why = "stopped at the frame cap after " + Str(int64_t(frame)) + " of " + Str(int64_t(r.frames)) + " frames";
    } else if (frame < r.frames) {
        out.why = "the time ran out after " + Str(int64_t(frame)) + " frames, the replay claims " +
                  Str(int64_t(r.frames));
    } else if (r.quit == 0 && !out.timedOut) {
        out.why = "the time had not run out after the replay's last frame";
    } else if (out.score != r.score) {
        out.why = "score " + Str(out.score) + ", the replay claims " + Str(r.score);
    } else if (out.level != r.level) {
        out.why = "level " + Str(out.level) + ", the replay claims " + Str(r.level);
    } else {
        out.matches = true;
    }
    return out;
}

void Rerun::Finish() {
    Difficulty = savedDifficulty;
    VirtualWidth = savedWidth;
    VirtualHeight = savedHeight;
}

RerunResult RerunReplay(const Replay& r, uint32_t maxFrames) {
    Rerun rerun;
    rerun.Start(r);
    while (rerun.More() && rerun.frame < maxFrames) rerun.Step(false);
    RerunResult out = rerun.Result();
    rerun.Finish();
    return out;
}
