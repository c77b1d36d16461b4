// Setup.ini: the forgiving reader and the byte-exact, atomic writer.
#include <gtest/gtest.h>

#include <random>


#include "core/log.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "tests/harness.h"

namespace {
// Puts the shared Config back to its defaults, so no case sees values that an earlier one left.
// The two driver names give AudioDriver lines something to match and give the writer a list to
// print.
struct Fresh {
    Fresh() {
        DefaultSettings();
        DefaultBindings();
        Config.DriverGiven = 0;
        Config.AudioDriverNames = {"pulseaudio", "alsa"};
    }
};
}  // namespace

TEST(SetupFile, DefaultFileByteForByte) {
    Fresh f;
    // Index 1 of the two names is alsa, so the file says AudioDriver = alsa and then lists each
    // known name on a ; line.
    Config.Settings[AudioDriver] = 1;
    // Byte-exact: CR LF endings and spaces around = except on Width, Height and Key. A blank line
    // follows each section but the last, and the defaults give eight Key lines.
    const std::string want =
        "[Graphics]\r\nFullscreen = False\r\nGFX Engine = OpenGL\r\nWidth=800\r\nHeight=600\r\n\r\n"
        "[Audio]\r\nMaster = 50\r\nSound = 50\r\nMusic = 50\r\nAudioDriver = alsa\r\n"
        "; AudioDriver = pulseaudio\r\n; AudioDriver = alsa\r\n\r\n"
        "[Controls]\r\nKey=0,38\r\nKey=3,37\r\nKey=5,39\r\nKey=8,40\r\nKey=10,90\r\nKey=11,88\r\n"
        "Key=12,67\r\nKey=13,86\r\n";
    EXPECT_EQ(SetupText(), want);
}

TEST(SetupFile, WrittenVariants) {
    Fresh f;
    Config.Settings[Fullscreen] = 1;
    Config.Settings[GfxEngine] = 2;
    // ESS is written only when it is set, with its trailing remark, between Height and the blank
    // line that ends the section.
    Config.Settings[ESS] = 1;
    // Index 99 is the highest binding that reaches the file, and it comes last.
    Config.Bindings[99] = 301;
    Config.Bindings[100] = 5;  // never written
    const std::string text = SetupText();
    EXPECT_NE(text.find("Fullscreen = True\r\nGFX Engine = DX7\r\n"), std::string::npos);
    EXPECT_NE(text.find("Height=600\r\nESS=1 ; This is a slow system, and things must run a wee bit slower for it.  "
                        "Awww..\r\n\r\n[Audio]"),
              std::string::npos);
    // Twelve is the length of "Key=99,301\r\n", so binding 99 ends the file.
    EXPECT_EQ(text.substr(text.size() - 12), "Key=99,301\r\n");
    // GfxEngine values 0, 1 and 2 are written as OpenGL, DX9 and DX7.
    Config.Settings[GfxEngine] = 1;
    EXPECT_NE(SetupText().find("GFX Engine = DX9\r\n"), std::string::npos);
}

TEST(SetupFile, ReadRules) {
    struct Case {
        std::string text;
        int slot;  // the Settings slot checked
        int want;
    };
    // Keys match regardless of case and spaces, but not underscores. Fullscreen is true for on or
    // true in any case. The first of two lines for a key wins, and a minus sign is dropped from
    // numbers. $300 reads as hex 768. GFX Engine takes DX9 as 1, DX7 as 2 and anything else as 0.
    // Lines starting with ; and section headers are skipped.
    const Case cases[] = {
        {"fullscreen=on", Fullscreen, 1},
        {"FullScreen = True", Fullscreen, 1},
        {"FULLSCREEN=true", Fullscreen, 1},
        {"Fullscreen = Yes", Fullscreen, 0},
        {"Fullscreen = True\r\nFullscreen = False", Fullscreen, 1},
        {"Width = 1024x768", Width, 1024},
        {"Width=-1024", Width, 1024},
        {"Width=abc", Width, 0},
        {"Width", Width, 0},  // no "=": the value is the marker "-+-", which reads as 0
        {"Height=$300", Height, 768},
        {"ESS=0", ESS, 1},
        {"GFXEngine=dx7", GfxEngine, 2},
        {"GFX Engine = Dx9", GfxEngine, 1},
        {"Gfx_Engine=DX9", GfxEngine, 0},
        {"GFX Engine = OpenGL", GfxEngine, 0},
        {"Master = 50", Master, 50},
        {"Sound=-20", Sound, 20},
        {"  music =  7 ", Music, 7},
        {"[Graphics]\n; Width=10\n\nWidth=640\n", Width, 640},
        {std::string("Width=1\0Width=2\nHeight=3", 24), Width, 1},
        {std::string("Height=1\0\nHeight=2", 19), Height, 2},
    };
    for (const Case& c : cases) {
        // Fresh defaults for each case, so each slot's value comes only from that case's text.
        Fresh f;
        ApplySetupText(c.text);
        EXPECT_EQ(Config.Settings[c.slot], c.want) << c.text;
    }
}

TEST(SetupFile, KeyLines) {
    struct Case { std::string text; int index; int want; };
    // Index and value both lose a minus sign. An index of 100 or more drops the whole line,
    // leaving binding 0 at its default 38. A bare Key sets binding 0 to 0, because the marker
    // reads as 0 for both numbers.
    const Case cases[] = {
        {"Key=0,87", 0, 87},      {"Key=-3,-65", 3, 65}, {"Key=99,300", 99, 300},
        {"Key=100,87", 0, 38},    {"Key=120,5", 0, 38},  {"Key", 0, 0},
        {"Key=abc,44", 0, 44},    {"KEY = 5 , 77", 5, 77},
    };
    for (const Case& c : cases) {
        Fresh f;
        ApplySetupText(c.text);
        EXPECT_EQ(Config.Bindings[c.index], c.want) << c.text;
        // Slot 100 lies past every index a line can reach, so it must stay 0 whatever the line
        // says.
        EXPECT_EQ(Config.Bindings[100], 0);
    }
}

TEST(SetupFile, AudioDriverLine) {
    Fresh f;
    Config.AudioDriverNames = {"alsa", "pulseaudio", "alsa"};
    ApplySetupText("AudioDriver = alsa");
    // DriverGiven marks that an AudioDriver line was read; it is set even when no name matches, as
    // the second half shows.
    EXPECT_EQ(Config.DriverGiven, 1);
    EXPECT_EQ(Config.Settings[AudioDriver], 2) << "the last exact match wins";
    Fresh g;
    ApplySetupText("AudioDriver = ALSA");
    EXPECT_EQ(Config.DriverGiven, 1);
    EXPECT_EQ(Config.Settings[AudioDriver], 0) << "names match case-sensitively";
}

TEST(SetupFile, JunkNeverCrashes) {
    Fresh f;
    // A fixed seed makes the junk the same on every run, so a crash repeats.
    std::mt19937 rng(275);
    std::string junk(200000, '\0');
    for (char& c : junk) c = char(rng());
    // Ten million nines go through the wrapping number reader, and a Key line of 100000 = signs
    // goes through the field splitter.
    junk += "\nWidth=" + std::string(10 * 1024 * 1024, '9') + "\n";
    junk += "Key=" + std::string(100000, '=') + "\n";
    ApplySetupText(junk);
    SUCCEED();
}

TEST(SetupFile, RoundTripThroughTheFile) {
    TempProgramDir dir;
    Fresh f;
    Config.Settings[Width] = 1024;
    Config.Settings[Height] = 768;
    Config.Settings[Fullscreen] = 1;
    Config.Bindings[ControlUp] = 87;
    // WriteSetup writes ../Setup.ini from the working folder, so from 275/ the file lands where
    // dir reads Setup.ini.
    ASSERT_TRUE(plat::ChangeDir(dir.files + "275/"));
    ASSERT_TRUE(WriteSetup());
    // The writer goes through Setup.ini.tmp, and after a success no temporary file is left behind.
    EXPECT_FALSE(dir.Exists("Setup.ini.tmp"));
    const std::string written = dir.Read("Setup.ini");
    Fresh g;
    ApplySetupText(written);
    EXPECT_EQ(Config.Settings[Width], 1024);
    EXPECT_EQ(Config.Settings[Fullscreen], 1);
    EXPECT_EQ(Config.Bindings[ControlUp], 87);
    // Reading and then writing gives back the same bytes, so the round trip neither loses nor
    // reorders anything.
    EXPECT_EQ(SetupText(), written);
}

TEST(SetupFile, FailedWriteIsLoggedAndKeepsTheOldFile) {
    TempProgramDir dir;
    Fresh f;
    // An existing file whose bytes must survive the failed write.
    dir.Write("Setup.ini", "old");
    ASSERT_TRUE(plat::ChangeDir(dir.files + "275/"));
    OpenDebugLog();  // Debug.txt in 275/ for this test
    bool written;
    {
        // Makes the write of the settings (some 400 bytes) fail; the log,
        // written as each line comes, stays below it.
        FileSizeLimit limit(100);
        written = WriteSetup();
    }
    EXPECT_FALSE(written);
    CloseDebugLog();
    // The failed write left the old file's bytes untouched.
    EXPECT_EQ(dir.Read("Setup.ini"), "old");
    // The failure is logged with the file's name.
    EXPECT_NE(dir.Read("275/Debug.txt").find("Setup.ini"), std::string::npos);
}

TEST(SetupFile, EveryNumberIsHeldToItsRangeWhenReadAndWhenWritten) {
    // value points into the shared Config, and each case's Fresh resets the object it points at,
    // so the pointers stay valid across cases.
    struct Case { std::string line; int* value; int want; };
    const Case cases[] = {
        {"Master = 100000", &Config.Settings[Master], 100},
        {"Master = 100", &Config.Settings[Master], 100},
        {"Sound = -2147483648", &Config.Settings[Sound], 0},    // its absolute value does not fit: read as 0
        {"Sound = 99999999999", &Config.Settings[Sound], 100},  // wraps to 1215752191
        {"Music = $7FFFFFFF", &Config.Settings[Music], 100},
        {"Music = 0", &Config.Settings[Music], 0},
        {"Width = 99999", &Config.Settings[Width], 16384},
        {"Height = -2147483648", &Config.Settings[Height], 0},
        {"Height = 1080", &Config.Settings[Height], 1080},
        {"Key=0,87", &Config.Bindings[0], 87},                  // a key
        {"Key=1,303", &Config.Bindings[1], 303},                // joystick 1, an axis direction
        {"Key=2,370", &Config.Bindings[2], 370},                // joystick 2, the hat up
        {"Key=4,485", &Config.Bindings[4], 485},                // joystick 4, a button
        {"Key=0,256", &Config.Bindings[0], 38},                 // no input has these: the line is ignored
        {"Key=0,299", &Config.Bindings[0], 38},
        {"Key=0,500", &Config.Bindings[0], 38},
        {"Key=0,2147483647", &Config.Bindings[0], 38},
        {"Key=0,0", &Config.Bindings[0], 0},                    // "none" stays possible
    };
    for (const Case& c : cases) {
        Fresh f;
        ApplySetupText(c.line);
        EXPECT_EQ(*c.value, c.want) << c.line;
    }
    // Whatever a value was set to meanwhile, the file holds it clamped.
    Fresh f;
    // These are set past their ranges directly, without the reader, to show that the writer clamps
    // as well. 100000 prints as 100, -5 as 0 and 2^30 as 16384, and the binding 12345, which
    // matches no input, is left out.
    Config.Settings[Master] = 100000;
    Config.Settings[Sound] = -5;
    Config.Settings[Width] = 1 << 30;
    Config.Bindings[7] = 12345;
    const std::string text = SetupText();
    EXPECT_NE(text.find("Master = 100\r\nSound = 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Width=16384\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Key=7,"), std::string::npos) << text;
}

TEST(SetupFile, HandWrittenFixtureReadsToItsValuesAndWritesTheSameBytes) {
    // tests/fixtures/Setup.ini was typed from the file's layout rules, with a
    // binding of each kind; the program did not write it.
    std::string fixture;
    // MRD_SOURCE_DIR locates the source tree, so the fixture is read from there and not from the
    // working folder.
    ASSERT_TRUE(plat::ReadFile(std::string(MRD_SOURCE_DIR) + "/tests/fixtures/Setup.ini", fixture));
    Fresh f;
    // dummy sits at index 1, the value the fixture's AudioDriver line must produce.
    Config.AudioDriverNames = {"pulseaudio", "dummy"};
    ApplySetupText(fixture);
    EXPECT_EQ(Config.Settings[Fullscreen], 1);
    EXPECT_EQ(Config.Settings[GfxEngine], 1);
    EXPECT_EQ(Config.Settings[Width], 1024);
    EXPECT_EQ(Config.Settings[Height], 768);
    EXPECT_EQ(Config.Settings[ESS], 1);
    EXPECT_EQ(Config.Settings[Master], 80);
    EXPECT_EQ(Config.Settings[Sound], 65);
    EXPECT_EQ(Config.Settings[Music], 0);
    EXPECT_EQ(Config.Settings[AudioDriver], 1);
    EXPECT_EQ(Config.DriverGiven, 1);
    EXPECT_EQ(Config.Bindings[0], 87);
    EXPECT_EQ(Config.Bindings[20], 303);
    EXPECT_EQ(Config.Bindings[30], 370);
    EXPECT_EQ(Config.Bindings[70], 485);
    // The writer reproduces the hand-typed bytes exactly, so the layout rules and the writer
    // agree.
    EXPECT_EQ(SetupText(), fixture);
}
