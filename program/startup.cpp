// startup.cpp — the start-up spine, in its fixed order.
#include "program/startup.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/fields.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "frontend/about.h"
#include "frontend/frontend.h"
#include "input/controls.h"
#include "online/online.h"
#include "platform/platform.h"
#include "present/frame.h"
#include "program/apply_graphics.h"
#include "program/state.h"
#include "scores/record.h"
#include "scores/scramble.h"

#ifndef MRD_INSTALLED_FILES
#define MRD_INSTALLED_FILES "../share/mrdangleton/Files/"
#endif

static bool StartUpEntered = false;  // a second entry of the program returns at once

int PreferredAudioDriver(const std::vector<std::string>& names) {
    int chosen = 0;
    bool any = false;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string u = Upper(names[i]);
        if (u.compare(0, 6, "OPENAL") == 0 || u.compare(0, 4, "FREE") == 0) {
            if (!any) { chosen = int(i); any = true; }
        } else if (u.compare(0, 6, "DIRECT") == 0) {
            chosen = int(i);
            any = true;
        }
    }
    return chosen;
}

void ChooseAudioDriver() {
    if (!Config.DriverGiven) Config.Settings[AudioDriver] = PreferredAudioDriver(Config.AudioDriverNames);
    LogLine("Setting Audio Driver");
    const int d = Config.Settings[AudioDriver];
    if (d >= 0 && d < int(Config.AudioDriverNames.size())) {
        const std::string& name = Config.AudioDriverNames[d];
        if (plat::AudioDriverExists(name)) {
            if (Upper(name).compare(0, 6, "OPENAL") != 0 || plat::OpenALInstalled())
                plat::SetAudioDriver(name);
        }
    }
    LogLine("Set Audio Driver");
    LogLine("");
}

std::string ChooseWriteFolder(bool filesWritable, const std::string& xdgDataHome, const std::string& home,
                              const std::string& accountHome) {
    if (filesWritable) return "";
    return plat::UserDataFolder(xdgDataHome, home, accountHome, "mrdangleton");
}

// Files/ (and the game's folder in it) as the place for the files the
// program writes, or the user's data folder when they are read-only.
static std::string SetUpWriteFolder(const std::string& filesDir) {
    const bool writable = plat::FolderWritable(filesDir) && plat::FolderWritable(filesDir + Identity.GameFolder);
    std::string folder = ChooseWriteFolder(writable, plat::EnvVar("XDG_DATA_HOME"), plat::EnvVar("HOME"),
                                           writable ? "" : plat::AccountHome());
    if (!folder.empty() && !plat::MakeFolders(folder + Identity.GameFolder)) {
        std::fprintf(stderr, "mrdangleton: cannot make the data folder %s\n", folder.c_str());
        folder.clear();
    }
    if (!writable && folder.empty())
        std::fprintf(stderr, "mrdangleton: %s is read-only and there is no data folder: nothing will be saved\n",
                     filesDir.c_str());
    plat::RedirectWrites(folder.empty() ? "" : filesDir, folder);
    return folder;
}

static void HoldLoadingFrame(uint32_t since) {
    while (plat::Millis() - since < 2500u) {
        const uint32_t left = 2500u - (plat::Millis() - since);
        plat::Sleep(int(left < 20u ? left : 20u));
    }
}

// Files/ beside the program, else where an install puts it.
static std::string FilesFolder() {
    const std::string beside = plat::ExeDir() + "Files/";
    if (plat::FolderExists(beside)) return beside;
    const std::string installed = plat::ExeDir() + MRD_INSTALLED_FILES;
    return plat::FolderExists(installed) ? installed : beside;
}

bool StartUp() {
    // 1. The platform runtime (and the data folder it needs).
    const std::string filesDir = FilesFolder();
    if (!plat::FolderExists(filesDir)) {
        std::fprintf(stderr, "mrdangleton: the data folder %s is missing; it must sit beside the program\n",
                     filesDir.c_str());
        return false;
    }
    if (!plat::Init()) {
        std::fprintf(stderr, "mrdangleton: could not start SDL (video, audio, input)\n");
        return false;
    }
    // 2.-12. Program-wide state and its defaults, and the calls upward.
    ResetProgramState();
    InstallProgramHooks();
    plat::SetCaption(Identity.WindowTitle);
    plat::SetWindowIcon(filesDir + Identity.GameFolder + "icon64.png");
    FillAboutText();  // 5.
    plat::ShowPointer(false);
    Frame.LastPresentTime = plat::Millis();
    SurveyJoysticks();
    BuildDefaultKey();  // 13.

    // 14. Into Files/, the debug log and its header (written to the user's
    // data folder when Files/ is read-only, as every file the program writes).
    plat::ChangeDir(filesDir);
    const std::string writeFolder = SetUpWriteFolder(filesDir);
    OpenDebugLog();
    const std::string dashes(28, '-');
    LogLine("Vossberk's Plinthwork Engine");
    LogLine(dashes);
    LogLine("Week #" + Str(WeekNumber));
    LogLine(dashes);
    LogLine(Identity.WindowTitle);
    LogLine(dashes);
    LogLine("");
    LogLine("Loading");
    if (!writeFolder.empty()) LogLine("\tFiles/ is read-only: writing to " + writeFolder);
    // Temporary files of saves cut short by a crash or a kill.
    const int leftovers = plat::RemoveTempLeftovers("./") + plat::RemoveTempLeftovers(Identity.GameFolder);
    if (leftovers > 0) LogLine("\tRemoved " + Str(leftovers) + " unfinished temporary file(s)");

    // 15.-17. Audio drivers and Setup.ini.
    Config.AudioDriverNames = plat::AudioDrivers();
    if (Config.AudioDriverNames.size() > 100) Config.AudioDriverNames.resize(100);
    if (plat::FileExists("Setup.ini")) ReadSetup();
    ChooseAudioDriver();

    // 18.-19.
    LogLine("\tRequested Resolution : " + Str(Config.Settings[Width]) + "x" + Str(Config.Settings[Height]));
    LogLine("\tSetup Loaded");
    LogLine("");
    LogLine("Grabbing Previous Scores");
    LogLine("");
    plat::ChangeDir(Identity.GameFolder);

    // 20.-23. The display and its assets; the loading frame stays 2.5 s.
    const uint32_t t = plat::Millis();
    ApplyGraphics();
    Program.MouseDriven = 0;
    Program.ControlPlayers = 4;
    Program.BadgeCount = 16;
    Program.InGame = 0;
    std::fill(std::begin(Recording.BestTable), std::end(Recording.BestTable), 0);
    LogLine("Finished Loading");
    HoldLoadingFrame(t);
    return true;
}

int ProgramMain() {
    if (StartUpEntered) return 0;
    StartUpEntered = true;
    if (!StartUp()) {
        plat::Shutdown();
        return 1;
    }
    FrontEnd();
    return 0;
}
