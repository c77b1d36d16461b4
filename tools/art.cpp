// art.cpp - the icon strip, badges, bubble and logos.
// Icons are drawn white and light grey so the renderer's colour tints them;
// badges, logos and the bubble carry their own colours.
#include "art.h"

#include <cmath>
#include <vector>

#include "text.h"

namespace {

// Single-precision pi for all the angle arithmetic in this file.
constexpr float kPi = 3.14159265358979f;

// Shade and Dark are built from these three tones.
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kGrey = Hex(0xC2C6D0);
const Rgba kDark = Hex(0x23252F);

// Draws shapes given in a 16 x 16 design space into a clip rectangle,
// moved by off and enlarged by scale.
struct Pen {
    // The target canvas is borrowed, not owned; it must outlive every call through this Pen.
    Canvas* canvas;
    // Clip rectangle in canvas pixels; each fill is limited to it.
    int cx, cy, cw, ch;
    Vec2 off;
    float scale;
    // Maps a canvas point into design space by subtracting off and dividing by scale, then
    // multiplies the distance back by scale so edge softness stays in output pixels. With scale
    // 2.3 and off 13.6, canvas x 32 maps to (32 - 13.6) / 2.3 = 8, the design centre.
    void operator()(const Sdf& local, const Paint& paint, float opacity = 1.0f, float soft = 1.0f) const {
        // off and scale are copied into locals so the lambdas capture plain values rather than the
        // Pen, which is often a temporary.
        Vec2 o = off;
        float s = scale;
        canvas->Fill(
            cx, cy, cw, ch, [=](Vec2 p) { return local((p - o) * (1.0f / s)) * s; },
            [=](Vec2 p) { return paint((p - o) * (1.0f / s)); }, opacity, soft);
    }
};

// Vertical gradient running from white at design y 1 to grey at y 15.
Paint Shade() { return Linear({0, 1}, kWhite, {0, 15}, kGrey); }
// Solid dark tone at opacity a; at 1 it is fully opaque.
Paint Dark(float a = 1.0f) { return Solid(WithAlpha(kDark, a)); }

// Rotates p about c by -angle. Callers rotate the query point, so the drawn shape appears turned
// by +angle, which is clockwise on a y-down screen. For example, with angle pi/2 the point (14.8,
// 8) maps back to (8, 1.2), so a tip designed pointing up now points right.
Vec2 Rot(Vec2 p, Vec2 c, float angle) {
    float cs = std::cos(-angle), sn = std::sin(-angle);
    Vec2 q = p - c;
    return {c.x + q.x * cs - q.y * sn, c.y + q.x * sn + q.y * cs};
}

// Arc of radius r around c from angle a0 to a1 (screen angles, y down),
// stroke half-width w, round caps.
float SdArc(Vec2 p, Vec2 c, float r, float w, float a0, float a1) {
    // mid and half are the centre and half-width of the angular span. da is the point's angle from
    // mid, wrapped into [-pi, pi] by remainder. Inside the span the distance is to the circle;
    // outside it is to the nearer end point, which gives round caps. With a0 = -pi and a1 = 0, mid
    // is -pi/2, straight up, so the arc is the top half.
    Vec2 q = p - c;
    float mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
    float da = std::remainder(std::atan2(q.y, q.x) - mid, 2 * kPi);
    if (std::fabs(da) <= half) return std::fabs(Length(q) - r) - w;
    Vec2 e0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    Vec2 e1{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    return std::min(Length(p - e0), Length(p - e1)) - w;
}

// Annulus of radius r and half-width w: zero on its two edges, negative between them.
float SdRing(Vec2 p, Vec2 c, float r, float w) { return std::fabs(Length(p - c) - r) - w; }
// Thin wrapper so shapes can pass a point list inline.
float Poly(Vec2 p, const std::vector<Vec2>& v) { return SdPolygon(p, v); }

// ---------------------------------------------------------------- icons

void Speaker(const Pen& d, float shift) {
    // shift moves the whole speaker sideways; every call in this file passes 0.
    d([=](Vec2 p) {
        return SdUnion(SdBox(p, {2.5f + shift, 8}, {1.8f, 2.2f}, 0.5f),
                       Poly(p, {{3.5f + shift, 5.8f}, {7.3f + shift, 2.5f}, {7.3f + shift, 13.5f}, {3.5f + shift, 10.2f}}));
    }, Shade());
}

// Draws count concentric arcs centred at (x, 8), starting at radius 2.5 and spaced 2.6 apart, each
// spanning ±0.85 rad around the rightward direction. A count of 3 gives radii 2.5, 5.1 and 7.7.
void Waves(const Pen& d, int count, float x) {
    for (int i = 0; i < count; i++) {
        float r = 2.5f + i * 2.6f;
        d([=](Vec2 p) { return SdArc(p, {x, 8}, r, 0.75f, -0.85f, 0.85f); }, Solid(kWhite));
    }
}

void Star(const Pen& d) {
    // A five-pointed star with outer radius 7.6 and inner radius 3.3. Subtracting 0.3 from a
    // distance grows the shape by 0.3 units and rounds its corners; the same trick recurs below.
    auto pts = StarPoints({8, 8.6f}, 7.6f, 3.3f, 5);
    d([=](Vec2 p) { return Poly(p, pts) - 0.3f; }, Shade());
}

void Heart(const Pen& d) {
    d([](Vec2 p) {
        // Two circles make the lobes, and a triangle below them makes the point.
        float lobes = SdUnion(SdCircle(p, {5.2f, 5.8f}, 3.6f), SdCircle(p, {10.8f, 5.8f}, 3.6f));
        return SdUnion(lobes, Poly(p, {{1.9f, 7.2f}, {14.1f, 7.2f}, {8, 14.2f}}) - 0.2f);
    }, Shade());
}

void Key(const Pen& d) {  // keyboard key: light rim, dark face for the key name
    d([](Vec2 p) { return SdBox(p, {8, 8}, {7.3f, 7.3f}, 2.6f); }, Shade());
    // Draws the dark face inset from the rim. The third fill adds a faint line near the bottom.
    d([](Vec2 p) { return SdBox(p, {8, 7.3f}, {5.4f, 5.0f}, 1.8f); }, Dark(0.88f));
    d([](Vec2 p) { return SdBox(p, {8, 14}, {5.4f, 0.45f}, 0.45f); }, Solid(WithAlpha(kDark, 0.25f)));
}

void DPad(const Pen& d) {  // joystick hat: a cross with four arrows
    d([](Vec2 p) {
        return SdUnion(SdBox(p, {8, 8}, {7.2f, 2.7f}, 1.0f), SdBox(p, {8, 8}, {2.7f, 7.2f}, 1.0f));
    }, Shade());
    // The same up-pointing arrow is drawn four times, a quarter turn apart, around the centre.
    for (int k = 0; k < 4; k++) {
        float a = k * kPi / 2;
        d([=](Vec2 p) {
            Vec2 q = Rot(p, {8, 8}, a);
            return Poly(q, {{8, 1.6f}, {9.6f, 3.6f}, {6.4f, 3.6f}});
        }, Dark(0.75f));
    }
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 1.3f); }, Dark(0.5f));
}

void Stick(const Pen& d) {  // joystick axis: an analogue stick
    // Layered from back to front: base ellipse, socket, shaft, then a ball with a radial highlight
    // up and to the left.
    d([](Vec2 p) { return SdEllipse(p, {8, 12.6f}, {7.0f, 2.8f}); }, Shade());
    d([](Vec2 p) { return SdEllipse(p, {8, 12.2f}, {4.4f, 1.5f}); }, Dark(0.55f));
    d([](Vec2 p) { return SdSegment(p, {8, 12.2f}, {8.6f, 5.5f}, 1.1f); }, Solid(kGrey));
    d([](Vec2 p) { return SdCircle(p, {8.8f, 4.6f}, 3.7f); }, Radial({7.4f, 3.2f}, 5.5f, kWhite, kGrey));
}

void Button(const Pen& d) {  // joystick button: light rim, dark face for the number
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 7.5f); }, Shade());
    d([](Vec2 p) { return SdCircle(p, {8, 7.6f}, 5.6f); }, Dark(0.88f));
    // A short arc from -2.6 to -1.7 rad, upper left on a y-down screen, makes the highlight.
    d([](Vec2 p) { return SdArc(p, {8, 7.6f}, 4.5f, 0.45f, -2.6f, -1.7f); }, Solid(WithAlpha(kWhite, 0.45f)));
}

// half and cy set the screen size and height. SdCut removes the inner box, leaving the bezel. The
// stand hangs from the screen's bottom, and its foot is clamped to y 15 to stay inside the cell;
// with cy 7 and half.y 4.4 the foot lands at min(15, 14) = 14.
void Monitor(const Pen& d, Vec2 half, float cy) {
    d([=](Vec2 p) {
        // The bezel is the outer box with the inner box cut away.
        return SdCut(SdBox(p, {8, cy}, half, 1.2f), SdBox(p, {8, cy}, {half.x - 1.3f, half.y - 1.3f}, 0.4f));
    }, Shade());
    // The same inner box is then filled separately with a translucent gradient, as the glass.
    d([=](Vec2 p) { return SdBox(p, {8, cy}, {half.x - 1.3f, half.y - 1.3f}, 0.4f); },
      Linear({0, cy - half.y}, WithAlpha(kWhite, 0.7f), {0, cy + half.y}, WithAlpha(kGrey, 0.35f)));
    float bottom = cy + half.y;
    d([=](Vec2 p) {
        return SdUnion(SdBox(p, {8, bottom + 1.0f}, {1.0f, 1.2f}),
                       SdBox(p, {8, std::min(15.0f, bottom + 2.6f)}, {3.6f, 0.75f}, 0.7f));
    }, Solid(kGrey));
}

void Windowed(const Pen& d) {
    d([](Vec2 p) {
        // The window frame is the outer box with the pane cut out; the pane is lower than centre,
        // leaving a title strip for the two dots.
        return SdCut(SdBox(p, {8, 8}, {7.2f, 6.2f}, 1.4f), SdBox(p, {8, 9.4f}, {5.9f, 3.9f}, 0.4f));
    }, Shade());
    d([](Vec2 p) { return SdBox(p, {8, 9.4f}, {5.9f, 3.9f}, 0.4f); }, Solid(WithAlpha(kWhite, 0.3f)));
    d([](Vec2 p) { return SdUnion(SdCircle(p, {10.4f, 3.5f}, 0.75f), SdCircle(p, {12.6f, 3.5f}, 0.75f)); },
      Dark(0.8f));
}

void Fullscreen(const Pen& d) {
    d([](Vec2 p) { return SdBox(p, {8, 8}, {3.6f, 3.6f}, 0.8f); }, Solid(WithAlpha(kWhite, 0.55f)));
    for (int k = 0; k < 4; k++) {
        float a = k * kPi / 2;
        d([=](Vec2 p) {
            Vec2 q = Rot(p, {8, 8}, a);
            // Each rotated copy draws one corner bracket made of two segments. Together the four
            // copies frame the inner square.
            return SdUnion(SdSegment(q, {1.7f, 1.7f}, {5.7f, 1.7f}, 0.95f), SdSegment(q, {1.7f, 1.7f}, {1.7f, 5.7f}, 0.95f));
        }, Solid(kWhite));
    }
}

// Draws three bars with heights 4.5, 9 and 13.5 standing on y 14.8. Bars with index below lit are
// opaque and the rest are at 0.28, so Bars(d, 1) lights only the shortest bar.
void Bars(const Pen& d, int lit) {
    for (int i = 0; i < 3; i++) {
        float h = 4.5f + i * 4.5f, x = 3.2f + i * 4.8f;
        d([=](Vec2 p) { return SdBox(p, {x, 14.8f - h / 2}, {1.8f, h / 2}, 0.8f); }, Shade(), i < lit ? 1.0f : 0.28f);
    }
}

void Track(const Pen& d, bool left) {
    // left chooses which end of the cell the rounded track runs off; the dark groove is moved the
    // same way.
    float cx = left ? 10.5f : 5.5f;
    d([=](Vec2 p) { return SdBox(p, {cx, 8}, {9.5f, 3.2f}, 3.2f); }, Shade());
    d([=](Vec2 p) { return SdBox(p, {left ? 11.0f : 5.0f, 8}, {9.0f, 1.2f}, 1.2f); }, Dark(0.8f));
}

void Knob(const Pen& d) {
    d([](Vec2 p) { return SdBox(p, {8, 8}, {4.4f, 7.3f}, 3.6f); }, Shade());
    // Three grip lines, 2.2 units apart, across the knob's middle.
    for (int i = -1; i <= 1; i++)
        d([=](Vec2 p) { return SdSegment(p, {6.2f, 8.0f + i * 2.2f}, {9.8f, 8.0f + i * 2.2f}, 0.45f); }, Dark(0.5f));
}

void Headphones(const Pen& d) {
    // The band is the top half of a circle, running from -pi to 0.
    d([](Vec2 p) { return SdArc(p, {8, 9}, 5.6f, 0.9f, -kPi, 0); }, Solid(kWhite));
    d([](Vec2 p) { return SdUnion(SdBox(p, {2.9f, 11.3f}, {1.9f, 3.3f}, 1.4f), SdBox(p, {13.1f, 11.3f}, {1.9f, 3.3f}, 1.4f)); },
      Shade());
}

void Cabinet(const Pen& d) {
    d([](Vec2 p) { return SdBox(p, {8, 8}, {5.4f, 7.3f}, 1.3f); }, Shade());
    d([](Vec2 p) { return SdCircle(p, {8, 10.4f}, 3.3f); }, Dark(0.85f));
    d([](Vec2 p) { return SdCircle(p, {8, 10.4f}, 1.2f); }, Solid(kGrey));
    d([](Vec2 p) { return SdCircle(p, {8, 4.0f}, 1.7f); }, Dark(0.85f));
}

void Chip(const Pen& d) {
    // Pins on all four sides at offsets 5, 8 and 11. They are drawn before the body, so it covers
    // their inner ends.
    for (int i = -1; i <= 1; i++) {
        float o = 8 + i * 3.0f;
        d([=](Vec2 p) {
            return SdUnion(SdUnion(SdBox(p, {1.8f, o}, {1.4f, 0.6f}), SdBox(p, {14.2f, o}, {1.4f, 0.6f})),
                           SdUnion(SdBox(p, {o, 1.8f}, {0.6f, 1.4f}), SdBox(p, {o, 14.2f}, {0.6f, 1.4f})));
        }, Solid(kGrey));
    }
    d([](Vec2 p) { return SdBox(p, {8, 8}, {5.2f, 5.2f}, 1.0f); }, Shade());
    d([](Vec2 p) {
        // A sine line around y 8, clipped by SdIntersect to a box inside the chip body.
        float wave = std::fabs(p.y - (8 + 1.8f * std::sin((p.x - 4.5f) * 0.9f))) - 0.6f;
        return SdIntersect(wave, SdBox(p, {8, 8}, {3.6f, 3.6f}));
    }, Dark(0.8f));
}

void Bubble(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 6.9f); }, Solid(WithAlpha(kWhite, 0.22f)));
    d([](Vec2 p) { return SdRing(p, {8, 8}, 6.6f, 0.75f); }, Solid(kWhite));
    // Highlight arc in the upper left of the bubble.
    d([](Vec2 p) { return SdArc(p, {8, 8}, 4.3f, 0.75f, -2.9f, -1.9f); }, Solid(kWhite));
    d([](Vec2 p) { return SdCircle(p, {10.6f, 10.6f}, 0.9f); }, Solid(WithAlpha(kWhite, 0.7f)));
}

void Block(const Pen& d) {
    d([](Vec2 p) { return SdBox(p, {8, 8}, {6.6f, 6.6f}, 1.4f); }, Shade());
    d([](Vec2 p) { return SdBox(p, {8, 8}, {3.6f, 3.6f}, 0.6f); }, Dark(0.35f));
}

void Hook(const Pen& d) {
    // Layered as an eye at the top, a straight shank, then a lower half-circle arc from 0 to pi
    // with two barbs.
    d([](Vec2 p) { return SdRing(p, {8, 2.5f}, 1.5f, 0.6f); }, Solid(kWhite));
    d([](Vec2 p) { return SdSegment(p, {8, 4.2f}, {8, 13.8f}, 0.95f); }, Solid(kWhite));
    d([](Vec2 p) { return SdArc(p, {8, 9.2f}, 5.0f, 0.95f, 0.0f, kPi); }, Shade());
    d([](Vec2 p) {
        return SdUnion(Poly(p, {{1.2f, 9.8f}, {3.0f, 6.4f}, {4.5f, 10.2f}}), Poly(p, {{14.8f, 9.8f}, {13.0f, 6.4f}, {11.5f, 10.2f}}));
    }, Solid(kWhite));
}

void Dangleton(const Pen& d) {
    d([](Vec2 p) { return SdBox(p, {8, 9.5f}, {5.6f, 5.6f}, 1.3f); }, Shade());
    d([](Vec2 p) { return SdUnion(SdCircle(p, {6.0f, 8.6f}, 1.1f), SdCircle(p, {10.0f, 8.6f}, 1.1f)); }, Dark());
    // The mouth is an arc from 0.5 to pi - 0.5, the lower part of a circle on a y-down screen,
    // making a smile.
    d([](Vec2 p) { return SdArc(p, {8, 10.6f}, 2.0f, 0.45f, 0.5f, kPi - 0.5f); }, Dark());
}

void Trophy(const Pen& d) {
    d([](Vec2 p) {
        // Handles: the left half of one small circle and the right half of another.
        return SdUnion(SdArc(p, {3.3f, 5.0f}, 1.9f, 0.6f, kPi * 0.5f, kPi * 1.5f),
                       SdArc(p, {12.7f, 5.0f}, 1.9f, 0.6f, -kPi * 0.5f, kPi * 0.5f));
    }, Solid(kGrey));
    // 2 - p.y is negative below y 2, so the intersection keeps the part of the circle below its
    // centre. That forms the bowl, reaching down to y 7.6.
    d([](Vec2 p) { return SdIntersect(SdCircle(p, {8, 2.0f}, 5.6f), 2.0f - p.y); }, Shade());
    d([](Vec2 p) { return SdUnion(SdBox(p, {8, 9.8f}, {1.1f, 2.0f}), SdBox(p, {8, 13.4f}, {3.8f, 1.3f}, 0.6f)); },
      Shade());
}

void Crown(const Pen& d) {
    d([](Vec2 p) {
        return SdUnion(Poly(p, {{1.8f, 12}, {1.8f, 5.2f}, {5, 8.6f}, {8, 3.4f}, {11, 8.6f}, {14.2f, 5.2f}, {14.2f, 12}}),
                       SdBox(p, {8, 13.1f}, {6.2f, 1.2f}, 0.5f));
    }, Shade());
    // Three balls sit on the crown's three peaks.
    d([](Vec2 p) { return SdUnion(SdUnion(SdCircle(p, {1.8f, 4.4f}, 1.2f), SdCircle(p, {8, 2.5f}, 1.2f)), SdCircle(p, {14.2f, 4.4f}, 1.2f)); },
      Solid(kWhite));
    d([](Vec2 p) { return SdCircle(p, {8, 10.2f}, 1.0f); }, Dark(0.6f));
}

void Flag(const Pen& d) {
    d([](Vec2 p) { return SdSegment(p, {3.2f, 1.6f}, {3.2f, 15}, 0.7f); }, Solid(kGrey));
    // The pennant outline has a notch cut into its free end.
    d([](Vec2 p) { return Poly(p, {{3.8f, 1.8f}, {14, 2.6f}, {11.2f, 5.6f}, {14, 8.6f}, {3.8f, 8.6f}}); }, Shade());
}

void Coin(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 7.0f); }, Shade());
    d([](Vec2 p) { return SdRing(p, {8, 8}, 5.0f, 0.45f); }, Dark(0.4f));
    // A small five-pointed star is stamped inside the inner ring.
    d([](Vec2 p) { return Poly(p, StarPoints({8, 8.3f}, 3.2f, 1.3f, 5)); }, Dark(0.45f));
}

void Gem(const Pen& d) {
    std::vector<Vec2> outline{{4.2f, 2.4f}, {11.8f, 2.4f}, {15, 6.2f}, {8, 14.6f}, {1, 6.2f}};
    d([=](Vec2 p) { return Poly(p, outline); }, Shade());
    d([](Vec2 p) {
        // Dark facet lines: the girdle across, two lines down to the point, and two up to the top
        // edge.
        return SdUnion(SdUnion(SdSegment(p, {1.6f, 6.2f}, {14.4f, 6.2f}, 0.3f), SdSegment(p, {5.6f, 6.2f}, {8, 14}, 0.3f)),
                       SdUnion(SdSegment(p, {10.4f, 6.2f}, {8, 14}, 0.3f),
                               SdUnion(SdSegment(p, {5.6f, 6.2f}, {7, 2.6f}, 0.3f), SdSegment(p, {10.4f, 6.2f}, {9, 2.6f}, 0.3f))));
    }, Dark(0.35f));
}

void Shield(const Pen& d) {
    std::vector<Vec2> v{{8, 1.0f}, {14.2f, 3.0f}, {13.6f, 8.4f}, {8, 15.0f}, {2.4f, 8.4f}, {1.8f, 3.0f}};
    d([=](Vec2 p) { return Poly(p, v) - 0.2f; }, Shade());
    // The dark stripe is a narrow vertical box clipped to an inner copy of the shield outline.
    d([](Vec2 p) { return SdIntersect(SdBox(p, {8, 8}, {1.0f, 8}), Poly(p, {{8, 2.6f}, {12.6f, 4.1f}, {12.1f, 8.1f}, {8, 13}, {3.9f, 8.1f}, {3.4f, 4.1f}})); },
      Dark(0.5f));
}

void Lock(const Pen& d) {
    d([](Vec2 p) {
        // The shackle is the top half of an arc, extended down on both sides by two short
        // segments.
        return SdUnion(SdArc(p, {8, 5.8f}, 3.3f, 0.9f, -kPi, 0),
                       SdUnion(SdSegment(p, {4.7f, 5.8f}, {4.7f, 8}, 0.9f), SdSegment(p, {11.3f, 5.8f}, {11.3f, 8}, 0.9f)));
    }, Solid(kGrey));
    d([](Vec2 p) { return SdBox(p, {8, 10.9f}, {5.4f, 4.1f}, 1.0f); }, Shade());
    d([](Vec2 p) { return SdUnion(SdCircle(p, {8, 10.2f}, 1.2f), SdBox(p, {8, 12}, {0.5f, 1.5f})); }, Dark(0.8f));
}

void KeyIcon(const Pen& d) {
    d([](Vec2 p) {
        // The bow is a disc with a hole; the shaft and two teeth are joined onto it.
        float bow = SdCut(SdCircle(p, {4.4f, 8}, 3.5f), SdCircle(p, {4.4f, 8}, 1.4f));
        float shaft = SdSegment(p, {7.5f, 8}, {14.6f, 8}, 0.95f);
        float teeth = SdUnion(SdBox(p, {13.3f, 10}, {0.7f, 1.7f}), SdBox(p, {10.9f, 9.7f}, {0.7f, 1.4f}));
        return SdUnion(bow, SdUnion(shaft, teeth));
    }, Shade());
}

void House(const Pen& d) {
    d([](Vec2 p) {
        // House outline, drawn as a single polygon with the roof's eaves sticking out past the
        // walls.
        return Poly(p, {{8, 1.4f}, {15.2f, 8.1f}, {13, 8.1f}, {13, 14.6f}, {3, 14.6f}, {3, 8.1f}, {0.8f, 8.1f}});
    }, Shade());
    d([](Vec2 p) { return SdBox(p, {8, 12.1f}, {1.6f, 2.5f}, 0.4f); }, Dark(0.8f));
}

void Camera(const Pen& d) {
    d([](Vec2 p) { return SdUnion(SdBox(p, {8, 9.2f}, {7.2f, 4.9f}, 1.4f), SdBox(p, {5.8f, 4.0f}, {2.6f, 1.4f}, 0.6f)); },
      Shade());
    d([](Vec2 p) { return SdCircle(p, {8.4f, 9.4f}, 3.4f); }, Dark(0.85f));
    d([](Vec2 p) { return SdCircle(p, {7.6f, 8.6f}, 1.2f); }, Solid(WithAlpha(kWhite, 0.8f)));
    d([](Vec2 p) { return SdCircle(p, {13, 6.2f}, 0.7f); }, Dark(0.6f));
}

void Disk(const Pen& d) {
    // (p.x - p.y - 10) * 0.7071 is the signed distance to the line x - y = 10. Intersecting with
    // it keeps only points where x - y < 10, which cuts off the top-right corner. At (15, 1), 15 -
    // 1 - 10 = 4, so that point is removed.
    d([](Vec2 p) { return SdIntersect(SdBox(p, {8, 8}, {6.8f, 6.8f}, 1.0f), (p.x - p.y - 10.0f) * 0.7071f); }, Shade());
    d([](Vec2 p) { return SdBox(p, {7.4f, 3.8f}, {3.4f, 2.4f}, 0.4f); }, Dark(0.75f));
    d([](Vec2 p) { return SdBox(p, {8.6f, 3.8f}, {0.8f, 1.6f}); }, Solid(kGrey));
    d([](Vec2 p) { return SdBox(p, {8, 11.2f}, {4.6f, 3.0f}, 0.6f); }, Solid(kWhite));
    d([](Vec2 p) { return SdUnion(SdBox(p, {8, 10.4f}, {3.2f, 0.3f}), SdBox(p, {8, 12.2f}, {3.2f, 0.3f})); }, Dark(0.35f));
}

void Globe(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 7.0f); }, Solid(WithAlpha(kWhite, 0.3f)));
    d([](Vec2 p) {
        // The grid lines are the outline ring and one meridian ellipse. The two lines below add
        // the equator and two parallels, each clipped to the disc.
        float lines = SdUnion(SdRing(p, {8, 8}, 6.6f, 0.7f), std::fabs(SdEllipse(p, {8, 8}, {3.0f, 6.6f})) - 0.5f);
        lines = SdUnion(lines, SdIntersect(std::fabs(p.y - 8) - 0.5f, SdCircle(p, {8, 8}, 6.6f)));
        // Taking the absolute value twice gives two lines at distance 3.4 from the centre, at y
        // 4.6 and y 11.4.
        lines = SdUnion(lines, SdIntersect(std::fabs(std::fabs(p.y - 8) - 3.4f) - 0.45f, SdCircle(p, {8, 8}, 6.6f)));
        return lines;
    }, Solid(kWhite));
}

void Person(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {8, 4.6f}, 3.2f); }, Shade());
    // p.y - 14.8 is negative above y 14.8, so only the top of the large circle is kept, as
    // shoulders.
    d([](Vec2 p) { return SdIntersect(SdCircle(p, {8, 15.4f}, 6.8f), p.y - 14.8f); }, Shade());
}

void Question(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 7.4f); }, Shade());
    d([](Vec2 p) {
        // The hook runs from -pi round to pi/2. The stem below it and a separate dot complete the
        // question mark.
        float hook = SdArc(p, {8, 6.0f}, 2.5f, 0.95f, -kPi, kPi / 2);
        return SdUnion(SdUnion(hook, SdSegment(p, {8, 8.5f}, {8, 9.6f}, 0.95f)), SdCircle(p, {8, 12.4f}, 1.05f));
    }, Dark(0.85f));
}

void Info(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 7.4f); }, Shade());
    // The dot and the bar make the letter i on the dark face.
    d([](Vec2 p) { return SdUnion(SdCircle(p, {8, 4.5f}, 1.1f), SdBox(p, {8, 9.8f}, {1.0f, 3.3f}, 0.4f)); }, Dark(0.85f));
}

// The triangle is grown by 0.9 units, rounding its corners.
void Play(const Pen& d) { d([](Vec2 p) { return Poly(p, {{4.6f, 3.0f}, {13.0f, 8}, {4.6f, 13.0f}}) - 0.9f; }, Shade()); }
void Pause(const Pen& d) {
    d([](Vec2 p) { return SdUnion(SdBox(p, {5.2f, 8}, {1.8f, 6}, 0.7f), SdBox(p, {10.8f, 8}, {1.8f, 6}, 0.7f)); }, Shade());
}
void Stop(const Pen& d) { d([](Vec2 p) { return SdBox(p, {8, 8}, {6, 6}, 1.2f); }, Shade()); }

// The arrow is designed pointing up, and angle turns it clockwise on screen. DrawIcon uses 0,
// pi/2, pi and -pi/2 for up, right, down and left.
void Arrow(const Pen& d, float angle) {
    d([=](Vec2 p) {
        Vec2 q = Rot(p, {8, 8}, angle);
        return Poly(q, {{8, 1.2f}, {14.4f, 7.6f}, {10.4f, 7.6f}, {10.4f, 14.6f}, {5.6f, 14.6f}, {5.6f, 7.6f}, {1.6f, 7.6f}}) - 0.3f;
    }, Shade());
}

// With vertical false only the horizontal bar is drawn, giving a minus sign.
void Plus(const Pen& d, bool vertical) {
    d([=](Vec2 p) {
        float h = SdBox(p, {8, 8}, {6.4f, 1.8f}, 0.8f);
        return vertical ? SdUnion(h, SdBox(p, {8, 8}, {1.8f, 6.4f}, 0.8f)) : h;
    }, Shade());
}

void Hourglass(const Pen& d) {
    d([](Vec2 p) {
        // The outline is a single ten-point polygon pinched to a narrow neck at y 8.
        return Poly(p, {{2.8f, 1.2f}, {13.2f, 1.2f}, {13.2f, 2.6f}, {9.0f, 8}, {13.2f, 13.4f}, {13.2f, 14.8f}, {2.8f, 14.8f},
                        {2.8f, 13.4f}, {7.0f, 8}, {2.8f, 2.6f}});
    }, Shade());
    // Two triangles of sand: one in the top bulb, one piled in the bottom.
    d([](Vec2 p) { return SdUnion(Poly(p, {{5.4f, 4.2f}, {10.6f, 4.2f}, {8, 7.4f}}), Poly(p, {{8, 10.6f}, {11.4f, 13.6f}, {4.6f, 13.6f}})); },
      Dark(0.55f));
}

void Sparkle(const Pen& d) {
    // Two four-pointed stars, one large and one small in the upper right.
    d([](Vec2 p) { return Poly(p, StarPoints({7, 9}, 6.8f, 1.5f, 4)); }, Shade());
    d([](Vec2 p) { return Poly(p, StarPoints({12.8f, 3.2f}, 2.8f, 0.7f, 4)); }, Solid(kWhite));
}

void Magnifier(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {6.6f, 6.6f}, 4.6f); }, Solid(WithAlpha(kWhite, 0.3f)));
    // The rim ring and the handle are joined so they share one gradient.
    d([](Vec2 p) { return SdUnion(SdRing(p, {6.6f, 6.6f}, 4.6f, 1.0f), SdSegment(p, {10.2f, 10.2f}, {14.2f, 14.2f}, 1.5f)); },
      Shade());
}

void Gear(const Pen& d) {
    d([](Vec2 p) {
        float g = SdCircle(p, {8, 8}, 5.2f);
        for (int k = 0; k < 8; k++) {
            // Eight teeth, 45 degrees apart. The tooth is defined at the top, and each rotated
            // copy is joined to the disc before the hub hole is cut out.
            Vec2 q = Rot(p, {8, 8}, k * kPi / 4);
            g = SdUnion(g, SdBox(q, {8, 2.2f}, {1.4f, 1.6f}, 0.4f));
        }
        return SdCut(g, SdCircle(p, {8, 8}, 2.1f));
    }, Shade());
}

void Clock(const Pen& d) {
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 7.0f); }, Solid(WithAlpha(kWhite, 0.3f)));
    d([](Vec2 p) { return SdRing(p, {8, 8}, 6.5f, 0.8f); }, Solid(kWhite));
    // Two hands from the centre: one straight up, one towards the lower right.
    d([](Vec2 p) { return SdUnion(SdSegment(p, {8, 8}, {8, 3.6f}, 0.7f), SdSegment(p, {8, 8}, {11.0f, 9.6f}, 0.7f)); },
      Solid(kWhite));
}

void Bolt(const Pen& d) {
    // The bolt is one six-point polygon.
    d([](Vec2 p) { return Poly(p, {{10.6f, 0.8f}, {3.2f, 9.2f}, {7.4f, 9.2f}, {5.4f, 15.2f}, {12.8f, 6.4f}, {8.6f, 6.4f}}); },
      Shade());
}

void Check(const Pen& d) {
    d([](Vec2 p) { return SdUnion(SdSegment(p, {2.8f, 8.6f}, {6.4f, 12.2f}, 1.5f), SdSegment(p, {6.4f, 12.2f}, {13.2f, 3.8f}, 1.5f)); },
      Shade());
}

void Cross(const Pen& d) {
    d([](Vec2 p) { return SdUnion(SdSegment(p, {3.4f, 3.4f}, {12.6f, 12.6f}, 1.5f), SdSegment(p, {12.6f, 3.4f}, {3.4f, 12.6f}, 1.5f)); },
      Shade());
}

void Note(const Pen& d) {
    d([](Vec2 p) {
        // Two note heads, two stems and a slanted beam, all joined into one shape so a single fill
        // draws them.
        float heads = SdUnion(SdEllipse(p, {4.4f, 12.4f}, {2.6f, 2.0f}), SdEllipse(p, {11.4f, 11.0f}, {2.6f, 2.0f}));
        float stems = SdUnion(SdBox(p, {6.3f, 7.6f}, {0.6f, 4.8f}), SdBox(p, {13.3f, 6.2f}, {0.6f, 4.8f}));
        float beam = Poly(p, {{5.7f, 2.8f}, {13.9f, 1.4f}, {13.9f, 3.8f}, {5.7f, 5.2f}});
        return SdUnion(heads, SdUnion(stems, beam));
    }, Shade());
}

void Pointer(const Pen& d) {
    std::vector<Vec2> v{{1.3f, 1.3f}, {1.3f, 13.2f}, {4.2f, 10.5f}, {6.4f, 15.0f}, {8.6f, 14.0f}, {6.4f, 9.6f}, {10.6f, 9.6f}};
    // The same outline is drawn twice: grown by 1 unit as a dark border, then shrunk by 0.15 as
    // the lighter body on top.
    d([=](Vec2 p) { return Poly(p, v) - 1.0f; }, Solid(Hex(0x101018)));
    d([=](Vec2 p) { return Poly(p, v) + 0.15f; }, Linear({0, 1}, kWhite, {0, 15}, Hex(0xD8DCE6)));
}

void Dot(const Pen& d, float r) {
    // A disc of radius r whose radial fill runs from white at the centre to a slightly greyer
    // edge; cases 0 and 60 differ only in r.
    d([=](Vec2 p) { return SdCircle(p, {8, 8}, r); }, Radial({8, 8}, r, kWhite, Hex(0xEEF0F4)));
}

void GraphPoint(const Pen& d) {
    // A translucent halo drawn with softness 1.6, followed by a solid core on top.
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 5.2f); }, Solid(WithAlpha(kWhite, 0.35f)), 1.0f, 1.6f);
    d([](Vec2 p) { return SdCircle(p, {8, 8}, 3.2f); }, Solid(kWhite));
}

// frame picks a drawing by its position in the icon strip. A frame outside 0 to 63 draws nothing
// and leaves the area as it was.
void DrawIcon(const Pen& d, int frame) {
    switch (frame) {
        case 0: Dot(d, 6.2f); break;
        case 1: Star(d); break;
        case 2: Heart(d); break;
        case 3: Key(d); break;
        case 4: Check(d); break;
        case 5: Cross(d); break;
        case 6: Note(d); break;
        case 7: GraphPoint(d); break;
        case 8: DPad(d); break;
        case 9: Stick(d); break;
        case 10: Button(d); break;
        case 11: Monitor(d, {6.8f, 5.2f}, 6.4f); break;
        case 12: Monitor(d, {7.8f, 4.4f}, 7.0f); break;
        case 13: Windowed(d); break;
        case 14: Fullscreen(d); break;
        case 15: Gear(d); break;
        case 16: Clock(d); break;
        case 17: Bolt(d); break;
        case 18: Bars(d, 3); break;
        case 19: Bars(d, 2); break;
        case 20: Bars(d, 1); break;
        case 21: Track(d, true); break;
        case 22: Track(d, false); break;
        case 23: Knob(d); break;
        case 24: Speaker(d, 0); Waves(d, 2, 8.4f); break;
        case 25: Headphones(d); break;
        case 26: Speaker(d, 0); Waves(d, 3, 7.8f); break;
        case 27: Cabinet(d); break;
        case 28: Chip(d); break;
        case 29:
            Speaker(d, 0);
            // Case 29 is the speaker with a cross in place of the sound waves.
            d([](Vec2 p) { return SdUnion(SdSegment(p, {10, 5.5f}, {14.5f, 10.5f}, 0.8f), SdSegment(p, {14.5f, 5.5f}, {10, 10.5f}, 0.8f)); },
              Solid(kWhite));
            break;
        case 30: Bubble(d); break;
        case 31: Block(d); break;
        case 32: Hook(d); break;
        case 33: Dangleton(d); break;
        case 34: Trophy(d); break;
        case 35: Crown(d); break;
        case 36: Flag(d); break;
        case 37: Coin(d); break;
        case 38: Gem(d); break;
        case 39: Shield(d); break;
        case 40: Lock(d); break;
        case 41: KeyIcon(d); break;
        case 42: House(d); break;
        case 43: Camera(d); break;
        case 44: Disk(d); break;
        case 45: Globe(d); break;
        case 46: Person(d); break;
        case 47: Question(d); break;
        case 48: Info(d); break;
        case 49: Play(d); break;
        case 50: Pause(d); break;
        case 51: Stop(d); break;
        case 52: Arrow(d, 0); break;
        case 53: Arrow(d, kPi / 2); break;
        case 54: Arrow(d, kPi); break;
        case 55: Arrow(d, -kPi / 2); break;
        case 56: Plus(d, true); break;
        case 57: Plus(d, false); break;
        case 58: Hourglass(d); break;
        case 59: Sparkle(d); break;
        case 60: Dot(d, 3.4f); break;
        // Case 61 is a plain white ring of radius 6.
        case 61: d([](Vec2 p) { return SdRing(p, {8, 8}, 6.0f, 1.0f); }, Solid(kWhite)); break;
        case 62: Magnifier(d); break;
        case 63: Pointer(d); break;
        default: break;
    }
}

// -------------------------------------------------------------- lettering

// A line of text turned into a distance field, placed on an output canvas.
struct Lettering {
    // Distances are sampled in output pixels, with points taken relative to at.
    DistanceGrid grid;
    float width = 0, height = 0, baseline = 0;  // in output pixels
    Vec2 at;                                      // top-left on the canvas
    // ok is false when text rendering failed; every caller skips drawing in that case.
    bool ok = false;
    float Dist(Vec2 p) const { return grid.Sample(p - at); }
};

Lettering Letter(const std::string& font, const std::string& text, float pixelSize, float spacing, float pad) {
    const int ss = 4;  // rasterise at four times the size for a precise outline
    TextMask m = RenderText(font, text, static_cast<int>(pixelSize * ss), static_cast<int>(spacing * ss),
                            static_cast<int>(pad * ss));
    Lettering l;
    if (!m.ok) return l;
    // The grid is built from the 4x coverage mask, and every size is divided by ss back to output
    // pixels. A 64-pixel request is rendered at 256 pixels and reported as width m.w / 4.
    l.grid = MakeDistanceGrid(m.cover, m.w, m.h, ss);
    l.width = static_cast<float>(m.w) / ss;
    l.height = static_cast<float>(m.h) / ss;
    l.baseline = static_cast<float>(m.baseline) / ss;
    l.ok = true;
    return l;
}

// Letters text at up to pixelSize, smaller if needed to stay within maxWidth.
Lettering FitLetter(const std::string& font, const std::string& text, float pixelSize, float spacing, float pad,
                    float maxWidth) {
    Lettering l = Letter(font, text, pixelSize, spacing, pad);
    if (l.ok && l.width > maxWidth) {
        // Only the text between the pads shrinks, since the pad stays fixed. Example: width 200,
        // maxWidth 182, pad 4 gives shrink 174 / 192, about 0.906, so a 64-pixel size becomes
        // about 57.4 with the extra 0.99 margin.
        float shrink = (maxWidth - 2 * pad) / (l.width - 2 * pad);
        // The second render keeps the same pad and scales the spacing by shrink.
        l = Letter(font, text, pixelSize * shrink * 0.99f, spacing * shrink, pad);
    }
    return l;
}

}  // namespace

Canvas MakeIcons() {
    // 64 cells of 16 x 16 in one row; frame f is drawn at x = f * 16 at scale 1.
    Canvas c(64 * 16, 16);
    for (int f = 0; f < 64; f++) DrawIcon(Pen{&c, f * 16, 0, 16, 16, {0, 0}, 1.0f}, f);
    return c;
}

Canvas MakeBadges() {
    // Sixteen badges of 64 x 64 in one row; badge i starts at x = i * 64.
    Canvas c(16 * 64, 64);
    struct Scheme {
        unsigned rim, face;
        int symbol;  // icon drawing used as the emblem
    };
    const unsigned gold = 0xF2C14E, silver = 0xC9D1DC, bronze = 0xD08A4E, rose = 0xE59BB0;
    // Each scheme pairs a rim colour and a face colour with a DrawIcon frame. For example, symbol
    // 30 is the bubble and symbol 1 is the star.
    const Scheme schemes[16] = {
        {gold, 0xE23B3B, 1},    {silver, 0x2F80ED, 30}, {bronze, 0x27AE60, 32}, {gold, 0x9B51E0, 17},
        {rose, 0xEB5757, 2},    {gold, 0x2D9CDB, 35},   {silver, 0xF2994A, 16}, {bronze, 0x6FCF97, 38},
        {gold, 0xBB6BD9, 33},   {silver, 0xE0457B, 34}, {bronze, 0x56CCF2, 36}, {rose, 0x219653, 39},
        {gold, 0x4F4FD9, 59},   {silver, 0xF2C94C, 6},  {bronze, 0x9B51E0, 4},  {gold, 0x1ABC9C, 31},
    };
    for (int i = 0; i < 16; i++) {
        const Scheme& s = schemes[i];
        int x = i * 64;
        Rgba rim = Hex(s.rim), face = Hex(s.face);
        // Lighter and darker versions of the rim and face give the bevel and face gradients below.
        Rgba rimLight = Mix(rim, kWhite, 0.55f), rimDark = Mix(rim, Hex(0x30200A), 0.45f);
        Rgba faceLight = Mix(face, kWhite, 0.3f), faceDark = Mix(face, Hex(0x10101A), 0.35f);
        Vec2 c0{32, 32};
        // Soft shadow, rim, inner bevel, face.
        c.Fill(x, 0, 64, 64, [=](Vec2 p) { return SdCircle(p, {32, 33.5f}, 30.0f); }, Solid(Hex(0x000000, 0.35f)), 1.0f, 3.0f);
        // The rim gradient runs light to dark from top left to bottom right. The next circle, 4.5
        // pixels smaller, reverses it, which reads as a bevel.
        c.Fill(x, 0, 64, 64, [=](Vec2 p) { return SdCircle(p, c0, 30.0f); }, Linear({12, 6}, rimLight, {52, 58}, rimDark));
        c.Fill(x, 0, 64, 64, [=](Vec2 p) { return SdCircle(p, c0, 25.5f); }, Linear({12, 6}, rimDark, {52, 58}, rimLight));
        // The face fill is radial, centred above and left of the badge's middle.
        c.Fill(x, 0, 64, 64, [=](Vec2 p) { return SdCircle(p, c0, 24.0f); }, Radial({26, 22}, 34.0f, faceLight, faceDark));
        // A ring of little studs on the rim.
        for (int k = 0; k < 20; k++) {
            // Twenty studs 18 degrees apart on radius 27.8, between the face edge (24) and the rim
            // edge (30).
            float a = k * 2 * kPi / 20;
            Vec2 stud{32 + std::cos(a) * 27.8f, 32 + std::sin(a) * 27.8f};
            c.Fill(x, 0, 64, 64, [=](Vec2 p) { return SdCircle(p, stud, 0.9f); }, Solid(WithAlpha(rimLight, 0.9f)));
        }
        // Emblem with a drop shadow, then a gloss over the upper half.
        Canvas emblem(64, 64);
        // The icon is drawn 2.3 times larger, so its 16 units become 36.8 pixels. The offset 32 -
        // 18.4 = 13.6 puts the design centre (8, 8) on the badge centre.
        DrawIcon(Pen{&emblem, 0, 0, 64, 64, {32 - 8 * 2.3f, 32 - 8 * 2.3f}, 2.3f}, s.symbol);
        // The shadow goes down first, offset by (1, 2) with blur 2, so the emblem is blitted over
        // it.
        c.Shadow(emblem, x + 1, 2, 2, Hex(0x000000, 0.55f));
        c.Blit(emblem, x, 0);
        // The gloss is the part inside radius 23 and outside a large circle centred at (32, 62),
        // since negating a distance swaps inside and outside. That leaves a cap over the top,
        // fading from white at y 9 to almost nothing at y 30.
        c.Fill(x, 0, 64, 64,
               [=](Vec2 p) { return SdIntersect(SdCircle(p, c0, 23.0f), SdCircle(p, {32, 62}, 44.0f) * -1.0f); },
               Linear({0, 9}, WithAlpha(kWhite, 0.38f), {0, 30}, WithAlpha(kWhite, 0.04f)));
    }
    return c;
}

Canvas MakeOrb() {
    // Radius 96 in a 200-pixel canvas leaves a 4-pixel margin for the soft edges.
    const int size = 200;
    const Vec2 c0{100, 100};
    const float r = 96;
    Canvas c(size, size);
    // Body: clear in the middle, denser towards the rim, a little darker low right.
    c.Fill([=](Vec2 p) { return SdCircle(p, c0, r); }, [=](Vec2 p) {
        // t is 0 at the centre and 1 at the rim. Opacity 0.32 + 0.6 t^3 gives 0.32 at the centre,
        // 0.395 halfway out, and 0.92 at the rim.
        float t = Clamp01(Length(p - c0) / r);
        float a = 0.32f + 0.6f * std::pow(t, 3.0f);
        // low is the point's offset projected onto the down-right diagonal, clamped to [0, 1], so
        // only the lower-right half is mixed towards grey, by up to 60 percent.
        float low = Clamp01(Dot(p - c0, {0.7f, 0.7f}) / r);
        Rgba col = Mix(Hex(0xFAFBFD), Hex(0xC9D0DA), 0.6f * low);
        return WithAlpha(col, a);
    });
    // Bright rim line and a soft inner glow under it.
    c.Fill([=](Vec2 p) { return SdRing(p, c0, r - 2.5f, 2.0f); }, Solid(Hex(0xFFFFFF, 0.85f)), 1.0f, 1.2f);
    // A wide, very soft ring just inside the rim gives the inner glow.
    c.Fill([=](Vec2 p) { return SdRing(p, c0, r - 9.0f, 4.0f); }, Solid(Hex(0xFFFFFF, 0.18f)), 1.0f, 6.0f);
    // Big window highlight up left, a small hot spot inside it, and a crescent low right.
    c.Fill([=](Vec2 p) {
        // Rotating the query point by -0.7 tilts the ellipse the other way on screen,
        // counter-clockwise about its own centre.
        Vec2 q = Rot(p, {62, 56}, -0.7f);
        return SdEllipse(q, {62, 56}, {34, 21});
    }, Linear({40, 36}, Hex(0xFFFFFF, 0.95f), {80, 80}, Hex(0xFFFFFF, 0.15f)), 1.0f, 6.0f);
    // The hot spot sits inside the big highlight, near its upper-left end.
    c.Fill([=](Vec2 p) { return SdCircle(p, {52, 48}, 7.5f); }, Solid(Hex(0xFFFFFF, 1.0f)), 1.0f, 2.5f);
    // An arc from 0.15 to 1.35 rad lies low right on a y-down screen, forming the crescent.
    c.Fill([=](Vec2 p) { return SdArc(p, c0, r - 14, 3.5f, 0.15f, 1.35f); }, Solid(Hex(0xFFFFFF, 0.55f)), 1.0f, 4.0f);
    return c;
}

namespace {

// Draws lettering with a drop shadow, a dark outline, a gradient body and a
// glossy band on its upper half.
void PaintLettering(Canvas& c, const Lettering& l, float outline, float fatten, Rgba top, Rgba bottom,
                    Rgba edge, float shadowOffset) {
    // Everything is drawn on a same-size layer first, so the shadow is cast by the outline, body
    // and gloss together.
    Canvas layer(c.Width(), c.Height());
    float y0 = l.at.y, y1 = l.at.y + l.height;
    // The outline is the text grown by fatten + outline. The body is then drawn grown by fatten
    // alone, leaving a border outline pixels wide.
    layer.Fill([&](Vec2 p) { return l.Dist(p) - fatten - outline; }, Solid(edge));
    // The body gradient runs from a quarter of the way down to 0.2 of the height above the bottom.
    layer.Fill([&](Vec2 p) { return l.Dist(p) - fatten; }, Linear({0, y0 + l.height * 0.25f}, top, {0, y1 - l.height * 0.2f}, bottom));
    // Gloss: the upper part of each letter, inset from its edge.
    layer.Fill([&](Vec2 p) { return SdIntersect(l.Dist(p) - fatten + outline * 0.45f, p.y - (y0 + l.height * 0.47f)); },
               Solid(Hex(0xFFFFFF, 0.28f)));
    // The shadow is offset by shadowOffset across and 1.3 times that down, truncated to whole
    // pixels: 2 gives (2, 2) and 5 gives (5, 6).
    c.Shadow(layer, static_cast<int>(shadowOffset), static_cast<int>(shadowOffset * 1.3f), 3, Hex(0x000000, 0.45f));
    c.Blit(layer, 0, 0);
}

}  // namespace

Canvas MakeCollectionLogo(const std::string& commonDir, bool fifty) {
    Canvas c(256, 128);
    // A cotton spool: two flanges and a wound thread.
    const Rgba wood = Hex(0xF4C98A), woodDark = Hex(0xB07A3C), thread = Hex(0xFF5E7E), threadDark = Hex(0xB8234A);
    // The spool is drawn through a lambda onto a separate layer, so it can cast its own shadow.
    auto spool = [&](Canvas& k) {
        k.Fill([](Vec2 p) { return SdBox(p, {36, 64}, {17, 26}, 3); }, Linear({19, 0}, thread, {53, 0}, threadDark));
        for (int i = 0; i < 9; i++) {
            float y = 42 + i * 5.5f;
            k.Fill([=](Vec2 p) { return SdIntersect(std::fabs(p.y - y - 0.1f * (p.x - 36)) - 0.7f, SdBox(p, {36, 64}, {17, 26})); },
                   Solid(Hex(0xFFFFFF, 0.25f)));
        }
        // The two flanges are drawn after the body, covering its top and bottom ends.
        k.Fill([](Vec2 p) { return SdUnion(SdBox(p, {36, 34}, {25, 5}, 2.5f), SdBox(p, {36, 94}, {25, 5}, 2.5f)); },
               Linear({0, 28}, wood, {0, 100}, woodDark));
        k.Fill([](Vec2 p) { return SdSegment(p, {53, 80}, {66, 104}, 1.6f); }, Solid(thread));
    };
    Canvas art(256, 128);
    spool(art);
    c.Shadow(art, 2, 3, 3, Hex(0x000000, 0.4f));
    c.Blit(art, 0, 0);

    // The fonts come from commonDir. If one cannot be rendered, the lettering's ok is false and
    // that text is skipped, leaving the rest of the logo.
    std::string display = commonDir + "/Blue Highway.ttf", body = commonDir + "/SVBasicManual.ttf";
    Lettering word = FitLetter(display, "SPOOLRACK", 64, 1, 4, 182);
    if (word.ok) {
        // Placing at.y at 64 minus the baseline puts the baseline on y 64; the word starts at x
        // 70, to the right of the spool.
        word.at = {70, 64 - word.baseline};
        PaintLettering(c, word, 2.5f, 0.0f, Hex(0xFFE27A), Hex(0xFF8A3D), Hex(0x2A1840), 2);
    }
    // In the fifty variant the subtitle is limited to 140 pixels instead of 178.
    Lettering sub = FitLetter(body, fifty ? "50 GAMES OF FUN" : "ARCADE COLLECTION", 12, 1.5f, 2, fifty ? 140 : 178);
    if (sub.ok) {
        sub.at = {72, 88 - sub.baseline};
        // A dark outline 1.4 pixels wide is drawn first, then the white text at its true edge.
        c.Fill([&](Vec2 p) { return sub.Dist(p) - 1.4f; }, Solid(Hex(0x2A1840)));
        c.Fill([&](Vec2 p) { return sub.Dist(p); }, Solid(Hex(0xFFFFFF)));
    }
    if (fifty) {
        // Anniversary roundel in the lower right.
        c.Fill([](Vec2 p) { return SdCircle(p, {226, 100}, 23); }, Solid(Hex(0x2A1840)));
        c.Fill([](Vec2 p) { return SdCircle(p, {226, 100}, 20.5f); }, Linear({210, 82}, Hex(0xFF8AA5), {242, 118}, Hex(0xD8244F)));
        Lettering n = Letter(display, "50", 28, 0, 2);
        if (n.ok) {
            // The number is centred on the roundel, one pixel lower than exact centre.
            n.at = {226 - n.width / 2, 100 - n.height / 2 + 1};
            c.Fill([&](Vec2 p) { return n.Dist(p); }, Solid(Hex(0xFFFFFF)));
        }
    }
    return c;
}

Canvas MakeSiteLogo(const std::string& commonDir) {
    Canvas c(256, 128);
    // A hexagon cut in half: one half solid, the other an outline.
    std::vector<Vec2> hex;
    // Six vertices at 30 + 60k degrees, radius 30, around (40, 64). On a y-down screen this puts
    // vertices straight up and down, so the hexagon has pointed top and bottom.
    for (int k = 0; k < 6; k++) {
        float a = kPi / 6 + k * kPi / 3;
        hex.push_back({40 + std::cos(a) * 30, 64 + std::sin(a) * 30});
    }
    Canvas mark(256, 128);
    // The solid half is the hexagon clipped to x < 38.5.
    mark.Fill([&](Vec2 p) { return SdIntersect(SdPolygon(p, hex), p.x - 38.5f); }, Linear({10, 34}, Hex(0x3FE0C5), {40, 94}, Hex(0x1279A8)));
    // |d + 2.2| - 2.2 is negative only where d lies between -4.4 and 0, which is a 4.4-pixel band
    // inside the hexagon's edge. Clipped to x > 41.5, it leaves a 3-pixel gap between the two
    // halves.
    mark.Fill([&](Vec2 p) { return SdIntersect(std::fabs(SdPolygon(p, hex) + 2.2f) - 2.2f, 41.5f - p.x); },
              Linear({40, 34}, Hex(0x3FE0C5), {70, 94}, Hex(0x1279A8)));
    c.Shadow(mark, 2, 3, 3, Hex(0x000000, 0.35f));
    c.Blit(mark, 0, 0);
    Lettering word = FitLetter(commonDir + "/SVBasicManual.ttf", "HALVEX", 44, 4, 4, 168);
    if (word.ok) {
        // The baseline goes 14 pixels below the vertical centre; the subtitle goes below it at 98.
        word.at = {80, 64 - word.baseline + 14};
        PaintLettering(c, word, 2.0f, 0.3f, Hex(0xFFFFFF), Hex(0xC8ECF2), Hex(0x0E2A3C), 2);
    }
    Lettering sub = FitLetter(commonDir + "/SVBasicManual.ttf", "FREE ARCADE GAMES", 11, 2.5f, 2, 168);
    if (sub.ok) {
        sub.at = {82, 98 - sub.baseline};
        // The subtitle gets a 1.2-pixel dark outline before its fill.
        c.Fill([&](Vec2 p) { return sub.Dist(p) - 1.2f; }, Solid(Hex(0x0E2A3C)));
        c.Fill([&](Vec2 p) { return sub.Dist(p); }, Solid(Hex(0x3FE0C5)));
    }
    return c;
}

void DrawHero(Canvas& c, Vec2 centre, float half) {
    // A black square with a red square three quarters its size on top. The black border is an
    // eighth of the full width on each side; with half 40 the border is 10 pixels of 80.
    c.Fill([=](Vec2 p) { return SdBox(p, centre, {half, half}); }, Solid(Hex(0x000000)));
    c.Fill([=](Vec2 p) { return SdBox(p, centre, {half * 0.75f, half * 0.75f}); }, Solid(Hex(0xFF0000)));
}

Canvas MakeProgramIcon(int size) {
    // k scales the 256-pixel design to the requested size. At size 32, k is 0.125 and the tile's
    // corner radius becomes 4.5.
    const float k = size / 256.0f;  // drawn on a 256-pixel design
    Canvas c(size, size);
    // A rounded tile in the front end's blue, lighter at the top.
    c.Fill([=](Vec2 p) { return SdBox(p, {128 * k, 128 * k}, {120 * k, 120 * k}, 36 * k); },
           Linear({0, 8 * k}, Hex(0x4A5BFF), {0, 248 * k}, Hex(0x1B0F8C)));
    // An anchor block at the top, the rope from it, the hero at its end.
    Canvas art(size, size);
    const Vec2 anchor{92 * k, 56 * k}, hero{154 * k, 170 * k};
    const float half = 40 * k;
    art.Fill([=](Vec2 p) { return SdBox(p, anchor, {20 * k, 20 * k}, 3 * k); },
             Linear({0, 36 * k}, Hex(0xE2E6EE), {0, 76 * k}, Hex(0x9AA0AE)));
    // The rope is at least 1 pixel wide at any size and ends on the top edge of the hero square.
    art.Fill([=](Vec2 p) { return SdSegment(p, anchor, {hero.x, hero.y - half}, std::max(1.0f, 4 * k)); },
             Solid(Hex(0x000000)));
    DrawHero(art, hero, half);
    // Shadow offsets and blur are rounded to whole pixels with a minimum of 1. At size 16, k is
    // 0.0625, so the offset of 4 becomes 0.25 and then 1.
    auto px = [k](float v) { return std::max(1, int(std::lround(v * k))); };
    c.Shadow(art, px(4), px(5), px(3), Hex(0x000000, 0.45f));
    c.Blit(art, 0, 0);
    return c;
}

Canvas MakeTitleLogo(const std::string& commonDir) {
    const int w = 700, h = 220;
    Canvas c(w, h);
    Lettering word = FitLetter(commonDir + "/Acknowledge TT BRK.ttf", "Mr Dangleton", 130, 2, 16, 672);
    // Without the font the canvas is returned blank.
    if (!word.ok) return c;
    // Centred across the 700-pixel width, with the baseline on y 102.
    word.at = {(w - word.width) / 2, 102 - word.baseline};
    // The only descender in the name is the "g": find the bottom of its tail.
    Vec2 from{w / 2.0f, 150};
    bool found = false;
    // Scans rows from the bottom up and each row left to right. The first inside pixel found is
    // the lowest point of the lettering, and the rope starts 6.5 pixels right of and 3 above it.
    // If nothing is found, from stays at (350, 150).
    for (int y = h - 1; y > 0 && !found; y--)
        for (int x = 0; x < w && !found; x++)
            if (word.Dist({x + 0.5f, y + 0.5f}) < 0) {
                from = {x + 6.5f, y - 3.0f};
                found = true;
            }
    // The rope ends 105 pixels to the right of its start, at y 156 (220 - 64).
    Vec2 to{from.x + 105, h - 64.0f};
    Canvas rope(w, h);
    // A quadratic Bezier curve from from to to. Its control point is 20 pixels right of the start
    // and 10 below the end, so the rope sags before reaching the hero.
    auto ropeCurve = [=](float t) {
        Vec2 ctrl{from.x + 20, to.y + 10};
        float u = 1 - t;
        return Vec2{u * u * from.x + 2 * u * t * ctrl.x + t * t * to.x, u * u * from.y + 2 * u * t * ctrl.y + t * t * to.y};
    };
    std::vector<Vec2> pts;
    // 41 samples give 40 straight segments, and the rope's distance is the minimum over all of
    // them.
    for (int i = 0; i <= 40; i++) pts.push_back(ropeCurve(i / 40.0f));
    auto ropeDist = [=](Vec2 p) {
        float d = 1e9f;
        for (size_t i = 1; i < pts.size(); i++) d = std::min(d, SdSegment(p, pts[i - 1], pts[i], 0));
        return d;
    };
    // The black rope the game fires, ending in the hero it carries.
    rope.Fill([=](Vec2 p) { return ropeDist(p) - 2.6f; }, Solid(Hex(0x000000)));
    // Mr Dangleton as the game draws him: a red square with a black edge
    // (an eighth of his width on each side).
    const float half = 26.0f;
    // The hero's top edge sits at the rope's end.
    Vec2 hero{to.x, to.y + half};
    DrawHero(rope, hero, half);
    c.Shadow(rope, 4, 5, 3, Hex(0x000000, 0.4f));
    c.Blit(rope, 0, 0);

    // The lettering is painted last, so it covers where the rope leaves the letter.
    PaintLettering(c, word, 6.0f, 4.0f, Hex(0xFFE066), Hex(0xFF7A2E), Hex(0x2A1533), 5);
    return c;
}
