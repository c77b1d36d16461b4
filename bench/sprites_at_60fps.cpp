// sprites_at_60fps — how many sprites one 16.7 ms frame holds when each is
// drawn like the engine self-test draws them, beside SDL's own testsprite2.
//
// Each sprite: frame 0 of the 16 x 16 icon strip (unfiltered), scale 2, a
// random turn, colour black at opacity 0, alpha blended, never culled. Real
// window at 800 x 600 on the default renderer, 1280 x 960 virtual. The
// reference runs testsprite2 (package libsdl2-tests) on the same renderer and
// window size and finds the most 32 x 32 blended sprites it keeps at 60
// frames per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/testsprite2.h"
#include "core/display.h"
#include "core/random.h"
#include "platform/platform.h"
#include "present/draw.h"

static const double FrameBudgetMs = 1000.0 / 60.0;

// Time of a cleared, presented frame of n sprites: the median of 15 frames,
// so a moment of other work on the machine does not decide the verdict.
static double SpriteFrameMs(int image, int n) {
    auto frame = [&] {
        BeginFrame(1);
        ResetDrawState();
        for (int i = 0; i < n; ++i) {
            DrawRotation(Rand(1, 360));
            SetInk(0, 0, 0, 0);
            DrawScale(2);
            const int y = Rand(1, Screen.VirtualHeight);
            const int x = Rand(1, Screen.VirtualWidth);
            plat::DrawImage(image, float(x), float(y), 0);
        }
        plat::Present(false);
    };
    for (int i = 0; i < 3; ++i) frame();
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

static int MeasuredSprites = -1;  // this run's figure, once measured
static double MeasuredFrameMs = 0;

int SpritesAt60fps(double* frameMs) {
    if (MeasuredSprites >= 0) {
        if (frameMs) *frameMs = MeasuredFrameMs;
        return MeasuredSprites;
    }
    if (!OpenBenchWindow()) return -1;
    const int strip = plat::LoadImage(std::string(MRD_SOURCE_DIR) + "/Files/Common/icons.png", 16, 16, 64,
                                      plat::ImageMasked);
    if (!strip) return -1;
    SeedRnd(1);
    double oursMs = 0;
    const int ours = LargestFitting(1000, [&](int n) {
        const double ms = SpriteFrameMs(strip, n);
        if (ms <= FrameBudgetMs) oursMs = ms;
        return ms <= FrameBudgetMs;
    });
    plat::FreeImage(strip);
    MeasuredSprites = ours;
    MeasuredFrameMs = oursMs;
    if (frameMs) *frameMs = oursMs;
    return ours;
}

MRD_FIGURE(sprites_at_60fps, "sprites") {
    double oursMs = 0;
    const int ours = SpritesAt60fps(&oursMs);
    if (ours < 0) {
        Note("no window could be opened, or icons.png is missing");
        return -1;
    }
    char line[200];
    std::snprintf(line, sizeof line, "renderer %s; a frame of %d sprites took %.2f ms (median of 15)",
                  plat::RendererName().c_str(), ours, oursMs);
    Note(line);

    const int theirs = TestSprite2At60();
    if (theirs < 0) {
        Note(TestSprite2Missing());
        return ours;
    }
    std::snprintf(line, sizeof line, "reference: SDL testsprite2 (opengl, 800x600, 32x32 blended) holds 60 fps up to %d sprites",
                  theirs);
    Note(line);
    return ours;
}
