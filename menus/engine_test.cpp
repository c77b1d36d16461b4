// engine_test.cpp — the engine self-test: sprite budgets from a measurement.
//
// Thirty frames of the logos sliding in, then counts of 500, 1000, ... up
// to 20000 invisible sprites, eight frames each, while the presenter paces
// the loop; each count's frame rate is its eight frames over their time.
// The largest count that still held the target sets the budgets; a machine
// below the lowest budgets skips every second frame only where that brings
// the rate back. The hot keys stay quiet meanwhile.
#include "menus/engine_test.h"

#include <cstdint>
#include <cstdio>

#include "core/assets.h"
#include "core/clamp.h"
#include "core/display.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/random.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "present/background.h"
#include "present/draw.h"
#include "present/frame.h"

EngineTestHooks SelfTestHooks;
EngineTestState SelfTest;

namespace {

const int FirstCount = 500;   // the first count, which never counts as a success
const int CountStep = 500;
const int IntroFrames = 30;
const int FramesPerCount = 8;
const int SlowTarget = 30;    // the frame rate of the slow-system mode
const int LowestMain = 1000, LowestGlow = 500, LowestParticles = 250;

// "2" for a whole number, "1.5" otherwise.
std::string NumberText(double v) {
    if (v == double(int64_t(v))) return Str(int64_t(v));
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The backdrop with both logos at their places along the slide: p runs
// from -1 (off the edges) to 1 (resting at 0.3 and 0.7 of the screen).
void DrawLogos(double p) {
    const double W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    BeginFrame(1);
    ResetDrawState();
    DrawBackground();
    DrawScale(1.5);
    plat::DrawImage(Assets.CollectionLogo, float(W * 0.3 * p), float(H * 0.3), 0);
    plat::DrawImage(Assets.SiteLogo, float(W - W * 0.3 * p), float(H - H * 0.3), 0);
    DrawScale(1);
}

// count invisible sprites, each fully drawn: turned, scaled, anywhere.
void DrawInvisibleSprites(int count, double scale) {
    if (SelfTestHooks.drawSprites) {
        SelfTestHooks.drawSprites(count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        DrawRotation(Rand(1, 360));
        SetInk(0, 0, 0, 0);
        DrawScale(scale);
        const int y = Rand(1, Screen.VirtualHeight);
        const int x = Rand(1, Screen.VirtualWidth);
        plat::DrawImage(Assets.IconStripMasked, float(x), float(y), 0);
    }
}

// Whether presenting only every second frame brings this machine back to
// the full rate: frames as the slow-system mode would draw them (the
// backdrop every frame, the lowest budget of sprites on shown frames only),
// timed as a count is. A machine whose every frame is slow, drawn or not,
// would only show half as many pictures and run no faster.
bool SlowModeHolds(int fullTarget, double scale) {
    const int was = Config.Settings[ESS];
    Config.Settings[ESS] = 1;
    const int frames = 2 * FramesPerCount;
    const uint32_t start = Frame.LastPresentTime;
    for (int frame = 0; frame < frames; ++frame) {
        DrawLogos(1);
        if (ShownFrame()) DrawInvisibleSprites(LowestMain + 1, scale);
        ResetDrawState();
        PresentFrame();
    }
    Config.Settings[ESS] = was;
    const uint32_t took = Frame.LastPresentTime - start;
    const int fps = took > 0 ? int(uint32_t(frames) * 1000u / took) : 1000;
    return fps >= fullTarget - 2;
}

void LogResults(int target) {
    LogLine("");
    LogLine("Engine Test Results");
    LogLine("");
    LogLine("\tMaximum Sprites Allowed for " + Str(target) + " Frames Per Second");
    LogLine("\tMain sprites : " + Str(Drawing.DrawLimit[1]));
    LogLine("\tGlowy Sprites : " + Str(Drawing.DrawLimit[2]));
    LogLine("\tParticles : " + Str(Drawing.DrawLimit[3]));
    LogLine("");
}

}  // namespace

void EngineTest(int target, double scale) {
    if (SelfTestHooks.skip) return;
    Frame.ShowOverlay = 0;
    Frame.HotKeysQuiet = 1;
    const int fullTarget = target;
    const bool slowAtStart = Config.Settings[ESS] == 1;
    if (slowAtStart) target = SlowTarget;
    Drawing.DrawLimit[1] = 500;
    Drawing.DrawLimit[2] = 500;
    Drawing.DrawLimit[3] = 250;
    LogLine("Starting Engine Test");
    LogLine("Aiming for " + Str(target) + "," + NumberText(scale));

    for (int frame = 1; frame <= IntroFrames; ++frame) {
        const int n = frame * CountStep;
        DrawLogos(ClampFloat(n / 500.0 / 15.0 - 1.0, -1.0, 1.0));
        PresentFrame();
    }

    // best holds the target; bestFull is what a machine in the slow-system
    // mode held at the full rate, so that one slow run does not keep it there.
    int best = 0, bestFull = 0;
    bool fullHeld = slowAtStart;
    for (int n = FirstCount; n <= SelfTestHooks.ceiling; n += CountStep) {
        const uint32_t start = Frame.LastPresentTime;
        for (int frame = 0; frame < FramesPerCount; ++frame) {
            DrawLogos(1);
            DrawInvisibleSprites(n + 1, scale);
            ResetDrawState();
            PresentFrame();
        }
        if (n == FirstCount) continue;
        // The count's own frames per second: its frames over the time they
        // took. The presenter's running average over-rates a machine whose
        // frames alternate between quick and slow, as they do in the
        // slow-system mode, where only every second frame is presented.
        const uint32_t took = Frame.LastPresentTime - start;
        const int fps = took > 0 ? int(FramesPerCount * 1000u / took) : 1000;
        if (fullHeld) {
            if (fps >= fullTarget - 2) bestFull = n;
            if (fps <= fullTarget - 2) fullHeld = false;
        }
        if (fps >= target - 2) best = n;
        if (fps <= target - 2) break;
    }
    LogLine("Test Complete");

    const bool leavesSlowMode = slowAtStart && int(bestFull * 0.4) >= LowestMain;
    if (leavesSlowMode) {
        Config.Settings[ESS] = 0;
        target = fullTarget;
        best = bestFull;
    }
    Drawing.DrawLimit[1] = int(best * 0.4);
    Drawing.DrawLimit[2] = int(best * 0.4);
    Drawing.DrawLimit[3] = int(best * 0.2);
    LogResults(target);

    bool slowModeUseless = false;
    if (Drawing.DrawLimit[1] < LowestMain) {
        Drawing.DrawLimit[1] = LowestMain;
        if (SlowModeHolds(fullTarget, scale)) {
            target = SlowTarget;
            Config.Settings[ESS] = 1;
        } else {
            target = fullTarget;
            Config.Settings[ESS] = 0;
            slowModeUseless = true;
        }
    }
    if (Drawing.DrawLimit[2] < LowestGlow) Drawing.DrawLimit[2] = LowestGlow;
    if (Drawing.DrawLimit[3] < LowestParticles) Drawing.DrawLimit[3] = LowestParticles;
    if (target == SlowTarget) LogLine("Settings Overwritten, Set to Default Lower Limits at 30fps.");
    else if (slowModeUseless)
        LogLine("Set to Default Lower Limits, All Frames Drawn: Skipping Frames Does Not Bring Back " + Str(target) +
                "fps.");
    else if (leavesSlowMode) LogLine("Slow System Switched Off, This Machine Holds " + Str(target) + "fps.");
    LogLine("");

    SelfTest.EngineTestBest = best;
    Frame.ShowOverlay = 0;
    Frame.HotKeysQuiet = 0;
    // Presses that came in after the last frame's checks belong to the test
    // too (F11 is read on shown frames only, so one may wait from a hidden
    // frame of the slow-system mode): none is served after it.
    for (int key : {KeyTab, KeyF11, KeyF12}) plat::KeyHit(key);
}
