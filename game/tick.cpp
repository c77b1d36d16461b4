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

int GameEnd = 0;
Replay GameReplay;

void SetUpGame() {
    GameScore = 0;
    GameBadges = 0;
    std::fill(std::begin(BestTable) + 1, std::end(BestTable), 0);
    // Nothing of an earlier game is left over: the rope sides, the lists
    // and the character all start afresh.
    ClearGameLists();
    Dangleton = Character();
    GameEnd = 0;
    UntouchedBefore = UntouchedCounted = BubblesCounted = 0;
    TimeLeft = 0;
    SetUpLevel(1);
    Level = 1;
    TimeMax = FullTime(Difficulty);
    TimeLeft = TimeMax;
}

void BeginGame() {
    SetUpGame();
    GameReplay = Replay();
    GameReplay.difficulty = Difficulty;
    GameReplay.width = VirtualWidth;
    GameReplay.height = VirtualHeight;
    GameReplay.level = Level;
}

// The black strip along the bottom and the green time bar in it.
static void DrawTimeBar() {
    const int W = VirtualWidth, H = VirtualHeight;
    ResetDrawState();
    SetInk(0, 0, 0, 1);
    plat::DrawRect(0, float(H - 14), float(W), 14);
    if (TimeMax <= 0) return;
    SetInk(0, 255, 0);
    plat::DrawRect(2, float(H - 12), float(double(TimeLeft) * (W - 4) / TimeMax), 10);
}

// The score, top centre.
static void DrawScore() {
    UseFont(1, 4);
    SetInk(0, 80, 0, 1);
    PrintAt(VirtualWidth / 2, 20, Str(GameScore), 1, 1);
}

// The virtual size the recording is at now.
static void RecordedSize(int& w, int& h) {
    w = GameReplay.width;
    h = GameReplay.height;
    if (!GameReplay.sizes.empty()) {
        w = GameReplay.sizes.back().width;
        h = GameReplay.sizes.back().height;
    }
}

void GameTick(bool draw) {
    // "Apply" of another resolution during the game changes the virtual
    // size between frames: the replay notes it at the frame it takes effect.
    int w, h;
    RecordedSize(w, h);
    if ((w != VirtualWidth || h != VirtualHeight) && GameReplay.frames > 0)
        GameReplay.sizes.push_back({GameReplay.frames, VirtualWidth, VirtualHeight});
    const int controls = ReadRopeControls();
    GameReplay.AddFrame(controls);
    RunFrame(controls, draw);
    GameReplay.score = GameScore;
    GameReplay.level = Level;
}

void RunFrame(int controls, bool draw) {
    const int W = VirtualWidth, H = VirtualHeight;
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
    if (UntouchedCounted > 0) --TimeLeft;
    if (draw) DrawTimeBar();
    if (TimeLeft <= 0) GameEnd = 1;
    if (BubblesCounted == 0) {
        ++Level;
        SetUpLevel(Level);
    }
    if (draw) DrawScore();
}

void DrawGameScene() {
    BeginFrame(1);
    ResetDrawState();
    SetInk(220, 230, 240, 1);
    plat::DrawRect(0, 0, float(VirtualWidth), float(VirtualHeight));
    DrawAnchors();
    DrawCharacter();
    for (const auto& b : BubbleList) DrawBubble(*b);
    ResetDrawState();
    for (const auto& r : RopeList) DrawRope(*r);
    DrawTimeBar();
    DrawScore();
}

void ResetPlayState() {
    GameEnd = 0;
    GameReplay = Replay();
}
