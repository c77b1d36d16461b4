// rerun.cpp — a replay's game simulated again and compared with its claim.
#include "game/rerun.h"

#include <utility>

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
    // The caller's difficulty and virtual size are kept so that Finish can put them back once the
    // replay's own are set below.
    savedDifficulty = Program.Difficulty;
    savedWidth = Screen.VirtualWidth;
    savedHeight = Screen.VirtualHeight;
    Program.Difficulty = r.difficulty;
    Screen.VirtualWidth = r.width;
    Screen.VirtualHeight = r.height;
    // A fresh game; the recording of the last game played (which may be
    // the replay being run) stays.
    Replay recorded = std::move(Game.GameReplay);
    Game = {};
    Game.GameReplay = std::move(recorded);
    SetUpGame();
}

bool Rerun::More() const { return replay && frame < replay->frames && run < replay->runs.size() && Game.GameEnd == 0; }

bool Rerun::SizeBeforeFrame(int& w, int& h) const {
    // Size changes are taken in list order; the next one applies when its frame number equals the
    // frame about to run.
    if (size < replay->sizes.size() && replay->sizes[size].frame == frame) {
        w = replay->sizes[size].width;
        h = replay->sizes[size].height;
        return true;
    }
    w = Screen.VirtualWidth;
    h = Screen.VirtualHeight;
    return false;
}

void Rerun::Step(bool draw) {
    if (!More()) return;
    int w, h;
    if (SizeBeforeFrame(w, h)) {
        Screen.VirtualWidth = w;
        Screen.VirtualHeight = h;
        ++size;
    }
    // Each run's control bits are fed for runs[run].frames frames; for example, a run of 3 frames
    // serves three Steps, then run moves on and inRun goes back to 0.
    RunFrame(replay->runs[run].controls, draw);
    ++frame;
    if (++inRun >= replay->runs[run].frames) {
        ++run;
        inRun = 0;
    }
}

RerunResult Rerun::Result() const {
    RerunResult out;
    out.difficulty = Program.Difficulty;
    out.score = Game.GameScore;
    out.level = Game.Level;
    out.frames = frame;
    out.timedOut = Game.GameEnd == 1;
    const Replay& r = *replay;
    // The checks go in order and only the first failure is reported: stopped early without the
    // game ending means the cap was hit, and stopped early with the game ended means the time ran
    // out too soon. After that come a missing time-out, then score, then level.
    if (frame < r.frames && Game.GameEnd == 0) {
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
    Program.Difficulty = savedDifficulty;
    Screen.VirtualWidth = savedWidth;
    Screen.VirtualHeight = savedHeight;
}

RerunResult RerunReplay(const Replay& r, uint32_t maxFrames) {
    Rerun rerun;
    rerun.Start(r);
    while (rerun.More() && rerun.frame < maxFrames) rerun.Step(false);
    RerunResult out = rerun.Result();
    rerun.Finish();
    return out;
}
