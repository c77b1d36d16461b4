// draw.h — the framework's drawing vocabulary over the platform renderer.
//
// Colours are three channels 0..255 with an opacity 0..1, text is placed by
// an anchor and two alignment codes, fonts are chosen by family and size,
// and sprites are counted against per-frame budgets (DrawCount/DrawLimit).
// Also owns the pointer state that PresentFrame samples once per frame.
#pragma once

#include <cstdint>
#include <string>

// Sprite budgets and the pointer of this frame.
struct DrawingState {
    int DrawCount[20] = {};                  // draws this frame: 1 sprites, 2 glow, 3 particles
    int DrawLimit[20] = {0, 50000, 50000};   // most draws per frame allowed in each slot
    int PointerX = 0, PointerY = 0;          // pointer this frame (virtual coordinates)
    int PrevPointerX = 0, PrevPointerY = 0;  // pointer the frame before
    int ClickLeft = 0, ClickRight = 0;       // buttons hit since last sampled
    int FrameParity = 0;                     // toggled by every PresentFrame
};
extern DrawingState Drawing;

// Selects FontTable entry (family-1)*10 + size (family 1..3, size 0..8).
void UseFont(int family, int size);
// Selects a font handle directly (e.g. an ExtraFonts entry).
void UseFontHandle(int font);
// Prints text anchored at (x, y): halign/valign 0 left/top, 1 centre, 2 right/bottom.
void PrintAt(int x, int y, const std::string& text, int halign = 0, int valign = 0);
// Sets the colour (clamped, truncated); with a, also the opacity (clamped).
void SetInk(double r, double g, double b);
void SetInk(double r, double g, double b, double a);
// Blend kinds: 0 solid, 1 alpha, 2 shade, 3 light; others change nothing.
void DrawBlend(int kind);
// Sets the renderer's scale (one argument: both directions).
void DrawScale(double sx);
void DrawScale(double sx, double sy);
// Sets the renderer's rotation in degrees.
void DrawRotation(double degrees);
// Rotation 0, scale 1, white, opacity 1, alpha blend (font kept).
void ResetDrawState();
// Starts a frame: clear == 1 clears the screen; zeroes DrawCount 1..10.
void BeginFrame(int clear);
// Draws a mid-handled image with its top-left corner at (x, y), budgeted.
void DrawSprite(int image, int x, int y, int frame, int slot);
// A sprite plus an enlarged additive glow copy, both budgeted.
void DrawGlowSprite(int image, int x, int y, int frame, int glowImage, double glowScale, double glowAlpha);
// Pointer strictly inside the rectangle.
bool MouseOver(int x, int y, int w, int h);
// True when this frame will be presented (ESS off, or FrameParity 0).
bool ShownFrame();
