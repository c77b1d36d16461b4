// character.cpp — Mr Dangleton's motion and drawing, once per frame.
//
// Velocities are clamped, applied, slowed by friction and gravity; the floor
// stops him and the side walls bounce him back with a small random change
// drawn from the game's own stream.
#include <cmath>

#include "core/display.h"
#include "game/objects.h"
#include "platform/platform.h"
#include "present/draw.h"

// Limits v to -24..24; a value that is undefined ends at -24.
static double ClampSpeed(double v) {
    if (!(v >= -24)) v = -24;
    if (!(v <= 24)) v = 24;
    return v;
}

// Takes 0.25 off the speed, never past 0.
static double Friction(double v) {
    if (v < 0) {
        v += 0.25;
        if (v > 0) v = 0;
    }
    if (v > 0) {
        v -= 0.25;
        if (v < 0) v = 0;
    }
    return v;
}

void CharacterStep(bool draw) {
    const double W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    Character& c = Game.Dangleton;
    c.vx = ClampSpeed(c.vx);
    c.vy = ClampSpeed(c.vy);
    c.x += c.vx;
    c.y += c.vy;
    c.vx = Friction(c.vx);
    c.vy = Friction(c.vy);
    c.vy += 1;
    if (c.y > H - 30) {
        c.y = H - 30;
        c.vy = 0;
    }
    if (c.x < 8) {
        c.x = 8;
        c.vx = std::fabs(c.vx) + Game.GameRandom.Real(-0.75, 0.75);
    }
    if (c.x > W - 8) {
        c.x = W - 8;
        c.vx = -(std::fabs(c.vx) + Game.GameRandom.Real(-0.75, 0.75));
    }
    if (draw) DrawCharacter();
}

void DrawCharacter() {
    const Character& c = Game.Dangleton;
    SetInk(0, 0, 0);
    plat::DrawRect(float(c.x - 8), float(c.y - 8), 16, 16);
    SetInk(255, 0, 0);
    plat::DrawRect(float(c.x - 6), float(c.y - 6), 12, 12);
}
