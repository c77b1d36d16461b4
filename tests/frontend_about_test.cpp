// The About text: its fixed lines, and font credits that match the fonts
// actually shipped (Files/Common/FONTS.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/fields.h"
#include "core/program.h"
#include "frontend/about.h"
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
