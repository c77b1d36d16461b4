// state.cpp — one reset for the whole program and the hooks it installs.
#include "program/state.h"

#include "audio/music.h"
#include "audio/sfx.h"
#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/setup_file.h"
#include "frontend/about.h"
#include "frontend/frontend.h"
#include "game/objects.h"
#include "game/play.h"
#include "input/controls.h"
#include "menus/engine_test.h"
#include "menus/pause_menu.h"
#include "menus/screenshot.h"
#include "menus/settings_panel.h"
#include "online/online.h"
#include "online/thttp.h"
#include "present/background.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "program/apply_graphics.h"
#include "program/shutdown.h"
#include "scores/name_entry.h"
#include "scores/record.h"
#include "scores/score_file.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "scores/table.h"

void ResetProgramState() {
    // Every subsystem's state back to its start values, from the ground up.
    // The log's file is closed, not just forgotten.
    CloseDebugLog();
    DebugFile = {};
    Config = {};
    Identity = {};
    Program = {};
    Screen = {};
    Assets = {};
    ProgramRandom = {};
    Drawing = {};
    Frame = {};
    Messages = {};
    Backdrop = {};
    Joypads = {};
    Effects = {};
    MusicBox = {};
    ScoreBook = {};
    ScoreFile = {};
    ScrambleKeys = {};
    TableView = {};
    NameEntry = {};
    Recording = {};
    Game = {};
    Panel = {};
    SelfTest = {};
    HttpLimits = {};
    Online = {};
    AboutText = {};
    Front = {};
}

// The way out of every loop: a game waiting in name entry is recorded
// (with the name typed so far) before the farewell.
static void EndProgram() {
    RecordWaitingGame();
    Farewell();
}

void InstallProgramHooks() {
    PresenterHooks.pauseMenu = PauseMenu;
    PresenterHooks.screenshot = TakeScreenshot;
    PresenterHooks.settingsPanel = SettingsPanel;
    PresenterHooks.musicTick = MusicTick;
    PresenterHooks.writeSetup = WriteSetup;
    PresenterHooks.applyGraphics = ApplyGraphics;
    PresenterHooks.farewell = EndProgram;
    PresenterHooks.joysticks = RefreshJoysticks;
    RunGame = PlayGame;
}
