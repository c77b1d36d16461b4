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
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/display.h"
#include "core/random.h"
#include "platform/platform.h"
#include "present/draw.h"

static const double FrameBudgetMs = 1000.0 / 60.0;
static const char* const TestSprite = "/usr/libexec/installed-tests/SDL2/testsprite2";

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
            const int y = Rand(1, VirtualHeight);
            const int x = Rand(1, VirtualWidth);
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

// Largest n with fits(n), by doubling from start and then halving the gap.
template <class Fits>
static int LargestFitting(int start, Fits fits) {
    int lo = 0, hi = start;
    while (fits(hi)) {
        lo = hi;
        hi *= 2;
        if (hi > 4000000) return lo;
    }
    while (hi - lo > std::max(25, lo / 50)) {
        const int mid = (lo + hi) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid;
    }
    return lo;
}

// testsprite2's frame rate with n sprites. It runs until asked to quit and
// reports its rate every five seconds: run it 11 s and take the second report.
static double TestSpriteFps(int n) {
    const std::string out = "/tmp/mrd-testsprite2.txt";
    const std::string dir = std::string(TestSprite).substr(0, std::string(TestSprite).rfind('/'));
    const std::string cmd = "cd '" + dir + "' && timeout -s INT 11 '" + TestSprite +
                            "' --renderer opengl --geometry 800x600 --blend blend " + std::to_string(n) + " > " + out +
                            " 2>&1";
    std::system(cmd.c_str());
    std::string text;
    if (!plat::ReadFile(out, text)) return -1;
    std::vector<double> fps;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" frames per second");
        if (at == std::string::npos) continue;
        const size_t start = line.rfind(' ', at - 1);
        fps.push_back(std::atof(line.substr(start + 1, at - start - 1).c_str()));
    }
    std::remove(out.c_str());
    return fps.empty() ? -1 : fps.back();
}

MRD_FIGURE(sprites_at_60fps, "sprites") {
    if (!OpenBenchWindow()) {
        Note("no window could be opened");
        return -1;
    }
    const int strip = plat::LoadImage(std::string(MRD_SOURCE_DIR) + "/Files/Common/icons.png", 16, 16, 64,
                                      plat::ImageMasked);
    if (!strip) {
        Note("icons.png is missing");
        return -1;
    }
    SeedRnd(1);
    double oursMs = 0;
    const int ours = LargestFitting(1000, [&](int n) {
        const double ms = SpriteFrameMs(strip, n);
        if (ms <= FrameBudgetMs) oursMs = ms;
        return ms <= FrameBudgetMs;
    });
    char line[200];
    std::snprintf(line, sizeof line, "renderer %s; a frame of %d sprites took %.2f ms (median of 15)",
                  plat::RendererName().c_str(), ours, oursMs);
    Note(line);
    plat::FreeImage(strip);

    if (std::system((std::string("test -x ") + TestSprite).c_str()) != 0) {
        Note("reference: testsprite2 not installed (apt-get install libsdl2-tests)");
        return ours;
    }
    const int theirs = LargestFitting(500, [](int n) { return TestSpriteFps(n) >= 60.0; });
    std::snprintf(line, sizeof line, "reference: SDL testsprite2 (opengl, 800x600, 32x32 blended) holds 60 fps up to %d sprites",
                  theirs);
    Note(line);
    return ours;
}
