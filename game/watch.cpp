// watch.cpp — WatchReplay: a recorded game on screen, then its outcome.
#include "game/watch.h"

#include "core/assets.h"
#include "core/display.h"
#include "core/fields.h"
#include "core/program.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/rerun.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"

// Frames run per presented frame while Space is held.
static const int FastForward = 4;

// The label over the game: REPLAY, the name and the record's score, and
// how to leave.
static void DrawLabel(const Scores& s, bool fast) {
    const int W = Screen.VirtualWidth;
    ResetDrawState();
    SetInk(0, 0, 0, 0.55);
    plat::DrawRect(0, 0, 230, 46);
    plat::DrawRect(float(W - 420), 0, 420, 46);
    UseFont(1, 4);
    SetInk(255, 60, 60, 1);
    PrintAt(12, 23, fast ? "REPLAY x4" : "REPLAY", 0, 1);
    UseFont(1, 3);
    SetInk(255, 255, 255, 1);
    PrintAt(W - 12, 14, s.Name + "  " + Str(s.Score), 2, 1);
    UseFont(1, 1);
    SetInk(200, 200, 200, 1);
    PrintAt(W - 12, 34, "[Space] fast forward   [Esc] back", 2, 1);
}

static std::string Clock(uint32_t frames) {
    const uint32_t seconds = frames / 60;
    const std::string ss = Str(int64_t(seconds % 60));
    return Str(int64_t(seconds / 60)) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

// The outcome over the last image: equal to the record, or what differs.
static void DrawOutcome(const RerunResult& got, const Replay& r, const Scores& s) {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    const bool same = got.matches && got.score == s.Score;
    ResetDrawState();
    SetInk(0, 0, 0, 0.7);
    plat::DrawRect(float(W / 2 - 330), float(H / 2 - 90), 660, 180);
    UseFont(1, 5);
    if (same) SetInk(120, 255, 120, 1);
    else SetInk(255, 80, 80, 1);
    PrintAt(W / 2, H / 2 - 50, same ? "End of the replay" : "This replay does not match its record", 1, 1);
    UseFont(1, 3);
    SetInk(255, 255, 255, 1);
    PrintAt(W / 2, H / 2, "Score " + Str(got.score) + "   Level " + Str(got.level) + "   Time " + Clock(got.frames), 1, 1);
    if (!same) {
        SetInk(255, 200, 200, 1);
        const std::string why = got.matches ? "score " + Str(got.score) + ", the record says " + Str(s.Score) : got.why;
        PrintAt(W / 2, H / 2 + 35, why, 1, 1);
    } else {
        SetInk(200, 200, 200, 1);
        PrintAt(W / 2, H / 2 + 35, r.quit ? "The player left the game here." : "The time ran out.", 1, 1);
    }
    UseFont(1, 1);
    SetInk(200, 200, 200, 1);
    PrintAt(W / 2, H / 2 + 70, "[Esc] or [Enter] back to the table", 1, 1);
}

// Keeps the drawing resolution at the replay's virtual size; "Apply" in the
// settings panel sets the display's own, which is remembered for the way back.
static void KeepSize(int simW, int simH, int& displayW, int& displayH) {
    if (Screen.VirtualWidth == simW && Screen.VirtualHeight == simH) return;
    displayW = Screen.VirtualWidth;
    displayH = Screen.VirtualHeight;
    Screen.VirtualWidth = simW;
    Screen.VirtualHeight = simH;
    plat::SetVirtualResolution(simW, simH);
}

void WatchReplay(const Replay& r, const Scores& s) {
    int displayW = Screen.VirtualWidth, displayH = Screen.VirtualHeight;
    const int savedDifficulty = Program.Difficulty, savedScore = Game.GameScore;
    const int savedInGame = Program.InGame;
    Program.InGame = 0;  // no pause menu: Escape belongs to the viewer
    while (plat::KeyDown(KeyEscape) || plat::KeyDown(KeyEnter)) PresentFrame();
    Rerun rerun;
    rerun.Start(r);
    int simW = Screen.VirtualWidth, simH = Screen.VirtualHeight;
    plat::SetVirtualResolution(simW, simH);
    bool leave = false;
    while (rerun.More() && !leave) {
        KeepSize(simW, simH, displayW, displayH);
        const bool fast = plat::KeyDown(KeySpace);
        for (int i = 0; i < (fast ? FastForward : 1) && rerun.More(); ++i) rerun.Step(true);
        if (Screen.VirtualWidth != simW || Screen.VirtualHeight != simH) {
            simW = Screen.VirtualWidth;
            simH = Screen.VirtualHeight;
            plat::SetVirtualResolution(simW, simH);
            DrawGameScene();
        }
        DrawLabel(s, fast);
        PresentFrame(0);
        if (plat::KeyDown(KeyEscape)) leave = true;
    }
    const RerunResult got = rerun.Result();
    if (!leave) {
        // The outcome stays up until the viewer goes back.
        while (!plat::KeyDown(KeyEscape) && !plat::KeyDown(KeyEnter) && !plat::MouseDown(1)) {
            KeepSize(simW, simH, displayW, displayH);
            DrawGameScene();
            DrawLabel(s, false);
            DrawOutcome(got, r, s);
            PresentFrame(0);
        }
    }
    rerun.Finish();
    Program.Difficulty = savedDifficulty;
    Game.GameScore = savedScore;
    Screen.VirtualWidth = displayW;
    Screen.VirtualHeight = displayH;
    plat::SetVirtualResolution(displayW, displayH);
    ClearGameLists();
    Program.InGame = savedInGame;
}
