// One reset for the whole program. Every program-wide value a header
// declares sits in its subsystem's state struct, whose members carry their
// start values, and ResetProgramState() assigns each struct a fresh one: a
// value left out of a reset cannot happen. These tests check the shape that
// makes it so, and that a reset after a real game gives a fresh start back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "audio/music.h"
#include "audio/sfx.h"
#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "frontend/about.h"
#include "frontend/frontend.h"
#include "game/objects.h"
#include "game/play.h"
#include "input/controls.h"
#include "menus/engine_test.h"
#include "menus/settings_panel.h"
#include "online/online.h"
#include "online/thttp.h"
#include "present/background.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "program/startup.h"
#include "program/state.h"
#include "scores/name_entry.h"
#include "scores/record.h"
#include "scores/score_file.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "scores/table.h"
#include "tests/harness.h"
#include "tests/swinging_player.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file as text; a file that cannot be opened gives an empty string, which makes the
// search for the reset body below fail.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Calls the program installs, not state.
const std::set<std::string> Hooks = {"RunGame", "PopSoundHook", "PresenterHooks", "SelfTestHooks"};

// The mutable program-wide declarations of a header: "extern" and neither
// const nor a hook, as the text after "extern".
std::vector<std::string> DeclaredState(const std::string& text) {
    std::vector<std::string> found;
    // Matches a line that starts with extern, is not const, and reaches its semicolon with no
    // parenthesis, so function declarations are skipped. For example, "extern MusicState
    // MusicBox;" gives "MusicState MusicBox".
    const std::regex decl(R"(^extern\s+(?!const\b)([^;(]*);)", std::regex::multiline);
    for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it) {
        std::smatch name;
        const std::string body = (*it)[1];
        // The last identifier of a declaration is its name, and a name in Hooks is skipped, e.g. a
        // body ending in RunGame.
        if (std::regex_search(body, name, std::regex(R"(([A-Za-z_]\w*)\s*$)")) && Hooks.count(name[1])) continue;
        found.push_back(body);
    }
    return found;
}

}  // namespace

// Every header's state is one object of a struct that header declares
// ("extern MusicState MusicBox;"), and ResetProgramState() gives each of
// them a fresh one ("MusicBox = {};").
TEST(ProgramState, EveryDeclaredValueIsAStateStructThatTheResetAssigns) {
    const std::string src = std::string(MRD_SOURCE_DIR) + "/";
    const std::string reset = ReadText(src + "program/state.cpp");
    const size_t body = reset.find("void ResetProgramState() {");
    ASSERT_NE(body, std::string::npos);
    // The body runs from the signature to the first closing brace at the start of a line, so a
    // brace in column 0 inside the body would cut it short.
    const std::string resetBody = reset.substr(body, reset.find("\n}\n", body) - body);
    std::set<std::string> objects;
    // Only headers in these folders are checked; the tests folder, for one, is not scanned.
    for (const char* folder : {"core", "present", "input", "audio", "scores", "game", "menus", "online", "frontend",
                               "program"}) {
        for (const auto& e : fs::directory_iterator(src + folder)) {
            if (e.path().extension() != ".h") continue;
            const std::string header = std::string(folder) + "/" + e.path().filename().string();
            const std::string text = ReadText(e.path().string());
            for (const std::string& decl : DeclaredState(text)) {
                std::smatch m;
                // Only "Type Object" made of two bare identifiers passes. A qualified type, a
                // template, an array or an initializer fails here, and the ASSERT ends the whole
                // test at the first such declaration.
                ASSERT_TRUE(std::regex_match(decl, m, std::regex(R"(([A-Za-z_]\w*)\s+([A-Za-z_]\w*))")))
                    << header << " declares \"" << decl << "\" outside a state struct: make it a member of the "
                    << "header's state struct, with its start value";
                const std::string type = m[1], object = m[2];
                // The struct must be defined in the same header, written exactly as "struct Type
                // {".
                EXPECT_NE(text.find("struct " + type + " {"), std::string::npos)
                    << header << ": " << object << " is a " << type << ", a struct declared elsewhere";
                // The reset line is searched as plain text with a four-space indent, so a
                // differently formatted assignment is not counted.
                EXPECT_NE(resetBody.find("    " + object + " = {};"), std::string::npos)
                    << header << " declares " << object << ": ResetProgramState() must assign it a fresh one";
                objects.insert(object);
            }
        }
    }
    // A floor on the count keeps a wrong path, or a regex that matches nothing, from passing with
    // no checks at all.
    EXPECT_GE(objects.size(), 25u) << "the search found the subsystems' state";
}

// A real start, a game with a swinging player, changed settings and scores,
// and at least one value of every state struct away from its start; then
// ResetProgramState() puts each of them back.
TEST(ProgramState, ResetAfterAGameGivesBackAFreshStart) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    SwingingPlayer player;
    // Starting at the largest value makes the first poll always decide. Later polls of the same
    // frame are ignored, so the player decides once per frame.
    uint64_t lastFrame = ~uint64_t(0);
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& in) {
        if (frame != lastFrame) player.Decide(in);
        lastFrame = frame;
    };
    Program.InGame = 1;
    Program.Difficulty = 2;
    BeginGame();
    // The loop has no body: GameFrame advances the game, and up to 900 frames run unless it
    // returns non-zero first.
    for (int i = 0; i < 900 && GameFrame() == 0; ++i) {}
    EXPECT_GT(Game.GameScore, 0) << "the swinging player pops bubbles";
    RecordScore(Game.GameScore, 0, 0, &Game.GameReplay);
    // The callback holds player and lastFrame by reference, so it is cleared before anything else
    // can poll.
    vm.input.onPoll = nullptr;

    // Each assignment below moves a value that a probe reads away from its start value.
    Config.Settings[Master] = 7;
    Config.Bindings[ControlButton1] = KeySpace;
    Config.AudioDriverNames.push_back("extra");
    Identity.PlayerName = "Dangle";
    ScoreBook.OnlineUser = "someone";
    AddMessage("hello", 1);
    AddFloater(5, 10, 10, 255, 0, 0);
    PlaySfx(2);
    Rand(0, 10);  // the program-wide stream (the game draws from its own)
    MusicBox.MusicSeed = 12345;
    MusicBox.MusicRandom.Seed(99);
    Frame.SettingsOpen = 1;
    Panel.SettingsSlide = 20;
    SelfTest.EngineTestBest = 4000;
    Drawing.DrawLimit[1] = 1234;
    Game.GameEnd = 99;
    NameEntry.NameEntryActive = 1;
    Recording.GameAwaitingName.waiting = true;
    Recording.BestTable[3] = 8;
    TableView.GraphScroll = 8;
    ScrambleKeys.DefaultScrambleKey += "x";
    Joypads.JoyPort[2] = 3;
    Front.SlideStep = 5;
    Online.FieldFocus = 1;
    Online.OnlineCount = 2;
    HttpLimits.ThttpReplyCap = 5;
    AboutText.AboutLines[40] = "more";
    Backdrop.BackgroundTarget[0] = 0.9f;
    ScoreFile.ScoreFileUnreadable = true;
    Screen.ModeCount = 3;
    Assets.OrbImage = 77;
    DebugFile.DebugLogPath = "somewhere";
    HttpLimits.ThttpTrustFile = "ca.pem";
    Online.AutoLoginTried = 1;
    Online.OnlinePending.kind = OnlineTableRequest;
    Online.OnlinePending.http = std::make_unique<Thttp>();

    // One value of each struct, as a fresh struct of its kind has it.
    struct Probe {
        const char* object;
        std::function<bool()> fresh;
    };
    // Each probe reads one or two values of one state struct. It says whether they match a freshly
    // built struct of that kind, or the empty or zero value a fresh one is taken to have.
    const Probe probes[] = {
        {"Config", [] { return Config.Settings == SettingsState{}.Settings && Config.AudioDriverNames.empty(); }},
        {"Identity", [] { return Identity.PlayerName == IdentityState{}.PlayerName; }},
        {"DebugFile", [] { return DebugFile.DebugLogPath.empty() && DebugFile.DebugLog == 0; }},
        {"Program", [] { return Program.Difficulty == ProgramState{}.Difficulty; }},
        {"Screen", [] { return Screen.ModeCount == DisplayState{}.ModeCount; }},
        {"Assets", [] { return Assets.OrbImage == AssetState{}.OrbImage; }},
        {"ProgramRandom", [] { return ProgramRandom.state[0] == Random{}.state[0]; }},
        {"Drawing", [] { return Drawing.DrawLimit[1] == DrawingState{}.DrawLimit[1]; }},
        {"Frame", [] { return Frame.SettingsOpen == FrameState{}.SettingsOpen; }},
        {"Messages", [] { return Messages.MessageList.empty() && Messages.FloaterList.empty(); }},
        {"Backdrop", [] { return Backdrop.BackgroundTarget[0] == BackgroundState{}.BackgroundTarget[0]; }},
        {"Joypads", [] { return Joypads.JoyPort[2] == JoystickState{}.JoyPort[2]; }},
        {"Effects", [] { return Effects.SfxRingPosition == SfxState{}.SfxRingPosition; }},
        {"MusicBox", [] { return MusicBox.MusicSeed == 0 && MusicBox.MusicRandom.state[1] == Random{}.state[1]; }},
        {"ScoreBook", [] { return ScoreBook.ScoreList.empty() && ScoreBook.OnlineUser.empty(); }},
        {"ScoreFile", [] { return ScoreFile.ScoreFileUnreadable == ScoreFileState{}.ScoreFileUnreadable; }},
        {"ScrambleKeys", [] { return ScrambleKeys.DefaultScrambleKey.empty(); }},
        {"TableView", [] { return TableView.GraphScroll == TableState{}.GraphScroll; }},
        {"NameEntry", [] { return NameEntry.NameEntryActive == NameEntryState{}.NameEntryActive; }},
        {"Recording", [] { return !Recording.GameAwaitingName.waiting && Recording.BestTable[3] == 0; }},
        {"Game", [] {
             return Game.GameEnd == 0 && Game.BubbleList.empty() && Game.GameScore == 0 &&
                    Game.GameRandom.state[0] == Random{}.state[0] && Game.GameReplay.frames == 0;
         }},
        {"Panel", [] { return Panel.SettingsSlide == PanelState{}.SettingsSlide; }},
        {"SelfTest", [] { return SelfTest.EngineTestBest == EngineTestState{}.EngineTestBest; }},
        {"HttpLimits", [] { return HttpLimits.ThttpReplyCap == ThttpState{}.ThttpReplyCap && HttpLimits.ThttpTrustFile.empty(); }},
        {"Online", [] { return Online.FieldFocus == 0 && Online.OnlineCount == 0 && Online.AutoLoginTried == 0 && !Online.OnlinePending.http; }},
        {"AboutText", [] { return AboutText.AboutLines[40].empty(); }},
        {"Front", [] { return Front.SlideStep == FrontEndState{}.SlideStep; }},
    };
    // Before the reset every probe must report a change; a probe that already reads fresh would
    // pass after the reset without showing anything.
    for (const Probe& p : probes) EXPECT_FALSE(p.fresh()) << p.object << " is still at its start: the probe shows nothing";

    ResetProgramState();
    for (const Probe& p : probes) EXPECT_TRUE(p.fresh()) << p.object << " is not reset";
    plat::Shutdown();
}
