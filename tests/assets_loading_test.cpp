// Asset loading: font sizes and families per screen width, the log of a
// load, the loading frame and its jingle, reloading, and required files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/assets.h"
#include "program/load_assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/settings.h"
#include "program/startup.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "tests/audio_signals.h"
#include "core/setup_file.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// Renders frames of the platform mixer's output into a buffer holding two samples per frame, which
// is the layout Stereo's L and R read.
Stereo Render(int frames) {
    Stereo o;
    o.s.resize(2 * size_t(frames));
    plat::RenderAudio(o.s.data(), frames);
    return o;
}

// The font behind a handle measures like the file loaded at that size.
void ExpectFont(int handle, const std::string& path, int size, const std::string& what) {
    // The sample mixes capitals, lower case, digits, spaces and a dash, so both its width and its
    // height depend on the glyphs and size of the current font.
    const std::string sample = "Mr Dangleton 275 - Game Over";
    ASSERT_NE(handle, 0) << what;
    // Both measurements work on the current font, so the handle's text is measured before the
    // reference is loaded and selected. The reference is freed afterwards so repeated checks do
    // not keep fonts loaded.
    plat::SetFont(handle);
    const int w = plat::TextWidth(sample), h = plat::TextHeight(sample);
    const int ref = plat::LoadFont(path, size);
    ASSERT_NE(ref, 0) << path;
    plat::SetFont(ref);
    EXPECT_EQ(w, plat::TextWidth(sample)) << what << ": " << path << " at " << size;
    EXPECT_EQ(h, plat::TextHeight(sample)) << what << ": " << path << " at " << size;
    plat::FreeFont(ref);
}

}  // namespace

TEST(AssetFonts, SizesAndFamiliesFollowTheScreenWidth) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(plat::Init());
    BuildIdentity();
    DefaultSettings();
    Screen.FirstFrameShown = 1;  // reloads only: no loading frame
    // 640 and 800 expect the same row, as do 1024 and 1920, while 512 expects larger sizes still.
    // A width moved to the wrong side of a size boundary fails one of these rows.
    const struct {
        int width;
        const char* main;
        int table[9];   // every family, sizes 0..8
        int extra[7];   // ExtraFonts 1..7
    } cases[] = {
        {512, "SVBasicManual.ttf", {12, 18, 27, 36, 48, 60, 78, 96, 144}, {36, 32, 32, 30, 144, 108, 48}},
        {640, "SVBasicManual.ttf", {9, 14, 21, 28, 38, 48, 62, 76, 115}, {28, 22, 22, 24, 115, 86, 38}},
        {800, "SVBasicManual.ttf", {9, 14, 21, 28, 38, 48, 62, 76, 115}, {28, 22, 22, 24, 115, 86, 38}},
        {1024, "November.ttf", {8, 12, 18, 24, 32, 40, 52, 64, 96}, {24, 16, 16, 20, 96, 72, 32}},
        {1920, "November.ttf", {8, 12, 18, 24, 32, 40, 52, 64, 96}, {24, 16, 16, 20, 96, 72, 32}},
    };
    const std::string common = dir.files + "Common/";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.width);
        Screen.ScreenWidth = k.width;
        // Each load starts from the game folder, which is the folder StartUp ends in.
        ASSERT_TRUE(plat::ChangeDir(dir.files + "275/"));
        LoadCommonAssets();
        const std::string families[3] = {k.main, "Blue Highway.ttf", "Acknowledge TT BRK.ttf"};
        // FontTable keeps families in blocks of ten, with family f at size s in slot f*10+s. For
        // example, family 1 at size 3 sits in slot 13, which at width 1024 must measure like Blue
        // Highway at 24.
        for (int f = 0; f < 3; ++f)
            for (int s = 0; s < 9; ++s)
                ExpectFont(Assets.FontTable[f * 10 + s], common + families[f], k.table[s], "FontTable " + std::to_string(f * 10 + s));
        // ExtraFonts 1 to 4 use the main family and 5 to 7 use Blue Highway. k.extra is
        // zero-based, so slot 5 at width 640 takes extra[4], which is 115.
        for (int e = 1; e <= 7; ++e)
            ExpectFont(Assets.ExtraFonts[e], common + (e <= 4 ? k.main : "Blue Highway.ttf"), k.extra[e - 1],
                       "ExtraFonts " + std::to_string(e));
        // The tenth slot of each family block and every slot from 30 up must stay unloaded.
        for (int i : {9, 19, 29}) EXPECT_EQ(Assets.FontTable[i], 0);
        for (int i = 30; i < 100; ++i) EXPECT_EQ(Assets.FontTable[i], 0);
        // ExtraFonts uses only slots 1 to 7, so slot 0 and slots past 7, sampled by 8 and 19, stay
        // empty.
        for (int i : {0, 8, 19}) EXPECT_EQ(Assets.ExtraFonts[i], 0);
    }
}

TEST(AssetLoading, LogsTheStepsAndOnlyTheEffectsThatExist) {
    TempProgramDir dir;
    // With 004, 005, 006 and 098 removed, only effects 2, 3 and 99 are left to load. Both the log
    // and the sound table must name just those.
    for (const char* gone : {"004", "005", "006", "098"}) fs::remove(dir.files + "275/" + gone + ".wav");
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    // The last ten characters of the current directory show that loading leaves the game folder
    // current.
    EXPECT_EQ(plat::CurrentDir().substr(plat::CurrentDir().size() - 10), "Files/275/");
    const std::vector<std::string> lines = LogLines(dir);
    const std::vector<std::string> want = {
        "", "Loading : Common Objects", "", "Switching to Default Folder", "",
        "\tDefault Fonts", "\tDefault Icons", "\tLogos", "\tBadgeGet",
        "", "Switching to Game Folder", "", "Loading Sound effects",
        "\tSFX(2)", "\tSFX(3)", "\tSFX(99)", "Sounds loaded", ""};
    // The log may hold earlier lines, so the expected block is located by its first text line. It
    // is then compared from the empty line just before it, at - 1.
    const auto at = std::find(lines.begin(), lines.end(), "Loading : Common Objects");
    ASSERT_NE(at, lines.end());
    // This keeps the slice of want.size() lines that starts one line before the match inside lines
    // before the slice is built.
    ASSERT_GE(lines.end() - at, long(want.size()) - 1);
    EXPECT_EQ(std::vector<std::string>(at - 1, at - 1 + long(want.size())), want);
    // Every slot from 0 to 200 is checked, so a sound stored under a wrong number fails, as does
    // one kept for a removed file.
    for (int n = 0; n <= 200; ++n) EXPECT_EQ(Assets.SoundTable[n] != 0, n == 2 || n == 3 || n == 99) << n;
    for (int image : {Assets.IconStrip, Assets.IconStripMasked, Assets.CollectionLogo, Assets.SiteLogo, Assets.BadgeStrip, Assets.TitleLogo, Assets.OrbImage})
        EXPECT_NE(image, 0);
    EXPECT_EQ(plat::ImageWidth(Assets.IconStrip), 16);
    EXPECT_EQ(plat::ImageHeight(Assets.BadgeStrip), 64);
}

TEST(AssetLoading, JingleStartsOnceAtAQuarterVolumeAndSurvivesAReload) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    // StartUp shows the loading frame, after which FirstFrameShown is 1.
    EXPECT_EQ(Screen.FirstFrameShown, 1);
    const int jingle = Assets.ChannelTable[256];
    ASSERT_NE(jingle, 0);
    EXPECT_TRUE(plat::ChannelPlaying(jingle));

    std::string bytes;
    plat::SoundData d;
    // The jingle file is decoded here on its own to give reference samples for the mixed output.
    ASSERT_TRUE(plat::ReadFile(dir.files + "Common/open.ogg", bytes) && plat::DecodeSound(bytes, d));
    ASSERT_EQ(d.channels, 2);
    // Nothing else plays, so each output sample must equal the file's sample at a quarter of its
    // level. A second start of the jingle would add to the output and break this match.
    const Stereo start = Render(4096);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_FLOAT_EQ(start.L(i), 0.25f * d.samples[2 * size_t(i)]) << i;
        ASSERT_FLOAT_EQ(start.R(i), 0.25f * d.samples[2 * size_t(i) + 1]) << i;
    }

    // Applying new display settings reloads everything but neither shows the
    // loading frame nor restarts the jingle; a vanished effect keeps its sound.
    fs::remove(dir.files + "275/003.wav");
    // The handles and the present count are saved so the reload can be compared against them.
    const int had2 = Assets.SoundTable[2], had3 = Assets.SoundTable[3];
    const uint64_t presents = plat::PresentCount();
    LoadCommonAssets();
    EXPECT_EQ(plat::PresentCount(), presents);
    EXPECT_EQ(Assets.ChannelTable[256], jingle);
    const Stereo next = Render(4096);
    // The output continues from frame 4096 of the file, so the reload neither restarted nor paused
    // the jingle.
    for (int i = 0; i < 4096; ++i) ASSERT_FLOAT_EQ(next.L(i), 0.25f * d.samples[2 * size_t(4096 + i)]) << i;
    // Effect 3's file is gone, so its old handle stays. Effect 2 gets a new handle, and the old
    // one reports no frames once freed.
    EXPECT_EQ(Assets.SoundTable[3], had3);
    EXPECT_NE(Assets.SoundTable[2], 0);
    EXPECT_NE(Assets.SoundTable[2], had2);
    EXPECT_EQ(plat::SoundFrames(had2), 0) << "the replaced sound is freed";
}

namespace {
// A single broken required file is described by its path below Files/ and by whether it is removed
// or overwritten.
struct Broken {
    const char* file;  // inside Files/
    bool garbage;      // replaced by junk rather than removed
};
// Lets gtest print a parameter as its path followed by "junk" or "gone", rather than as raw bytes.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.file << (b.garbage ? " junk" : " gone"); }
class AssetRequired : public testing::TestWithParam<Broken> {};
}  // namespace

TEST_P(AssetRequired, EndsTheProgramWithAClearMessage) {
    const Broken b = GetParam();
    TempProgramDir dir;
    // The file is removed first, so a junk case writes its text into a new file.
    fs::remove(dir.files + b.file);
    if (b.garbage) dir.Write(b.file, "this is not what it should be");
    VirtualMachine vm;
    testing::internal::CaptureStderr();
    // code starts at -1, so a StartUp that returns without throwing ProgramExit fails the check on
    // the exit code.
    int code = -1;
    try {
        StartUp();
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    // Both stderr and the log name the file relative to the program folder, beginning with Files/.
    const std::string path = std::string("Files/") + b.file;
    EXPECT_NE(err.find("required file missing or unreadable"), std::string::npos) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    const std::string log = dir.Read("Debug.txt");
    EXPECT_NE(log.find("ERROR : required file missing or unreadable : "), std::string::npos);
    // In the log, the path is followed directly by CRLF.
    EXPECT_NE(log.find(path + "\r\n"), std::string::npos);
    EXPECT_FALSE(dir.Exists("275/crash.dat")) << "a refused start is no crash: the next start keeps its renderer";
}

TEST(AssetLoading, TheGameFolderMayBeALinkToAnotherFolder) {
    TempProgramDir dir;
    const std::string elsewhere = dir.root + "elsewhere/275";
    fs::create_directories(dir.root + "elsewhere");
    // The game folder is moved elsewhere and replaced by a directory link with the old name.
    fs::rename(dir.files + "275", elsewhere);
    fs::create_directory_symlink(elsewhere, dir.files + "275");
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    EXPECT_NE(Assets.BadgeStrip, 0);
    EXPECT_NE(Assets.OrbImage, 0);
    EXPECT_FALSE(fs::exists(elsewhere + "/crash.dat"));
    // The current directory keeps the link's path and does not become the resolved target.
    EXPECT_EQ(plat::CurrentDir(), dir.files + "275/");
    ASSERT_TRUE(WriteSetup());
    EXPECT_TRUE(dir.Exists("Setup.ini")) << "beside the link, not beside its target";
    EXPECT_FALSE(fs::exists(dir.root + "elsewhere/Setup.ini"));
}

// Seven files are each removed in turn, and two are replaced by text. Every one of these cases
// must refuse the start.
INSTANTIATE_TEST_SUITE_P(Files, AssetRequired,
                         testing::Values(Broken{"Common/icons.png", false}, Broken{"Common/logo.png", false},
                                         Broken{"Common/Halvex.png", false}, Broken{"Common/open.ogg", false},
                                         Broken{"275/badges.png", false}, Broken{"275/logo.png", false},
                                         Broken{"275/orb.png", false}, Broken{"Common/icons.png", true},
                                         Broken{"Common/open.ogg", true}),
                         [](const testing::TestParamInfo<Broken>& info) {
                             // Test names may hold only letters, digits and underscores. Every
                             // other character becomes '_', so "Common/icons.png" with junk gives
                             // "Common_icons_png_junk".
                             std::string name = std::string(info.param.file) + (info.param.garbage ? "_junk" : "_gone");
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });
