// frame.cpp — PresentFrame: shared overlays, hot keys, pacing, presenting.
#include "present/frame.h"

#include "core/settings.h"
#include "core/shutdown.h"
#include "platform/platform.h"
#include "present/draw.h"

int Fps = 60;
int FpsShown = 60;
int FrameTime = 16;
uint32_t LastPresentTime = 0;
int ShowOverlay = 0;
int SettingsOpen = 0;

void DefaultFrameState() {
    Fps = FpsShown = 60;
    FrameTime = 16;
    LastPresentTime = 0;
    ShowOverlay = 0;
    SettingsOpen = 0;
}

int PresentFrame(int, int, int) {
    do {
        plat::Sleep(1);
    } while (double(plat::Millis()) < double(LastPresentTime) - 2.0 + 1000.0 / 60.0);
    plat::Present(false);
    FrameTime = int(plat::Millis() - LastPresentTime);
    LastPresentTime = plat::Millis();
    FrameParity = 1 - FrameParity;
    const bool alt = plat::KeyDown(164) || plat::KeyDown(165);
    if ((alt && plat::KeyDown(115)) || plat::CloseRequested()) Farewell();
    return 0;
}
