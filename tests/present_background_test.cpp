// The animated background: 97 bands, their colour ramp on screen, and the
// glide of the colour toward its target.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/display.h"
#include "core/program.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/background.h"
#include "present/draw.h"
#include "tests/harness.h"

namespace {

struct BackgroundTest : WindowTest {
    double MeanBlue(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += At(x, y) & 255;
        return sum / ((x1 - x0) * (y1 - y0));
    }
};

}  // namespace

TEST_F(BackgroundTest, NinetySevenBandsDrawnAndStateLeftReset) {
    const uint64_t before = plat::DrawCalls();
    DrawRotation(12);
    DrawScale(3);
    DrawBackground();
    EXPECT_EQ(plat::DrawCalls() - before, 97u);
    float sx, sy;
    plat::GetScale(sx, sy);
    int r, g, b;
    plat::GetColour(r, g, b);
    EXPECT_EQ(plat::GetRotation(), 0.f);
    EXPECT_EQ(sx * sy, 1.f);
    EXPECT_EQ(r + g + b, 765);
}

// Band n (n = 0, 1, ...) starts at y = 30n, has brightness 26 + n and shows
// where x + y lies in [30n - 100, 30n - 70) once the later bands overlap it.
TEST_F(BackgroundTest, BandColoursRampDownTheScreen) {
    DrawBackground();
    Read();
    struct Case { int realX, realY; uint32_t rgb; };
    const Case cases[] = {
        {1, 1, 0x05001Du},        // band 3: brightness 29, red 0.2 x 29 = 5.8 -> 5
        {250, 259, 0x0B0038u},    // band 30: brightness 56 -> (11, 0, 56)
        {750, 509, 0x130060u},    // band 70: brightness 96 -> (19, 0, 96)
    };
    for (const Case& c : cases) EXPECT_EQ(At(c.realX, c.realY), c.rgb) << c.realX << "," << c.realY;
    EXPECT_LT(MeanBlue(0, 0, 60, 60) + 20, MeanBlue(0, 540, 60, 600)) << "top-left darker blue than bottom-left";
    for (int y = 0; y < h; y += 37)
        for (int x = 0; x < w; x += 41) ASSERT_NE(At(x, y) & 255, 0u) << "every pixel is covered";
}

TEST_F(BackgroundTest, ColourGlidesASixteenthAndSnapsPerChannel) {
    struct Case { float from[3], target[3]; int calls; float want[3]; };
    const Case cases[] = {
        {{0.2f, 0.f, 1.f}, {0.f, 1.f, 0.2f}, 1, {0.1875f, 0.0625f, 0.95f}},
        {{0.2f, 0.f, 1.f}, {0.f, 1.f, 0.2f}, 2, {0.17578125f, 0.12109375f, 0.903125f}},
        // Red ends within 0.005 and snaps; green stays 0.009375 away and glides on.
        {{0.204f, 0.21f, 0.9955f}, {0.2f, 0.2f, 1.f}, 1, {0.2f, 0.209375f, 1.f}},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 3, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            Backdrop.BackgroundColour[i] = c.from[i];
            Backdrop.BackgroundTarget[i] = c.target[i];
        }
        for (int n = 0; n < c.calls; ++n) DrawBackground();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Backdrop.BackgroundColour[i], c.want[i], 1e-6) << "channel " << i << " after " << c.calls;
            EXPECT_EQ(Backdrop.BackgroundTarget[i], c.target[i]);
        }
    }
}

TEST_F(BackgroundTest, ReachesANewTargetExactly) {
    const float target[3] = {0.f, 0.2f, 1.f};
    std::copy(target, target + 3, Backdrop.BackgroundTarget);
    int calls = 0;
    while (calls < 500 && !(Backdrop.BackgroundColour[0] == 0.f && Backdrop.BackgroundColour[1] == 0.2f)) {
        DrawBackground();
        ++calls;
    }
    EXPECT_LT(calls, 100);
    EXPECT_EQ(Backdrop.BackgroundColour[2], 1.f);
}
