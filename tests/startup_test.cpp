// Start-up: the log of a first run, the loading hold, the audio driver choice.
#include <gtest/gtest.h>

#include "core/display.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "program/startup.h"
#include "tests/harness.h"

TEST(StartUp, FirstRunLogsHeaderAndRequestedResolution) {
    TempProgramDir dir;
    VirtualMachine vm;
    // A fresh folder with no Setup.ini is a first run.
    ASSERT_TRUE(StartUp());
    const std::vector<std::string> lines = LogLines(dir);
    const std::vector<std::string> head = {"Vossberk's Plinthwork Engine",
                                           "----------------------------",
                                           "Week #275",
                                           "----------------------------",
                                           "#275 : Mr Dangleton",
                                           "----------------------------",
                                           "",
                                           "Loading",
                                           "Setting Audio Driver",
                                           "Set Audio Driver",
                                           "",
                                           "\tRequested Resolution : 800x600",
                                           "\tSetup Loaded",
                                           "",
                                           "Grabbing Previous Scores",
                                           ""};
    // The log must begin with exactly these lines. Later lines may vary, but the last one is
    // checked separately.
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(head.size())), head);
    // The header text and the dashed rule under it are both 28 characters long.
    EXPECT_EQ(lines[0].size(), 28u);
    // With no setup file present, "Reading Setup File" must never be logged, even though "Setup
    // Loaded" still is.
    for (const std::string& l : lines) EXPECT_NE(l, "\tReading Setup File");
    EXPECT_EQ(lines.back(), "Finished Loading");
    EXPECT_FALSE(dir.Exists("Setup.ini")) << "start-up never writes the settings";
    EXPECT_FALSE(dir.Exists("275/crash.dat"));
}

TEST(StartUp, LoadingFrameHeldFor2500msAfterTheDisplayWasRequested) {
    TempProgramDir dir;
    VirtualMachine vm;
    // The virtual clock moves forward instantly on each sleep, so the hold is measured without any
    // real waiting.
    const uint32_t before = vm.clock.now;
    ASSERT_TRUE(StartUp());
    // The hold must be at least 2500 ms and under 2600 ms of virtual time.
    EXPECT_GE(vm.clock.now - before, 2500u);
    EXPECT_LT(vm.clock.now - before, 2600u);
}

TEST(StartUp, MissingFilesFolderFailsCleanly) {
    TempProgramDir dir;
    VirtualMachine vm;
    // Pointing the executable folder at a path that does not exist must make StartUp return false.
    plat::SetExeDir("/tmp/no-such-mrd-folder/");
    EXPECT_FALSE(StartUp());
}

TEST(AudioDriver, Preference) {
    struct Case { std::vector<std::string> names; int want; };
    // Each case gives the offered driver names and the index PreferredAudioDriver must return. An
    // empty list must give 0.
    const Case cases[] = {
        {{"FreeSound", "DirectSound", "OpenAL Soft"}, 1},
        {{"OpenAL Soft", "FreeAudio"}, 0},
        {{"DirectSound", "FreeAudio", "Direct Music"}, 2},
        {{"pulseaudio", "alsa", "freeish"}, 2},
        {{"pulseaudio", "alsa"}, 0},
        {{}, 0},
    };
    // The name count is streamed into the message so that a failing case can be identified.
    for (const Case& c : cases) EXPECT_EQ(PreferredAudioDriver(c.names), c.want) << c.names.size();
}

TEST(AudioDriver, NamedDriverNotOfferedKeepsIndexAndSkipsPreference) {
    TempProgramDir dir;
    VirtualMachine vm;
    const std::vector<std::string> names = {"FreeAudio", "DirectSound"};
    // Installs a fake driver list. The pointer must stay valid until it is set back to nullptr at
    // the end.
    plat::SetFakeAudioDrivers(&names);
    dir.Write("Setup.ini", "AudioDriver = NoSuchDriver\r\n");
    ASSERT_TRUE(StartUp());
    // A driver named in Setup.ini counts as given even when it is not offered. The index then
    // stays 0 instead of the preference moving it.
    EXPECT_EQ(Config.DriverGiven, 1);
    EXPECT_EQ(Config.Settings[AudioDriver], 0);
    plat::SetFakeAudioDrivers(nullptr);
}
