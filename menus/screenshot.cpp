// screenshot.cpp — F11: the window's pixels saved as a PNG in Files/.
//
// Grabs the back buffer at its real size, makes every pixel opaque, shows a
// "Saving" notice at once, writes the file at compression level 9 beside the
// game folder and says on screen whether it was saved.
#include "menus/screenshot.h"

#include <cstdint>
#include <vector>

#include "core/assets.h"
#include "core/display.h"
#include "core/fields.h"
#include "core/identity.h"
#include "core/log.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/messages.h"

std::string SafeFileName(const std::string& text) {
    static const std::string unsafe = "#',`.\\/:|*?\"";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (unsafe.find(c) == std::string::npos) out += c;
    return out;
}

std::string ScreenshotName(const std::string& dateAndTime) {
    return SafeFileName(TitleWord1 + " " + TitleWord2 + " (Screenshot_" + dateAndTime + ")") + ".png";
}

void TakeScreenshot() {
    LogLine("");
    LogLine("\tScreenshot");
    plat::ChangeDir("..");
    LogLine("\tGrabbing Screenshot");
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    const bool grabbed = plat::ReadPixels(pixels, w, h);
    ResetDrawState();
    // Column by column, as the pixel map is laid out: colour kept, alpha made opaque.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) pixels[size_t(y) * size_t(w) + size_t(x)] |= 0xFF000000u;

    UseFontHandle(Assets.ExtraFonts[5]);
    PrintAt(Screen.VirtualWidth / 2, Screen.VirtualHeight / 2 - 30, "Saving Screenshot", 1, 1);
    UseFontHandle(Assets.ExtraFonts[6]);
    PrintAt(Screen.VirtualWidth / 2, Screen.VirtualHeight / 2 + 30, "Sometimes, this takes a while!", 1, 1);
    plat::Present(false);

    // One reading of the clock for both parts, so they cannot straddle a second.
    const std::string name = ScreenshotName(plat::DateText("%d %b %Y_%H:%M:%S"));
    LogLine("\tSaving Screenshot : " + name);
    const bool saved = grabbed && plat::SavePng(name, pixels, w, h, 9);
    LogLine("\tSaved Screenshot " + Str(saved ? 1 : 0));
    LogLine("");
    plat::ChangeDir(Identity.GameFolder);
    AddMessage(saved ? "Saved Screenshot" : "Couldn't Save Screenshot", 1);
}
