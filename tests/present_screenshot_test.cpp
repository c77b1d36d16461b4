// Screenshots: safe file names, the saved picture (opaque, real size, in
// Files/), the log lines, and a failed save that says so on screen.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/program.h"
#include "core/settings.h"
#include "menus/screenshot.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "present/messages.h"
#include "tests/harness.h"

namespace {

// Each test starts with the debug log opened while Files/ is the working folder, then works from
// Files/275, so the checks below can tell whether a screenshot lands in Files/ and whether the
// working folder is put back afterwards.
struct ScreenshotTest : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(chdir(dir.files.c_str()), 0);
        OpenDebugLog();
        ASSERT_EQ(chdir((dir.files + "275").c_str()), 0);
    }

    // Names a shot would get at each of the next few seconds.
    static std::vector<std::string> NamesFromNow(int seconds) {
        std::vector<std::string> names;
        const std::time_t now = std::time(nullptr);
        // One name per second from now on is built from the same day, month, year and time layout
        // that ScreenshotName takes, so a shot taken a moment later still gets one of them.
        for (int s = 0; s < seconds; ++s) {
            const std::time_t t = now + s;
            std::tm tm{};
            localtime_r(&t, &tm);
            char buf[64];
            std::strftime(buf, sizeof buf, "%d %b %Y_%H:%M:%S", &tm);
            names.push_back(ScreenshotName(buf));
        }
        return names;
    }
};

}  // namespace

TEST(SafeFileName, RemovesOnlyTheUnsafeCharacters) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Mr. Dangleton, Jr (Screenshot_09 Dec 2025_16:30:12)", "Mr Dangleton Jr (Screenshot_09 Dec 2025_163012)"},
        {"#'`.\\/:|*?\"", ""},
        {"a#b'c,d`e.f\\g/h:i|j*k?l\"m", "abcdefghijklm"},
        {"keep - spaces [and] (brackets) _ & %", "keep - spaces [and] (brackets) _ & %"},
        {"", ""},
    };
    // The input is streamed with each failure, so a broken case names itself.
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
}

TEST(SafeFileName, ScreenshotNameFollowsThePattern) {
    BuildIdentity();
    // The time's colons are stripped, so 16:30:12 becomes 163012, and the result ends in .png.
    EXPECT_EQ(ScreenshotName("09 Dec 2025_16:30:12"), "Mr Dangleton (Screenshot_09 Dec 2025_163012).png");
}

TEST_F(ScreenshotTest, SavesAnOpaqueRealSizePictureBesideTheGameFolder) {
    // A solid, translucent draw leaves alpha below 255 in the back buffer.
    DrawBlend(0);
    SetInk(200, 100, 50, 0.3);
    plat::DrawRect(0, 0, 640, 480);
    std::vector<uint32_t> before;
    int w, h;
    ASSERT_TRUE(plat::ReadPixels(before, w, h));
    // The top byte of each read pixel is its alpha, so this check makes sure the opaque pixels
    // found later come from the save and not from the drawing.
    ASSERT_LT(before[0] >> 24, 255u) << "the test needs a translucent back buffer";

    TakeScreenshot();
    // The save lands in Files/, yet the shot must leave the working folder at Files/275.
    EXPECT_EQ(plat::CurrentDir(), dir.files + "275/");
    ASSERT_EQ(Messages.MessageList.size(), 1u);
    EXPECT_EQ(Messages.MessageList.back()->txt, "Saved Screenshot");

    const std::vector<std::string> log = LogLines(dir);
    auto at = std::find(log.begin(), log.end(), "\tScreenshot");
    ASSERT_NE(at, log.end());
    // The block is a blank line, the heading, three step lines and another blank, so at + 5 must
    // not pass the end for at[4] to be read.
    ASSERT_LE(at + 5, log.end());
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(*(at + 1), "\tGrabbing Screenshot");
    const std::string prefix = "\tSaving Screenshot : ";
    ASSERT_EQ(at[2].compare(0, prefix.size(), prefix), 0);
    const std::string name = at[2].substr(prefix.size());
    EXPECT_EQ(at[3], "\tSaved Screenshot 1");
    EXPECT_EQ(at[4], "");
    ASSERT_TRUE(dir.Exists(name)) << name;
    // Only Files/ gets the file, not the 275 folder that is the working one.
    EXPECT_FALSE(dir.Exists("275/" + name));

    // Drawn back 1:1 without blending, the file's alpha lands in the back buffer.
    const int shot = plat::LoadImage(dir.files + name, 0, 0, 1, 0);
    ASSERT_NE(shot, 0);
    // 800 by 600 is the real buffer size; the rectangle above was drawn in 640 by 480 coordinates.
    EXPECT_EQ(plat::ImageWidth(shot), 800);
    EXPECT_EQ(plat::ImageHeight(shot), 600);
    // At 800 by 600 the image is drawn one pixel for one. Clearing to transparent black first
    // means any alpha of 255 read back comes from the file.
    plat::SetVirtualResolution(800, 600);
    ResetDrawState();
    DrawBlend(0);
    SetInk(0, 0, 0, 0);
    plat::DrawRect(0, 0, 800, 600);
    ResetDrawState();
    DrawBlend(0);
    // 400, 300 is the buffer's centre; the corner checks below hold only if the picture covers all
    // 800 by 600 pixels.
    plat::DrawImage(shot, 400, 300, 0);
    std::vector<uint32_t> after;
    ASSERT_TRUE(plat::ReadPixels(after, w, h));
    // Every 97th pixel is sampled; since 97 does not divide 800, the samples fall in many
    // different columns.
    for (size_t i = 0; i < after.size(); i += 97) ASSERT_EQ(after[i] >> 24, 255u) << "pixel " << i;
    EXPECT_EQ(after[0] & 0xFFFFFFu, before[0] & 0xFFFFFFu) << "colours are kept";
    // 599 * 800 + 799 is the bottom-right pixel, as 0 is the top-left one, and only the low 24
    // colour bits are compared.
    EXPECT_EQ(after[size_t(599) * 800 + 799] & 0xFFFFFFu, before[size_t(599) * 800 + 799] & 0xFFFFFFu);
}

TEST_F(ScreenshotTest, AFailedSaveSaysSoOnScreen) {
    // A folder in the way of every name the shot could take.
    const std::vector<std::string> names = NamesFromNow(4);
    for (const std::string& name : names) ASSERT_EQ(mkdir((dir.files + name).c_str(), 0755), 0);
    TakeScreenshot();
    ASSERT_EQ(Messages.MessageList.size(), 1u);
    EXPECT_EQ(Messages.MessageList.back()->txt, "Couldn't Save Screenshot");
    const std::vector<std::string> log = LogLines(dir);
    // The saved-count line reads 0 when nothing was written.
    EXPECT_NE(std::find(log.begin(), log.end(), "\tSaved Screenshot 0"), log.end());
    EXPECT_EQ(plat::CurrentDir(), dir.files + "275/");
    for (const std::string& name : names) EXPECT_FALSE(dir.Exists(name + ".part")) << "no half-written file is left";
}
