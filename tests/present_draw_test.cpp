// The drawing vocabulary: alignment, ink and clamps, fonts, blend kinds,
// pointer tests, sprite budgets, the shown-frame rule, rotated shapes and
// the rendered-text cache, checked on the software renderer's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/assets.h"
#include "core/clamp.h"
#include "core/display.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "tests/harness.h"

namespace {

// An 800x600 window on the software renderer with the 1280x960 virtual screen.
struct DrawTest : WindowTest {
    // A white, fully opaque square image of the given size.
    int WhiteSquare(int size) {
        // The size_t product avoids int overflow for large sizes. 0xFFFFFFFF is opaque white in
        // ARGB.
        const std::vector<uint32_t> px(size_t(size) * size_t(size), 0xFFFFFFFFu);
        const std::string path = dir.root + "white.png";
        // Returns 0 when saving fails, the same failure value the callers' ASSERT_NE checks for.
        if (!plat::SavePng(path, px, size, size, 1)) return 0;
        return plat::LoadImage(path, 0, 0, 1, 0);
    }
};

// Copies the whole frame once when constructed, so later drawing does not change what a test is
// inspecting.
struct Pixels {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    Pixels() { plat::ReadPixels(argb, w, h); }
    // Row-major indexing, e.g. (3, 2) in an 800-wide frame is element 1603. Coordinates are not
    // range-checked.
    uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(w) + size_t(x)]; }
    int Red(int x, int y) const { return int(At(x, y) >> 16 & 255); }
    int Green(int x, int y) const { return int(At(x, y) >> 8 & 255); }
    int Blue(int x, int y) const { return int(At(x, y) & 255); }
    // The alpha byte is ignored, so any pixel that is not pure black counts as drawn.
    bool Lit(int x, int y) const { return (At(x, y) & 0xFFFFFFu) != 0; }
    // Bounding box of lit pixels: left, top, right, bottom (right/bottom inclusive); left -1 when none.
    std::array<int, 4> Box() const {
        std::array<int, 4> b{-1, -1, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Lit(x, y)) {
                    // The b[0] < 0 test is needed because the -1 start would otherwise always stay
                    // the minimum; right and bottom can use max directly since any real x or y
                    // exceeds -1.
                    if (b[0] < 0 || x < b[0]) b[0] = x;
                    if (b[1] < 0 || y < b[1]) b[1] = y;
                    b[2] = std::max(b[2], x);
                    b[3] = std::max(b[3], y);
                }
        return b;
    }
    // The range is half-open: x0 and y0 are included, x1 and y1 are not.
    bool AnyLit(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Lit(x, y)) return true;
        return false;
    }
};

}  // namespace

// Virtual and real pixels coincide here, so offsets show exactly in the pixels.
TEST_F(DrawTest, PrintAtAlignmentOffsetsTruncateHalves) {
    // With the virtual screen equal to the 800x600 window, a one-unit offset moves exactly one
    // pixel.
    plat::SetVirtualResolution(800, 600);
    UseFontHandle(0);
    std::string text;
    // Keeps the last candidate of odd width, so halving it must truncate: a width of 37 makes
    // centring shift the text by 18, not 18.5.
    for (const char* candidate : {"Hi", "Hiya", "Mr", "Dangleton", "Wx", "abc", "abcd"})
        if (plat::TextWidth(candidate) % 2 == 1) text = candidate;
    ASSERT_FALSE(text.empty()) << "needs a text of odd width";
    const int w = plat::TextWidth(text), h = plat::TextHeight(text);

    // BeginFrame clears the frame, so each box holds only this one text.
    auto boxFor = [&](int ha, int va) {
        BeginFrame(1);
        PrintAt(400, 300, text, ha, va);
        return Pixels().Box();
    };
    const auto plain = boxFor(0, 0);
    ASSERT_GE(plain[0], 0) << "text drew nothing";
    struct Case { int ha, va, dx, dy; };
    const Case cases[] = {
        {1, 0, w / 2, 0}, {2, 0, w, 0}, {0, 1, 0, h / 2}, {0, 2, 0, h}, {1, 2, w / 2, h},
        {7, -3, 0, 0},  // unknown codes act as 0
    };
    for (const Case& c : cases) {
        const auto b = boxFor(c.ha, c.va);
        EXPECT_EQ(plain[0] - b[0], c.dx) << "halign " << c.ha << " width " << w;
        EXPECT_EQ(plain[1] - b[1], c.dy) << "valign " << c.va << " height " << h;
    }
}

TEST_F(DrawTest, SetInkClampsAndTruncates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double r, g, b; int wr, wg, wb; };
    const Case cases[] = {
        {300, -5, 12.7, 255, 0, 12}, {0.99, 254.9, 255, 0, 254, 255}, {nan, 1e9, -1e9, 0, 255, 0},
    };
    plat::SetAlpha(0.25f);
    for (const Case& c : cases) {
        SetInk(c.r, c.g, c.b);
        int r, g, b;
        plat::GetColour(r, g, b);
        EXPECT_EQ(r, c.wr);
        EXPECT_EQ(g, c.wg);
        EXPECT_EQ(b, c.wb);
        EXPECT_FLOAT_EQ(plat::GetAlpha(), 0.25f) << "three-argument ink keeps the opacity";
    }
    const double alphas[][2] = {{1.5, 1}, {-0.5, 0}, {0.4, 0.4}, {nan, 0}};
    for (const auto& a : alphas) {
        SetInk(0, 0, 0, a[0]);
        EXPECT_FLOAT_EQ(plat::GetAlpha(), float(a[1])) << a[0];
    }
}

TEST(Clamp, LoweredFirstThenRaised) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double v, lo, hi, want; };
    const Case cases[] = {{5, 10, 0, 10}, {-3, 0, 255, 0}, {300, 0, 255, 255}, {7, 0, 255, 7},
                          {nan, 2, 3, 2}, {nan, 5, 1, 5}, {0.5, 0, 1, 0.5}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClampFloat(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;
        if (!std::isnan(c.v)) {
            // Only non-NaN values are checked here, because converting NaN to int is undefined
            // behaviour.
            EXPECT_EQ(ClampInt(int(c.v), int(c.lo), int(c.hi)), int(c.want));
        }
    }
}

TEST_F(DrawTest, UseFontPicksTheTableEntryAndFallsBackToFamily1Size0) {
    // Filling entry i with 1000 + i lets the current font handle show which table entry was
    // chosen.
    for (int i = 0; i < 100; ++i) Assets.FontTable[i] = 1000 + i;
    struct Case { int family, size, entry; };
    // The entry is (family - 1) × 10 + size, e.g. family 3, size 8 gives 28. Each part falls back
    // on its own: family 4 with size 5 keeps the size (entry 5), and size -1 with family 2 keeps
    // the family (entry 10).
    const Case cases[] = {{1, 0, 0}, {2, 3, 13}, {3, 8, 28}, {0, 9, 0}, {4, 5, 5}, {2, -1, 10}};
    for (const Case& c : cases) {
        UseFont(c.family, c.size);
        EXPECT_EQ(plat::GetFont(), 1000 + c.entry) << c.family << "," << c.size;
    }
}

TEST_F(DrawTest, BlendKindsAndReset) {
    for (int kind : {0, 1, 2, 3}) {
        DrawBlend(kind);
        EXPECT_EQ(plat::GetBlend(), kind);
    }
    DrawBlend(4);
    DrawBlend(-1);
    EXPECT_EQ(plat::GetBlend(), 3) << "other kinds leave the mode unchanged";

    UseFontHandle(42);
    DrawScale(2.5);
    float sx, sy;
    plat::GetScale(sx, sy);
    EXPECT_FLOAT_EQ(sy, 2.5f) << "one scale argument sets both";
    DrawRotation(30);
    SetInk(1, 2, 3, 0.5);
    // The reset state is rotation 0, scale 1, white ink (3 × 255 = 765), full opacity and blend 1.
    ResetDrawState();
    plat::GetScale(sx, sy);
    int r, g, b;
    plat::GetColour(r, g, b);
    EXPECT_EQ(plat::GetRotation(), 0.f);
    EXPECT_EQ(sx, 1.f);
    EXPECT_EQ(sy, 1.f);
    EXPECT_EQ(r + g + b, 765);
    EXPECT_EQ(plat::GetAlpha(), 1.f);
    EXPECT_EQ(plat::GetBlend(), 1);
    EXPECT_EQ(plat::GetFont(), 42) << "the font is kept";
}

TEST(MouseOver, EdgesAreOutside) {
    struct Case { int px, py; bool inside; };
    const Case cases[] = {{10, 15, false}, {30, 15, false}, {11, 15, true}, {29, 15, true},
                          {15, 10, false}, {15, 30, false}, {15, 11, true}, {15, 29, true}};
    for (const Case& c : cases) {
        Drawing.PointerX = c.px;
        Drawing.PointerY = c.py;
        // Inside only strictly between the edges: for a box at 10 with size 20, 11..29 is inside
        // and both 10 and 30 are outside, on both axes.
        EXPECT_EQ(MouseOver(10, 10, 20, 20), c.inside) << c.px << "," << c.py;
    }
}

// A 16-unit image at scale 2 placed by its corner covers virtual x..x+32.
TEST_F(DrawTest, SpritePlacedByCornerAndBudgetedPerFrame) {
    const int img = WhiteSquare(16);
    ASSERT_NE(img, 0);
    // Allows two sprites in budget slot 1 per frame, so the third call is skipped and DrawCount[1]
    // stops at 2.
    Drawing.DrawLimit[1] = 2;
    DrawScale(2);
    for (int i = 0; i < 3; ++i) DrawSprite(img, 160 + 320 * i, 320, 0, 1);
    EXPECT_EQ(Drawing.DrawCount[1], 2);
    {
        Pixels p;
        // Corner (160, 320) to (192, 352) virtual = (100, 200) to (120, 220) real.
        EXPECT_TRUE(p.Lit(101, 201));
        EXPECT_TRUE(p.Lit(118, 218));
        EXPECT_FALSE(p.Lit(98, 210));
        EXPECT_FALSE(p.Lit(122, 210));
        // The second sprite's corner is at virtual 480, which is 300 real (480 × 5/8).
        EXPECT_TRUE(p.Lit(310, 210));
        EXPECT_FALSE(p.AnyLit(490, 190, 540, 240)) << "the third sprite is over budget";
    }
    // The count starts again at 0, but the limit of 2 remains: the third sprite (virtual y 800,
    // real 500) is dropped again.
    BeginFrame(1);
    EXPECT_EQ(Drawing.DrawCount[1], 0);
    DrawSprite(img, 960, 320, 0, 1);
    DrawSprite(img, 960, 640, 0, 1);
    DrawSprite(img, 960, 800, 0, 1);
    Pixels p;
    EXPECT_TRUE(p.Lit(610, 210));
    EXPECT_TRUE(p.Lit(610, 410));
    EXPECT_FALSE(p.AnyLit(590, 490, 640, 540));
}

// The main copy is counted in slot 1 and the glow in slot 2. Scale, opacity and blend are restored
// after the glow is drawn.
TEST_F(DrawTest, GlowSpriteCountsBothCopiesAndRestoresState) {
    const int img = WhiteSquare(16);
    ASSERT_NE(img, 0);
    DrawScale(2);
    SetInk(255, 255, 255, 0.8);
    DrawBlend(1);
    DrawGlowSprite(img, 320, 320, 0, 0, 2.0, 1.0);
    EXPECT_EQ(Drawing.DrawCount[1], 1);
    EXPECT_EQ(Drawing.DrawCount[2], 1);
    float sx, sy;
    plat::GetScale(sx, sy);
    EXPECT_EQ(sx, 2.f);
    EXPECT_FLOAT_EQ(plat::GetAlpha(), 0.8f);
    EXPECT_EQ(plat::GetBlend(), 1);
    {
        // Main copy (320..352 virtual = 200..220 real); the glow, twice as big,
        // is centred on the same point (304..368 virtual = 190..230 real).
        Pixels p;
        EXPECT_TRUE(p.Lit(192, 210));
        EXPECT_TRUE(p.Lit(228, 210));
        EXPECT_FALSE(p.Lit(186, 210));
        EXPECT_FALSE(p.Lit(234, 210));
    }
    BeginFrame(1);
    // A limit of 0 in slot 2 drops every glow, while the main copy is still budgeted in slot 1.
    Drawing.DrawLimit[2] = 0;
    DrawGlowSprite(img, 320, 320, 0, 0, 2.0, 1.0);
    Pixels p;
    EXPECT_TRUE(p.Lit(210, 210)) << "the main copy has its own budget";
    EXPECT_FALSE(p.Lit(192, 210)) << "no glow once slot 2 is spent";
}

// With the setting on, sprites are drawn only on frames of parity 0. There the three draw calls
// are the plain sprite plus the glow sprite's two copies, and both main copies are counted in slot
// 1; on parity 1 nothing is drawn or counted.
TEST_F(DrawTest, SlowSystemSkipsSpritesOnHiddenFramesOnly) {
    const int img = WhiteSquare(16);
    ASSERT_NE(img, 0);
    Config.Settings[ESS] = 1;
    for (int parity : {1, 0}) {
        BeginFrame(1);
        Drawing.FrameParity = parity;
        EXPECT_EQ(ShownFrame(), parity == 0);
        const uint64_t before = plat::DrawCalls();
        DrawSprite(img, 0, 0, 0, 1);
        DrawGlowSprite(img, 100, 0, 0, 0, 1.5, 1);
        EXPECT_EQ(plat::DrawCalls() - before, parity == 0 ? 3u : 0u) << "parity " << parity;
        EXPECT_EQ(Drawing.DrawCount[1], parity == 0 ? 2 : 0);
        const uint64_t shapes = plat::DrawCalls();
        PrintAt(400, 400, "text", 0, 0);
        plat::DrawRect(0, 600, 50, 50);
        plat::DrawLine(0, 700, 100, 700);
        plat::DrawOval(200, 600, 50, 50);
        EXPECT_EQ(plat::DrawCalls() - shapes, 4u) << "text and shapes are never skipped";
        Pixels p;
        // The rectangle at virtual (0, 600), size 50, covers real x 0..31 and y 375..406, so (15,
        // 390) lies inside it.
        EXPECT_TRUE(p.Lit(15, 390)) << "the rectangle is drawn on every frame";
    }
    // Turned off again so other tests shown here do not skip sprites on odd frames; with it off
    // every frame counts as shown whatever the parity.
    Config.Settings[ESS] = 0;
    Drawing.FrameParity = 1;
    EXPECT_TRUE(ShownFrame());
}

// Rectangles and ovals turn about their top-left corner; text about its anchor.
TEST_F(DrawTest, RotationTurnsShapesAboutTheirCorner) {
    DrawRotation(90);
    // A turn of 90 degrees about the corner (640, 320) sends the 320-unit width down and the
    // 32-unit height to the left.
    plat::DrawRect(640, 320, 320, 32);  // turned: covers x 608..640, y 320..640
    Pixels p;
    EXPECT_TRUE(p.Lit(390, 300));   // (624, 480) virtual
    EXPECT_FALSE(p.Lit(410, 300));  // (656, 480): where the unturned rectangle lay
    EXPECT_FALSE(p.Lit(500, 210));

    BeginFrame(1);
    DrawRotation(180);
    DrawScale(2);
    UseFontHandle(0);
    // A half turn about the anchor (640, 480) virtual, which is (400, 300) real, puts all the text
    // above and to the left of it. The slack of one pixel allows for edge rounding.
    PrintAt(640, 480, "Mr Dangleton", 0, 0);  // turned half a circle: up and to the left
    const auto box = Pixels().Box();
    ASSERT_GE(box[0], 0);
    EXPECT_LE(box[2], 401);
    EXPECT_LE(box[3], 301);
    // The left edge must reach at least as far as the doubled width at the 5/8 window scale, with
    // 20 pixels of slack.
    EXPECT_LT(box[0], 400 - plat::TextWidth("Mr Dangleton") * 2 * 5 / 8 + 20) << "scaled by 2";
}

TEST_F(DrawTest, FontZeroAndUnknownFontsFallBackToTheBuiltInFont) {
    for (int font : {0, 9999}) {
        BeginFrame(1);
        UseFontHandle(font);
        EXPECT_GT(plat::TextWidth("Score"), 0);
        EXPECT_GT(plat::TextHeight("Score"), 0);
        PrintAt(100, 100, "Score", 0, 0);
        EXPECT_GE(Pixels().Box()[0], 0) << "font " << font;
    }
}

TEST_F(DrawTest, TextCacheHoldsOneEntryPerStringAndStaysBounded) {
    UseFontHandle(0);
    const int before = plat::TextCacheSize();
    for (int i = 0; i < 5; ++i) PrintAt(10, 10, "repeated", 0, 0);
    // Five prints of the same string add one entry.
    EXPECT_EQ(plat::TextCacheSize(), before + 1);
    PrintAt(10, 10, "   ", 0, 0);
    EXPECT_EQ(plat::TextCacheSize(), before + 1) << "blank text takes no room";
    int most = 0;
    for (int i = 0; i < 5000; ++i) {
        PrintAt(10, 10, "line " + std::to_string(i), 0, 0);
        // The peak is sampled after every print, so a limit exceeded for a moment would still be
        // caught.
        most = std::max(most, plat::TextCacheSize());
    }
    EXPECT_LE(most, 2048);
    // More than 100 entries after 5000 distinct strings show the cache drops old entries a few at
    // a time, not by clearing everything.
    EXPECT_GT(plat::TextCacheSize(), 100);
    // 16 << 20 is 16 MiB.
    EXPECT_LE(plat::TextCacheBytesUsed(), 16 << 20);
    // Long and large strings too: each draws whole, and the cache stays bounded.
    UseFontHandle(plat::LoadFont(dir.files + "Common/SVBasicManual.ttf", 200));
    // A 200-size font with strings of 20 to 59 'W's makes large renderings; 64 << 20 is 64 MiB.
    for (int i = 0; i < 40; ++i) PrintAt(0, 0, std::string(size_t(20 + i), 'W'), 0, 0);
    EXPECT_LE(plat::TextCacheBytesUsed(), 64 << 20);
    UseFontHandle(0);
    BeginFrame(1);
    PrintAt(10, 10, "line 4999", 0, 0);
    EXPECT_GE(Pixels().Box()[0], 0) << "the newest string is still cached and still draws";
}

TEST_F(DrawTest, TextIsRenderedAtTheWindowScale) {
    // The same text is as tall in real pixels as the font's virtual height scaled to the window.
    UseFontHandle(plat::LoadFont(dir.files + "Common/SVBasicManual.ttf", 64));
    PrintAt(0, 0, "HHHH", 0, 0);
    const auto box = Pixels().Box();
    ASSERT_GE(box[0], 0);
    const int glyphHeight = box[3] - box[1] + 1;
    EXPECT_GT(glyphHeight, 10);
    // A 64-unit font at the 5/8 window scale is about 40 real pixels tall; the bound 64 × 5/8 + 2
    // = 42 fails if the text is drawn at its virtual size.
    EXPECT_LT(glyphHeight, 64 * 5 / 8 + 2) << "drawn at the window's scale, not the virtual size";
    EXPECT_NEAR(box[2] + 1, plat::TextWidth("HHHH") * 5 / 8, 4) << "real width follows the measured width";
}

// Turned shapes are filled in pieces on the software renderer: a translucent
// one must still blend every pixel exactly once.
TEST_F(DrawTest, TranslucentTurnedShapesBlendEachPixelOnce) {
    // Half-opaque white over the black frame gives blue near 128; a pixel blended twice would come
    // out near 191 and break the uniform regions checked below.
    SetInk(255, 255, 255, 0.5);
    DrawRotation(-45);
    plat::DrawRect(200, 500, 900, 300);
    DrawRotation(10);
    plat::DrawOval(700, 500, 400, 300);
    Pixels p;
    struct Probe { int x0, y0, x1, y1; };
    const Probe inside[] = {{200, 250, 260, 300}, {470, 360, 520, 410}};  // rectangle, oval
    for (const Probe& r : inside) {
        // The first pixel of each probe sets the colour that every pixel in that probe must match
        // exactly.
        const uint32_t first = p.At(r.x0, r.y0) & 0xFFFFFFu;
        EXPECT_NEAR(int(first & 255), 128, 2);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) ASSERT_EQ(p.At(x, y) & 0xFFFFFFu, first) << x << "," << y;
    }
}

// Anti-aliased edges mix the ink with what is below: white text on grey never
// makes a pixel darker than the grey (a dark fringe means doubled alpha).
TEST_F(DrawTest, WhiteTextOnGreyHasNoDarkFringe) {
    // The grey fill covers the whole 1280x960 virtual screen, so every pixel starts at 128.
    SetInk(128, 128, 128);
    plat::DrawRect(0, 0, 1280, 960);
    SetInk(255, 255, 255);
    UseFontHandle(0);
    for (int i = 0; i < 6; ++i) PrintAt(40, 40 + 60 * i, "Hiscores " + std::to_string(i), 0, 0);
    DrawScale(2.5);
    DrawRotation(20);
    PrintAt(500, 500, "Mr Dangleton", 0, 0);
    Pixels p;
    int brighter = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // 127 allows one step of rounding below the grey; a darker pixel would mean an edge
            // blended against black.
            ASSERT_GE(p.Red(x, y), 127) << x << "," << y;
            brighter += p.Red(x, y) > 200;
        }
    // More than 200 pixels well above the grey show that the text was actually drawn.
    EXPECT_GT(brighter, 200) << "the text was drawn";
}
