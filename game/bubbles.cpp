// bubbles.cpp — the bubble pass: counting, drawing, popping, retiring.
//
// Counts are taken before the frame's contacts; the pop sound climbs with the
// number of bubbles already popped (effects 2 to 6). A popped bubble swells,
// inverts its tint and fades, and leaves the list 120 frames later.
#include <algorithm>

#include "audio/sfx.h"
#include "core/assets.h"
#include "core/program.h"
#include "game/objects.h"
#include "platform/platform.h"
#include "present/draw.h"

// A bubble pops when the character comes closer than this.
static const double PopReach = 80;

void DrawBubble(const ll& b) {
    const double s = 0.4 + b.got * 0.01;
    DrawScale(s, s);
    if (b.got == 0) SetInk(b.r, b.g, b.b, 1);
    else SetInk(255 - b.r, 255 - b.g, 255 - b.b, std::max(0.0, 1 - b.got * 0.01));
    plat::DrawImage(Assets.OrbImage, float(b.x), float(b.y), 0);
}

void BubblePass(bool draw) {
    Game.UntouchedBefore = Game.UntouchedCounted;
    Game.BubblesCounted = 0;
    Game.UntouchedCounted = 0;
    for (auto it = Game.BubbleList.begin(); it != Game.BubbleList.end();) {
        ll& b = **it;
        ++Game.BubblesCounted;
        if (b.got == 0) ++Game.UntouchedCounted;
        if (draw) DrawBubble(b);
        const double dx = Game.Dangleton.x - b.x, dy = Game.Dangleton.y - b.y;
        if (b.got == 0 && dx * dx + dy * dy < PopReach * PopReach) {
            b.got = 1;
            ++Game.GameScore;
            const int effect = 7 - Game.UntouchedBefore;
            PlaySfx(effect, 1, 1, 0);
            if (PopSoundHook) PopSoundHook(effect);
        }
        if (b.got > 0) ++b.got;
        if (b.got > 120) it = Game.BubbleList.erase(it);
        else ++it;
    }
}
