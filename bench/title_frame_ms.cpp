// title_frame_ms — the pause menu's load: 180 rotated, scaled, translucent
// copies of the window title a frame, presented unpaced.
//
// Real window at 800 x 600 on the default renderer, 1280 x 960 virtual
// screen, the title in the display face at the pause menu's size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/random.h"
#include "platform/platform.h"
#include "present/draw.h"

static void DrawTitleDrift(double clock, double turn) {
    BeginFrame(1);
    ResetDrawState();
    DrawScale(1.5 + 0.5 * std::sin(clock * M_PI / 180), 1.5 + 0.5 * std::sin(1.3 * clock * M_PI / 180));
    UseFontHandle(Assets.ExtraFonts[7]);
    SeedRnd(37171650);
    for (int i = 1; i <= 180; ++i) {
        DrawRotation(turn + 2.0 * i);
        const int b = Rand(1, 5) * 50, g = Rand(1, 5) * 50, r = Rand(1, 5) * 50;
        SetInk(r, g, b, 0.4);
        const int y = Rand(0, Screen.VirtualHeight);
        const int x = Rand(0, Screen.VirtualWidth);
        PrintAt(x, y, Identity.WindowTitle, 1, 1);
    }
    ResetDrawState();
}

MRD_FIGURE(title_frame_ms, "ms") {
    if (!OpenBenchWindow()) {
        Note("no window could be opened");
        return -1;
    }
    BuildIdentity();
    if (!Assets.ExtraFonts[7]) Assets.ExtraFonts[7] = plat::LoadFont(std::string(MRD_SOURCE_DIR) + "/Files/Common/Blue Highway.ttf", 38);
    double clock = 0, turn = 0;
    for (int i = 0; i < 30; ++i) {
        DrawTitleDrift(clock += 0.4, turn += 0.1);
        plat::Present(false);
    }
    // The median frame, so a moment of other work on the machine does not count.
    std::vector<double> times;
    for (int i = 0; i < 300; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        DrawTitleDrift(clock += 0.4, turn += 0.1);
        plat::Present(false);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double ms = times[times.size() / 2];
    // The area the 180 text boxes cover, in real pixels (scale 1.5 on average squared ~ 2.3).
    UseFontHandle(Assets.ExtraFonts[7]);
    const double k = double(plat::OutputHeight()) / Screen.VirtualHeight;
    const double box = plat::TextWidth(Identity.WindowTitle) * k * plat::TextHeight(Identity.WindowTitle) * k;
    char line[200];
    std::snprintf(line, sizeof line, "renderer %s; \"%s\" x 180 at scale 1..2, opacity 0.4: about %.1f M pixels "
                  "of text boxes a frame; goal <= 4 ms", plat::RendererName().c_str(), Identity.WindowTitle.c_str(),
                  180 * box * 2.3 / 1e6);
    Note(line);
    return ms;
}
