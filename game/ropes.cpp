// ropes.cpp — firing, letting go, flight, latching, pulling and falling.
//
// The left rope answers to player 1's left or button 1 control, the right
// rope to right or button 2. A latched rope that is still held pulls the
// character towards its tip through the knot and is reeled in each frame.
#include <cmath>

#include "core/display.h"
#include "game/objects.h"
#include "input/controls.h"
#include "platform/platform.h"
#include "present/draw.h"

// Control pairs of each side: left or button 1, right or button 2.
static const int SideControls[2][2] = {{ControlLeft, ControlButton1}, {ControlRight, ControlButton2}};
// Sideways tip movement per flight sub-step of each side.
static const double SideDirection[2] = {-4, 4};

int ReadRopeControls() {
    int held = 0;
    for (int s = 0; s < 2; ++s)
        if (ControlValue(SideControls[s][0], 1) || ControlValue(SideControls[s][1], 1)) held |= 1 << s;
    return held;
}

void RopeControls() { RopeControlsFrom(ReadRopeControls()); }

void RopeControlsFrom(int held) {
    const bool active[2] = {(held & RopeLeftHeld) != 0, (held & RopeRightHeld) != 0};
    for (int s = 0; s < 2; ++s) {
        RopeSide& side = Game.RopeSides[s];
        if (active[s]) continue;
        side.releaseFirst = 0;
        if (side.attached) {
            if (side.rope) side.rope->Rel = 1;
            side.attached = 0;
        }
    }
    for (int s = 0; s < 2; ++s) {
        RopeSide& side = Game.RopeSides[s];
        if (!active[s] || side.attached || side.releaseFirst) continue;
        side.attached = 1;
        auto rope = std::make_shared<pe>();
        rope->x = rope->px = Game.Dangleton.x;
        rope->y = rope->py = Game.Dangleton.y;
        rope->tx = SideDirection[s];
        rope->ty = -Game.GameRandom.Real(3, 5);
        Game.RopeList.push_back(rope);
        side.rope = rope;
    }
}

// A pull component: below -500, or undefined, it is taken as 0.
static double PullGuard(double a) { return a >= -500 ? a : 0; }

// Up to 8 flight sub-steps; the tip latches onto the first anchor in reach.
static void Fly(pe& r) {
    for (int step = 0; step < 8 && r.lock == 0; ++step) {
        r.x += r.tx;
        r.y += r.ty;
        r.tiplong += 4;
        r.midlong += 2;
        for (const auto& a : Game.AnchorList) {
            const double ax = a->x * 16, ay = a->y * 16;
            if (std::fabs(r.x - ax) < 16 && std::fabs(r.y - ay) < 16) {
                r.lock = 1;
                r.x = ax;
                r.y = ay;
            }
        }
    }
}

// The knot: midlong / tiplong of the way from the base to the tip. A rope
// of length 0 (the frame it is fired) has none.
static bool Knot(const pe& r, double& kx, double& ky) {
    if (r.tiplong == 0) return false;
    kx = (r.x - r.px) / r.tiplong * r.midlong + r.px;
    ky = (r.y - r.py) / r.tiplong * r.midlong + r.py;
    return true;
}

void DrawRope(const pe& r) {
    SetInk(0, 0, 0);
    plat::DrawLine(float(r.x), float(r.y), float(r.px), float(r.py));
    double kx, ky;
    if (!Knot(r, kx, ky)) return;
    SetInk(140, 100, 100, 1);
    plat::DrawOval(float(kx - 3), float(ky - 3), 6, 6);
}

void RopePass(bool draw) {
    const double H = Screen.VirtualHeight;
    for (auto it = Game.RopeList.begin(); it != Game.RopeList.end();) {
        pe& r = **it;
        if (r.Rel == 0) {
            r.px = Game.Dangleton.x;
            r.py = Game.Dangleton.y;
        }
        if (draw) DrawRope(r);

        double kx, ky, ax = 0, ay = 0;
        if (Knot(r, kx, ky)) {
            ax = PullGuard((kx - r.x) / 16);
            ay = PullGuard((ky - r.y) / 6 - 0.5);
        }
        if (r.lock == 1 && r.Rel == 0) {
            Game.Dangleton.vx -= ax;
            Game.Dangleton.vy -= ay;
            r.tiplong = int(r.tiplong - 1.5);
            if (r.tiplong < r.midlong + 8) r.tiplong = r.midlong + 8;
        }
        if (r.lock == 0) Fly(r);
        if (r.Rel == 1) {
            r.py += 16;
            r.y += 24;
        }
        if (r.y > H && r.py > H) it = Game.RopeList.erase(it);
        else ++it;
    }
}
