// pause_menu.cpp — the menu over a paused game: "Continue" or "Quit".
//
// The game's last frame swims in the background, scaled and turned, under a
// drift of 180 rotated titles regenerated every frame from a fixed seed; a
// dark box holds the two items. Runs its own frames inside PresentFrame.
#include "menus/pause_menu.h"

#include <cmath>

#include "core/assets.h"
#include "core/clock.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/random.h"
#include "input/controls.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/frame.h"

// Runs the pause menu as its own frame loop over a copy of the back buffer grabbed on entry. Each
// frame draws that copy swaying in scale and turn, then reseeds the random generator with this
// fixed seed. Titles 1 to 140 are drawn under the dark box and 141 to 180 over it. Input is read
// through a latch so that one press moves or chooses only once. The loop ends with 1 (Continue) or
// 99 (Quit); the generator is then reseeded from the clock, Escape must be released, and the copy
// is freed.
const int64_t TitleDriftSeed = 37171650;

// A control held by any of players 1 to 4.
static bool AnyPlayer(int control) {
    for (int p = 1; p <= 4; ++p)
        if (ControlValue(control, p)) return true;
    return false;
}

// Used on entry and on exit, so an Escape held when the menu opens or closes is not read again at
// once.
static void WaitForEscapeRelease() {
    while (plat::KeyDown(KeyEscape)) plat::Sleep(5);
}

static double SinDegrees(double d) { return std::sin(d * M_PI / 180.0); }

// Titles first to last of the drift, in random colours at 40% opacity.
static void DrawTitles(int first, int last, double turn) {
    for (int i = first; i <= last; ++i) {
        DrawRotation(turn + 2.0 * i);
        const int b = Rand(1, 5) * 50;
        const int g = Rand(1, 5) * 50;
        const int r = Rand(1, 5) * 50;
        SetInk(r, g, b, 0.4);
        const int y = Rand(0, Screen.VirtualHeight);
        const int x = Rand(0, Screen.VirtualWidth);
        PrintAt(x, y, Identity.WindowTitle, 1, 1);
    }
}

int PauseMenu() {
    WaitForEscapeRelease();
    const int snapshot = plat::GrabBackBuffer();

    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    const int boxX = int(0.1 * W), boxY = int(0.375 * H);
    const int itemY[2] = {int(0.375 * H) + 60, int(0.375 * H) + 120};
    const char* const items[2] = {"Continue", "Quit"};
    const int itemResult[2] = {1, 99};

    double turn = 0, clock = 0;
    // The latch starts at 1, so a button already held on entry does nothing until every control is
    // released.
    int selection = 0, result = 0, latch = 1;
    while (result == 0) {
        BeginFrame(1);
        ResetDrawState();
        DrawBlend(1);
        clock += 0.4;
        // Each scale stays between 1 and 2. The clock gains 0.4 degrees a frame, so x completes a
        // cycle in 900 frames, and y runs 1.3 times as fast, which keeps the two out of step.
        const double sx = 1.5 + 0.5 * SinDegrees(clock), sy = 1.5 + 0.5 * SinDegrees(1.3 * clock);
        DrawScale(sx, sy);
        turn += 0.1;
        DrawRotation(turn);
        UseFontHandle(Assets.ExtraFonts[7]);
        plat::DrawImage(snapshot, float(W / 2), float(H / 2), 0);

        // The same seed every frame gives the same random sequence for the first batch, so those
        // titles keep their places and colours and only the turn moves them.
        SeedRnd(TitleDriftSeed);
        DrawTitles(1, 140, turn);

        DrawRotation(0);
        DrawScale(1);
        SetInk(0, 0, 0, 0.5);
        plat::DrawRect(float(boxX), float(boxY), float(W / 6), float(H / 4));

        const bool fire = AnyPlayer(ControlButton1) || AnyPlayer(ControlButton2) || plat::KeyDown(KeySpace);
        const bool up = AnyPlayer(ControlUp) || plat::KeyDown(KeyArrowUp);
        const bool down = AnyPlayer(ControlDown) || plat::KeyDown(KeyArrowDown);
        if (up && latch == 0) {
            --selection;
            latch = 1;
        }
        if (down && latch == 0) {
            ++selection;
            latch = 1;
        }
        if (!fire && !down && !up) latch = 0;
        // Moving up from Continue (0) gives -1, which wraps to Quit before the items are drawn.
        if (selection < 0) selection = 1;

        for (int item = 0; item < 2; ++item) {
            const bool chosen = selection == item;
            if (chosen) SetInk(255, 255, 0, 1);
            else SetInk(255, 255, 255, 1);
            PrintAt(int(0.1 * W + 10 + (chosen ? 20 : 0)), itemY[item], items[item], 0, 0);
            if (chosen && fire && latch == 0) {
                latch = 1;
                result = itemResult[item];
            }
        }
        // Moving down is wrapped only after the items are drawn. From Quit, selection becomes 2,
        // so for that one frame neither item is highlighted or can be chosen; it then becomes 0.
        if (selection > 1) selection = 0;

        DrawScale(sx, sy);
        DrawTitles(141, 180, turn);

        PresentFrame(1);
        // Escape closes the menu according to the highlighted item: 99 when Quit is highlighted,
        // otherwise 1.
        if (plat::KeyDown(KeyEscape)) result = selection == 1 ? 99 : 1;
    }

    // Reseeds from the clock so that later random draws do not repeat the drift's fixed sequence.
    SeedRnd(int64_t(Millis()));
    WaitForEscapeRelease();
    plat::FreeImage(snapshot);
    return result;
}
