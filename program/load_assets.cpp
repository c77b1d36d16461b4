// load_assets.cpp — loading the shared and the game's own assets.
//
// LoadCommonAssets fills the font tables, icons, logos, jingle, badges and
// the numbered sound effects, and shows the loading frame once;
// LoadGameAssets runs the engine test and loads the game's own images.
#include "program/load_assets.h"

#include <cstdio>

#include "audio/music.h"
#include "audio/sfx.h"
#include "core/assets.h"
#include "core/display.h"
#include "core/fields.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/settings.h"
#include "menus/engine_test.h"
#include "platform/platform.h"
#include "present/background.h"
#include "present/draw.h"
#include "scores/score_file.h"

// A required file that did not load ends the program with a clear message.
// The display opened fine, so the graphics-fallback marker goes too: it
// must only ever mean a crash.
static void Require(int handle, const std::string& file) {
    if (handle != 0) return;
    const std::string where = plat::CurrentDir() + file;
    LogLine("");
    LogLine("ERROR : required file missing or unreadable : " + where);
    CloseDebugLog();
    plat::DeleteFile("../" + Identity.GameFolder + "crash.dat");  // from Common/ or the game folder alike
    std::fprintf(stderr, "mrdangleton: required file missing or unreadable: %s\n", where.c_str());
    plat::Exit(1);
}

// Each reload replaces a handle; the one it replaces is freed.
static void PutFont(int& slot, const std::string& file, int pixelSize) {
    const int font = plat::LoadFont(file, pixelSize);
    if (slot) plat::FreeFont(slot);
    slot = font;
}

static void PutImage(int& slot, const std::string& file, int frameW, int frameH, int frames, int flags) {
    const int image = plat::LoadImage(file, frameW, frameH, frames, flags);
    Require(image, file);
    if (slot) plat::FreeImage(slot);
    slot = image;
}

static void PutSound(int& slot, const std::string& file) {
    const int sound = plat::LoadSound(file);
    if (slot) plat::FreeSound(slot);
    slot = sound;
}

// Pixel size of a base size times a factor, truncated.
static int Scaled(int base, double factor) { return int(base * factor); }

static void LoadFonts() {
    double a = 1, b = 1;
    if (Screen.ScreenWidth < 600) a = 1.5, b = 2;
    else if (Screen.ScreenWidth < 900) a = 1.2, b = 1.4;
    const std::string main = Screen.ScreenWidth <= 800 ? "SVBasicManual.ttf" : "November.ttf";
    const std::string display = "Blue Highway.ttf";
    const std::string decorative = "Acknowledge TT BRK.ttf";

    PutFont(Assets.ExtraFonts[1], main, Scaled(24, a));
    PutFont(Assets.ExtraFonts[2], main, Scaled(16, b));
    PutFont(Assets.ExtraFonts[3], main, Scaled(16, b));
    PutFont(Assets.ExtraFonts[4], main, Scaled(20, a));
    PutFont(Assets.ExtraFonts[5], display, Scaled(96, a));
    PutFont(Assets.ExtraFonts[6], display, Scaled(72, a));
    PutFont(Assets.ExtraFonts[7], display, Scaled(32, a));

    const int bases[9] = {8, 12, 18, 24, 32, 40, 52, 64, 96};
    const std::string* families[3] = {&main, &display, &decorative};
    for (int f = 0; f < 3; ++f)
        for (int s = 0; s < 9; ++s) PutFont(Assets.FontTable[f * 10 + s], *families[f], Scaled(bases[s], a));
}

// The one loading frame: the backdrop, and the jingle on channel slot 256.
static void ShowLoadingFrame() {
    BeginFrame(1);
    DrawBackground();
    const int channel = plat::AllocChannel();
    if (channel) plat::CueSound(Assets.BadgeSound, channel);
    Assets.ChannelTable[256] = channel;
    if (channel) {
        plat::SetChannelVolume(channel, float(VolumeShare(Config.Settings[Sound], Config.Settings[Master])));
        plat::ResumeChannel(channel);
    }
    plat::Present(false);
    Screen.FirstFrameShown = 1;
}

void LoadCommonAssets() {
    // 1. Images are always handled at their centre by the platform layer.
    // 2. Into the shared folder.
    LogLine("");
    LogLine("Loading : Common Objects");
    LogLine("");
    LogLine("Switching to Default Folder");
    LogLine("");
    plat::ChangeDir("../");
    plat::ChangeDir("Common/");

    // 3.-6. Fonts, icons, logos, the jingle.
    LogLine("\tDefault Fonts");
    LoadFonts();
    LogLine("\tDefault Icons");
    PutImage(Assets.IconStrip, "icons.png", 16, 16, 64, plat::ImageMasked | plat::ImageFiltered);
    PutImage(Assets.IconStripMasked, "icons.png", 16, 16, 64, plat::ImageMasked);
    LogLine("\tLogos");
    const bool fifty = TitleWord1.find("Spoolrack 50") != std::string::npos;
    PutImage(Assets.CollectionLogo, fifty ? "logo50.png" : "logo.png", 0, 0, 1, plat::ImageMasked | plat::ImageFiltered);
    PutImage(Assets.SiteLogo, "Halvex.png", 0, 0, 1, plat::ImageMasked | plat::ImageFiltered);
    LogLine("\tBadgeGet");
    PutSound(Assets.BadgeSound, "open.ogg");
    Require(Assets.BadgeSound, "open.ogg");

    // 7. The loading frame, the first time only.
    if (Screen.FirstFrameShown == 0) ShowLoadingFrame();

    // 8.-9. Into the game's folder; the badges.
    LogLine("");
    LogLine("Switching to Game Folder");
    plat::ChangeDir("../");
    plat::ChangeDir(Identity.GameFolder);
    PutImage(Assets.BadgeStrip, "badges.png", 64, 64, 16, plat::ImageMasked | plat::ImageFiltered);

    // 10.-11. The numbered effects that exist; a vanished file keeps its sound.
    LogLine("");
    LogLine("Loading Sound effects");
    for (int n = 1; n <= 200; ++n) {
        const std::string file = Pad3(n) + ".wav";
        if (!plat::FileExists(file)) continue;
        LogLine("\tSFX(" + Str(n) + ")");
        PutSound(Assets.SoundTable[n], file);
    }
    LogLine("Sounds loaded");
    LogLine("");

    // 12.
    LoadScores();
}

void LoadGameAssets() {
    EngineTest(60, 2);
    LoadMusicSamples();
    PutImage(Assets.TitleLogo, "logo.png", 0, 0, 1, plat::ImageMasked | plat::ImageFiltered);
    PutImage(Assets.OrbImage, "orb.png", 0, 0, 1, plat::ImageMasked | plat::ImageFiltered);
}
