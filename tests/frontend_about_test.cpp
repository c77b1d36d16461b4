// The About text: its fixed lines, font credits that match the fonts
// actually shipped (Files/Common/FONTS.txt), and every line inside the panel
// at every offered resolution.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/display.h"
#include "core/fields.h"
#include "core/program.h"
#include "core/settings.h"
#include "frontend/about.h"
#include "frontend/frontend.h"
#include "present/draw.h"
#include "program/apply_graphics.h"
#include "program/startup.h"
#include "tests/harness.h"

TEST(AboutText, ThirtyTwoLinesInPlace) {
    ResetProgramState();
    FillAboutText();
    EXPECT_EQ(AboutText.AboutCount, 33);
    EXPECT_EQ(AboutText.AboutLines[1], "A Game by Vossberk");
    EXPECT_EQ(AboutText.AboutLines[4], "-=-=--=-=-=-=-=-=-=-=-");
    EXPECT_EQ(AboutText.AboutLines[12], AboutText.AboutLines[4]);
    EXPECT_EQ(AboutText.AboutLines[5], "Instructions");
    EXPECT_EQ(AboutText.AboutLines[11], "to get high scores.");
    EXPECT_EQ(AboutText.AboutLines[14], "Credits");
    EXPECT_EQ(AboutText.AboutLines[18], "using Vossberk's Framework");
    EXPECT_EQ(AboutText.AboutLines[20], "Graphics");
    EXPECT_EQ(AboutText.AboutLines[25], "All other graphics by Vossberk");
    EXPECT_EQ(AboutText.AboutLines[27], "Music/SFX by Vossberk");
    EXPECT_EQ(AboutText.AboutLines[30], "created using");
    EXPECT_EQ(AboutText.AboutLines[33], "");
    EXPECT_NE(AboutText.AboutLines[2].find(" | "), std::string::npos);
}

TEST(AboutText, FontCreditsNameTheShippedTypefaces) {
    ResetProgramState();
    FillAboutText();
    // "file | family | designer | package | licence" lines.
    std::ifstream in(SourceFiles() + "Common/FONTS.txt");
    ASSERT_TRUE(in) << "Files/Common/FONTS.txt lists the shipped fonts";
    std::map<std::string, std::string> credit;
    std::string line;
    while (std::getline(in, line)) {
        const std::string file = Trim(GetField(line, "|", 1));
        if (file.size() < 4 || file.substr(file.size() - 4) != ".ttf") continue;
        credit[file] = "Font : " + Trim(GetField(line, "|", 2)) + " by " + Trim(GetField(line, "|", 3));
    }
    const char* const files[] = {"SVBasicManual.ttf", "November.ttf", "Blue Highway.ttf", "Acknowledge TT BRK.ttf"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(credit.count(files[i])) << files[i];
        EXPECT_EQ(AboutText.AboutLines[size_t(21 + i)], credit[files[i]]) << files[i];
    }
}

namespace {

int TenPerLetter(const std::string& s) { return 10 * int(s.size()); }

std::string Words(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += (all.empty() ? "" : " ") + l;
    return all;
}

// The panel's width at a screen width, as the front end lays it out.
int PanelWidthAt(int screenWidth) { return screenWidth < 900 ? 415 : 335; }

// Bright text pixels in the columns just outside the panel (left and right of
// it), from the first About line down: the backdrop there is dark and blue.
int TextPixelsBesideThePanel() {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!plat::ReadPixels(px, w, h)) return -1;
    const int panel = PanelWidthAt(Screen.ScreenWidth), right = Screen.VirtualWidth - 5, left = right - panel;
    const int y0 = 115 * h / Screen.VirtualHeight, y1 = (Screen.VirtualHeight - 5) * h / Screen.VirtualHeight;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) {
            const int vx = x * Screen.VirtualWidth / w;
            const bool beside = (vx >= left - 40 && vx < left) || vx >= right;
            if (beside && (px[size_t(y * w + x)] >> 16 & 255) > 150) ++n;
        }
    return n;
}

}  // namespace

TEST(AboutText, WrapKeepsEveryLetterWithinTheWidth) {
    const struct {
        const char* line;
        int width;
        std::vector<std::string> want;
    } cases[] = {
        {"fits as it is", 130, {"fits as it is"}},
        {"Font : Bebas Neue Bold by Ryoichi Tsunekawa", 300, {"Font : Bebas Neue Bold by", "Ryoichi Tsunekawa"}},
        {"one two three", 70, {"one two", "three"}},
        {"abcdefghij klm", 50, {"abcde", "fghij", "klm"}},  // a word too wide alone
        {"a  b", 20, {"a", "b"}},
        {"   ", 10, {""}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> got = WrapToWidth(c.line, c.width, TenPerLetter);
        EXPECT_EQ(got, c.want) << c.line;
        for (const std::string& piece : got) EXPECT_LE(TenPerLetter(piece), c.width) << c.line;
    }
}

// Measured with the fonts the game loads at each offered mode: each line as
// drawn is inside the panel, the last one above its bottom, and no word is
// lost. 800 x 600 is the smallest mode, 3840 x 2160 the largest offered here.
TEST(AboutText, EveryLineFitsThePanelAtEveryOfferedResolution) {
    TempProgramDir dir;
    VirtualMachine vm;
    const std::vector<plat::DisplayMode> modes = {
        {800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 800, 32, 60}, {1920, 1080, 32, 60}, {3840, 2160, 32, 60}};
    plat::SetFakeModes(&modes);
    ASSERT_TRUE(StartUp());
    std::vector<std::string> original(AboutText.AboutLines.begin() + 1, AboutText.AboutLines.begin() + AboutText.AboutCount + 1);
    ASSERT_EQ(Screen.ModeCount, int(modes.size()));
    for (int m = 1; m <= Screen.ModeCount; ++m) {
        Config.Settings[Width] = Screen.ModeWidths[m];
        Config.Settings[Height] = Screen.ModeHeights[m];
        ApplyGraphics();
        ASSERT_EQ(Screen.ScreenWidth, Screen.ModeWidths[m]);
        SCOPED_TRACE(std::to_string(Screen.ScreenWidth) + "x" + std::to_string(Screen.ScreenHeight));
        UseFont(1, 2);
        const int panel = PanelWidthAt(Screen.ScreenWidth);
        if (Screen.ScreenWidth == 800) {
            EXPECT_GT(plat::TextWidth(AboutText.AboutLines[23]), panel) << "the credit that stuck out: " << AboutText.AboutLines[23];
        }
        const std::vector<std::string> lines = AboutLinesToFit(panel);
        for (const std::string& l : lines) EXPECT_LE(plat::TextWidth(l), panel - 2 * AboutMargin) << l;
        EXPECT_LE(115 + 20 * int(lines.size() - 1) + plat::TextHeight("Ag"), Screen.VirtualHeight - 5);
        EXPECT_EQ(Words(lines), Words(original));
    }
    plat::SetFakeModes(nullptr);
}

// In pixels: the About tab at the smallest and the largest mode draws no
// text beside the panel.
TEST(AboutText, NoTextBesideThePanelOnScreen) {
    TempProgramDir dir;
    VirtualMachine vm;
    const std::vector<plat::DisplayMode> modes = {{800, 600, 32, 60}, {3840, 2160, 32, 60}};
    plat::SetFakeModes(&modes);
    ASSERT_TRUE(StartUp());
    for (const plat::DisplayMode& mode : modes) {
        SCOPED_TRACE(std::to_string(mode.width));
        Config.Settings[Width] = mode.width;
        Config.Settings[Height] = mode.height;
        ApplyGraphics();
        Front = {};
        Front.CurrentTab = 2;
        Front.SlideStep = 31;  // the panel's last step in: then it rests
        FrontEndFrame();
        FrontEndFrame();
        EXPECT_EQ(TextPixelsBesideThePanel(), 0);
    }
    plat::SetFakeModes(nullptr);
}
