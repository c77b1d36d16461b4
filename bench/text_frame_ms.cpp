// text_frame_ms — a menu-like frame: clear, the animated background and 40
// different strings in several fonts and alignments, presented unpaced.
//
// Real window at 800 x 600 on the default renderer, 1280 x 960 virtual
// screen, fonts loaded at the sizes the 800-wide display uses. The strings:
// a heading, 4 tabs, 25 score rows, 8 scores, 2 prompts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/assets.h"
#include "core/display.h"
#include "platform/platform.h"
#include "present/background.h"
#include "present/draw.h"

// Opens (once) the window every drawing figure measures in.
// The fonts a menu frame uses, at the 800-wide sizes (factors 1.2 and 1.4).
static void LoadMenuFonts() {
    const std::string common = std::string(MRD_SOURCE_DIR) + "/Files/Common/";
    const std::string main = common + "SVBasicManual.ttf", display = common + "Blue Highway.ttf";
    if (!Assets.ExtraFonts[3]) Assets.ExtraFonts[3] = plat::LoadFont(main, 22);
    if (!Assets.ExtraFonts[4]) Assets.ExtraFonts[4] = plat::LoadFont(main, 24);
    if (!Assets.ExtraFonts[7]) Assets.ExtraFonts[7] = plat::LoadFont(display, 38);
    if (!Assets.FontTable[3]) Assets.FontTable[3] = plat::LoadFont(main, 28);
    if (!Assets.FontTable[15]) Assets.FontTable[15] = plat::LoadFont(display, 48);
}

static void DrawMenuFrame() {
    BeginFrame(1);
    DrawBackground();
    UseFont(2, 5);
    SetInk(255, 255, 0);
    PrintAt(640, 60, "High Scores", 1, 0);
    UseFont(1, 3);
    SetInk(255, 255, 255);
    const char* tabs[4] = {"Hiscores", "Online", "About", "Settings"};
    for (int i = 0; i < 4; ++i) PrintAt(240 + 260 * i, 150, tabs[i], 1, 1);
    for (int row = 0; row < 25; ++row) {
        UseFontHandle(row % 2 ? Assets.ExtraFonts[3] : Assets.ExtraFonts[4]);
        SetInk(255, 255 - row * 6, 255 - row * 8, 0.9);
        PrintAt(230, 200 + row * 26, std::to_string(row + 1) + ". Player " + std::to_string(row * 37 % 101), 0, 0);
        if (row < 8) PrintAt(1080, 200 + row * 26, std::to_string(5000 - row * 173), 2, 0);
    }
    UseFontHandle(Assets.ExtraFonts[7]);
    SetInk(255, 255, 255, 1);
    PrintAt(640, 900, "Press Fire to Start", 1, 2);
    PrintAt(640, 930, "Easy", 1, 1);
    ResetDrawState();
}

MRD_FIGURE(text_frame_ms, "ms") {
    if (!OpenBenchWindow()) {
        Note("no window could be opened");
        return -1;
    }
    LoadMenuFonts();
    const uint64_t textsBefore = plat::DrawCalls();
    DrawMenuFrame();
    const uint64_t primitives = plat::DrawCalls() - textsBefore;
    plat::Present(false);
    for (int i = 0; i < 30; ++i) {
        DrawMenuFrame();
        plat::Present(false);
    }
    // The median frame, so a moment of other work on the machine does not count.
    std::vector<double> times;
    for (int i = 0; i < 300; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        DrawMenuFrame();
        plat::Present(false);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double ms = times[times.size() / 2];
    char line[160];
    std::snprintf(line, sizeof line, "renderer %s; %d primitives a frame (97 bands, 40 texts); goal <= 4 ms",
                  plat::RendererName().c_str(), int(primitives));
    Note(line);
    return ms;
}
