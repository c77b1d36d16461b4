// tick.cpp — one frame of the game, the start of a game and its recording.
//
// Every frame fades the previous image instead of clearing it (the trail),
// runs the objects in a fixed order and draws the time bar and the score.
// A frame reads nothing of the machine but the rope control bits it is
// given, so a recorded game runs again the same (game/rerun.h).
#include "game/play.h"

#include <algorithm>
#include <iterator>

#include "core/display.h"
#include "core/fields.h"
#include "core/program.h"
#include "game/objects.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "scores/record.h"

void SetUpGame() {
    Game.GameScore = 0;
    Game.GameBadges = 0;
    std::fill(std::begin(Recording.BestTable) + 1, std::end(Recording.BestTable), 0);
    // Nothing of an earlier game is left over: the rope sides, the lists
    // and the character all start afresh.
    ClearGameLists();
    Game.Dangleton = Character();
    Game.GameEnd = 0;
    Game.UntouchedBefore = Game.UntouchedCounted = Game.BubblesCounted = 0;
    Game.TimeLeft = 0;
    SetUpLevel(1);
    Game.Level = 1;
    Game.TimeMax = FullTime(Program.Difficulty);
    Game.TimeLeft = Game.TimeMax;
}

void BeginGame() {
    SetUpGame();
    Game.GameReplay = Replay();
    Game.GameReplay.difficulty = Program.Difficulty;
    Game.GameReplay.width = Screen.VirtualWidth;
    Game.GameReplay.height = Screen.VirtualHeight;
    Game.GameReplay.level = Game.Level;
}

// The black strip along the bottom and the green time bar in it.
static void DrawTimeBar() {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    ResetDrawState();
    SetInk(0, 0, 0, 1);
    plat::DrawRect(0, float(H - 14), float(W), 14);
    if (Game.TimeMax <= 0) return;
    SetInk(0, 255, 0);
    plat::DrawRect(2, float(H - 12), float(double(Game.TimeLeft) * (W - 4) / Game.TimeMax), 10);
}

// The score, top centre.
static void DrawScore() {
    UseFont(1, 4);
    SetInk(0, 80, 0, 1);
    PrintAt(Screen.VirtualWidth / 2, 20, Str(Game.GameScore), 1, 1);
}

// The virtual size the recording is at now.
static void RecordedSize(int& w, int& h) {
    w = Game.GameReplay.width;
    h = Game.GameReplay.height;
    if (!Game.GameReplay.sizes.empty()) {
        w = Game.GameReplay.sizes.back().width;
        h = Game.GameReplay.sizes.back().height;
    }
}

void GameTick(bool draw) {
    // "Apply" of another resolution during the game changes the virtual
    // size between frames: the replay notes it at the frame it takes effect.
    int w, h;
    RecordedSize(w, h);
    if ((w != Screen.VirtualWidth || h != Screen.VirtualHeight) && Game.GameReplay.frames > 0)
        Game.GameReplay.sizes.push_back({Game.GameReplay.frames, Screen.VirtualWidth, Screen.VirtualHeight});
    const int controls = ReadRopeControls();
    Game.GameReplay.AddFrame(controls);
    RunFrame(controls, draw);
    Game.GameReplay.score = Game.GameScore;
    Game.GameReplay.level = Game.Level;
}

void RunFrame(int controls, bool draw) {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    if (draw) {
        BeginFrame(0);
        ResetDrawState();
        SetInk(220, 230, 240, 0.6);
        plat::DrawRect(0, 0, float(W), float(H));
        DrawAnchors();
    }
    CharacterStep(draw);
    RopeControlsFrom(controls);
    BubblePass(draw);
    if (draw) ResetDrawState();
    RopePass(draw);

    // The clock stops once the last bubble is popped.
    if (Game.UntouchedCounted > 0) --Game.TimeLeft;
    if (draw) DrawTimeBar();
    if (Game.TimeLeft <= 0) Game.GameEnd = 1;
    if (Game.BubblesCounted == 0) {
        ++Game.Level;
        SetUpLevel(Game.Level);
    }
    if (draw) DrawScore();
}

void DrawGameScene() {
    BeginFrame(1);
    ResetDrawState();
    SetInk(220, 230, 240, 1);
    plat::DrawRect(0, 0, float(Screen.VirtualWidth), float(Screen.VirtualHeight));
    DrawAnchors();
    DrawCharacter();
    for (const auto& b : Game.BubbleList) DrawBubble(*b);
    ResetDrawState();
    for (const auto& r : Game.RopeList) DrawRope(*r);
    DrawTimeBar();
    DrawScore();
}
