// swinging_player.h — a simple scripted player for game tests and benchmarks.
//
// Fires a rope towards the nearest untouched bubble, holds it while he is
// still below it (at most 20 frames), lets go and fires again, so frames
// are measured with ropes flying, latched, pulling and falling. Reads the
// game objects (game/objects.h) and writes the input state it is given.
#pragma once

#include <cmath>

#include "game/objects.h"
#include "platform/platform.h"

struct SwingingPlayer {
    int side = -1, held = 0, rest = 0;
    // Sets this frame's Left/Right arrow keys in the input state.
    void Decide(plat::InputState& in) {
        in.Release(KeyArrowLeft);
        in.Release(KeyArrowRight);
        const ll* target = nullptr;
        double best = 1e18;
        for (const auto& b : Game.BubbleList) {
            const double d = std::hypot(b->x - Game.Dangleton.x, b->y - Game.Dangleton.y);
            if (b->got == 0 && d < best) best = d, target = b.get();
        }
        if (!target) return;
        if (side < 0 && rest-- <= 0) {
            side = target->x < Game.Dangleton.x ? 0 : 1;
            held = 0;
        }
        if (side < 0) return;
        if (held < 20 && Game.Dangleton.y > target->y + 50) {
            in.Press(side == 0 ? 37 : 39);
            ++held;
        } else {
            side = -1;
            rest = 2;
        }
    }
};
