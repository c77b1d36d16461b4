// draw.cpp — the drawing vocabulary, sprite budgets and pointer state.
//
// Thin rules over the platform renderer's draw state: clamped colours, blend
// kinds, anchored text, corner-placed sprites counted against the per-frame
// budgets, and the shown-frame rule of the slow-system mode.
#include "present/draw.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/assets.h"
#include "core/clamp.h"
#include "core/settings.h"
#include "platform/platform.h"

DrawingState Drawing;

void UseFont(int family, int size) {
    if (family < 1 || family > 3) family = 1;
    if (size < 0 || size > 8) size = 0;
    plat::SetFont(Assets.FontTable[(family - 1) * 10 + size]);
}

void UseFontHandle(int font) { plat::SetFont(font); }

// Offset of an anchor for a size: 0 none, 1 half (truncated), 2 whole.
static int AlignOffset(int size, int align) {
    if (align == 1) return size / 2;
    if (align == 2) return size;
    return 0;
}

void PrintAt(int x, int y, const std::string& text, int halign, int valign) {
    const int dx = halign == 0 ? 0 : AlignOffset(plat::TextWidth(text), halign);
    const int dy = valign == 0 ? 0 : AlignOffset(plat::TextHeight(text), valign);
    plat::DrawText(float(x - dx), float(y - dy), text);
}

void SetInk(double r, double g, double b) {
    plat::SetColour(int(ClampFloat(r, 0, 255)), int(ClampFloat(g, 0, 255)), int(ClampFloat(b, 0, 255)));
}

void SetInk(double r, double g, double b, double a) {
    SetInk(r, g, b);
    plat::SetAlpha(float(ClampFloat(a, 0, 1)));
}

void DrawBlend(int kind) {
    if (kind >= 0 && kind <= 3) plat::SetBlend(kind);
}

void DrawScale(double sx) { plat::SetScale(float(sx), float(sx)); }
void DrawScale(double sx, double sy) { plat::SetScale(float(sx), float(sy)); }
void DrawRotation(double degrees) { plat::SetRotation(float(degrees)); }

void ResetDrawState() {
    plat::SetRotation(0);
    plat::SetScale(1, 1);
    plat::SetColour(255, 255, 255);
    plat::SetAlpha(1);
    plat::SetBlend(plat::BlendAlpha);
}

void BeginFrame(int clear) {
    if (clear == 1) plat::Cls();
    for (int i = 1; i <= 10; ++i) Drawing.DrawCount[i] = 0;
}

bool ShownFrame() { return Config.Settings[ESS] != 1 || Drawing.FrameParity == 0; }

// Takes one draw from a slot's budget; false when the slot is spent.
static bool Spend(int slot) {
    if (slot < 0 || slot >= 20 || Drawing.DrawCount[slot] >= Drawing.DrawLimit[slot]) return false;
    ++Drawing.DrawCount[slot];
    return true;
}

void DrawSprite(int image, int x, int y, int frame, int slot) {
    if (!ShownFrame()) return;
    float sx, sy;
    plat::GetScale(sx, sy);
    if (!Spend(slot)) return;
    plat::DrawImage(image, float(x) + float(plat::ImageWidth(image)) * sx / 2,
                    float(y) + float(plat::ImageHeight(image)) * sy / 2, frame);
}

void DrawGlowSprite(int image, int x, int y, int frame, int glowImage, double glowScale, double glowAlpha) {
    if (!ShownFrame()) return;
    float sx, sy;
    plat::GetScale(sx, sy);
    const float alpha = plat::GetAlpha();
    const int blend = plat::GetBlend();
    const float cx = float(x) + float(plat::ImageWidth(image)) * sx / 2;
    const float cy = float(y) + float(plat::ImageHeight(image)) * sy / 2;
    if (Spend(1)) plat::DrawImage(image, cx, cy, frame);
    plat::SetScale(float(sx * glowScale), float(sy * glowScale));
    plat::SetAlpha(float(alpha * glowAlpha));
    plat::SetBlend(plat::BlendLight);
    // An invisible glow still counts against the budget but is not submitted.
    if (Spend(2) && alpha * glowAlpha > 0) plat::DrawImage(glowImage ? glowImage : image, cx, cy, frame);
    plat::SetScale(sx, sy);
    plat::SetAlpha(alpha);
    plat::SetBlend(blend);
}

bool MouseOver(int x, int y, int w, int h) {
    return Drawing.PointerX > x && Drawing.PointerY > y && Drawing.PointerX < x + w && Drawing.PointerY < y + h;
}

