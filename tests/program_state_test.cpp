// One reset for the whole program: after a game, changed settings and new
// scores, ResetProgramState() gives back exactly the state of a fresh start,
// and every program-wide value declared in a header is part of that check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "audio/music.h"
#include "audio/sfx.h"
#include "core/identity.h"
#include "core/program.h"
#include "core/random.h"
#include "core/settings.h"
#include "frontend/about.h"
#include "frontend/frontend.h"
#include "input/controls.h"
#include "menus/engine_test.h"
#include "menus/settings_panel.h"
#include "online/online.h"
#include "online/thttp.h"
#include "present/background.h"
#include "scores/score_file.h"
#include "scores/scramble.h"
#include "game/objects.h"
#include "game/play.h"
#include "present/draw.h"
#include "present/frame.h"
#include "present/messages.h"
#include "program/startup.h"
#include "program/state.h"
#include "scores/name_entry.h"
#include "scores/record.h"
#include "scores/scores.h"
#include "scores/table.h"
#include "tests/harness.h"
#include "tests/program_state.h"
#include "tests/swinging_player.h"

namespace fs = std::filesystem;

namespace {

// Names of the mutable program-wide values a header declares: every
// "extern" that is neither const nor a hook (a call the program installs).
std::set<std::string> DeclaredState(const std::string& header) {
    static const std::set<std::string> hooks = {"RunGame", "PopSoundHook", "PresenterHooks", "SelfTestHooks"};
    std::ifstream in(header);
    std::stringstream text;
    text << in.rdbuf();
    std::set<std::string> names;
    const std::regex decl(R"(^extern\s+(?!const\b)([^;(]*);)", std::regex::multiline);
    const std::string all = text.str();
    for (std::sregex_iterator it(all.begin(), all.end(), decl), end; it != end; ++it) {
        // "T a, b[4]" -> a, b: the last identifier before each comma or bracket.
        std::string body = (*it)[1];
        body = std::regex_replace(body, std::regex(R"(\[[^\]]*\])"), "");
        body = std::regex_replace(body, std::regex(R"(<[^>]*>+)"), "");
        std::stringstream parts(body);
        std::string part;
        while (std::getline(parts, part, ',')) {
            std::smatch m;
            if (std::regex_search(part, m, std::regex(R"(([A-Za-z_]\w*)\s*$)")) && !hooks.count(m[1]))
                names.insert(m[1]);
        }
    }
    return names;
}

}  // namespace

TEST(ProgramState, EveryDeclaredValueHasARowInTheStateTable) {
    std::map<std::string, std::set<std::string>> tabled;
    for (const StateRow& row : ProgramStateTable())
        tabled[row.subsystem].insert(row.names.begin(), row.names.end());
    const std::string src = std::string(MRD_SOURCE_DIR) + "/";
    int headersWithState = 0;
    for (const char* folder : {"core", "present", "input", "audio", "scores", "game", "menus", "online", "frontend",
                               "program"}) {
        if (!fs::exists(src + folder)) continue;
        for (const auto& e : fs::directory_iterator(src + folder)) {
            if (e.path().extension() != ".h") continue;
            const std::string header = std::string(folder) + "/" + e.path().filename().string();
            const std::set<std::string> declared = DeclaredState(e.path().string());
            if (declared.empty()) continue;
            ++headersWithState;
            for (const std::string& name : declared)
                EXPECT_TRUE(tabled[header].count(name))
                    << header << " declares " << name
                    << ": reset it in that header's reset and add it to the table in tests/program_state.cpp";
            for (const std::string& name : tabled[header])
                EXPECT_TRUE(declared.count(name)) << header << " no longer declares " << name;
        }
    }
    EXPECT_EQ(size_t(headersWithState), ProgramStateTable().size()) << "a table row names a header without state";
}

// A real start, a game with a swinging player, changed settings and scores,
// then every value that is still at its start changed by hand: every row of
// the table differs from a fresh start. ResetProgramState() must bring every
// row back, so leaving out any subsystem's reset fails here.
TEST(ProgramState, ResetAfterAGameGivesBackAFreshStart) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    SwingingPlayer player;
    uint64_t lastFrame = ~uint64_t(0);
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& in) {
        if (frame != lastFrame) player.Decide(in);
        lastFrame = frame;
    };
    InGame = 1;
    Difficulty = 2;
    BeginGame();
    for (int i = 0; i < 900 && GameFrame() == 0; ++i) {}
    EXPECT_GT(GameScore, 0) << "the swinging player pops bubbles";
    RecordScore(GameScore, 0, 0);
    vm.input.onPoll = nullptr;

    Settings[Master] = 7;
    Bindings[ControlButton1] = KeySpace;
    AudioDriverNames.push_back("extra");
    PlayerName = "Dangle";
    OnlineUser = "someone";
    AddMessage("hello", 1);
    AddFloater(5, 10, 10, 255, 0, 0);
    PlaySfx(2);
    MusicSeed = 12345;
    SettingsOpen = 1;
    SettingsSlide = 20;
    HotKeysQuiet = 1;
    EngineTestBest = 4000;
    DrawLimit[1] = 1234;
    PointerX = 17;
    GameEnd = 99;
    NameEntryActive = 1;
    GameAwaitingName.waiting = true;
    GraphScroll = 8;
    DefaultScrambleKey += "x";
    JoyCount = 1;
    JoyNames[1] = "pad";
    JoyPort[2] = 3;
    JoyIdentity[2] = "gone";
    SlideStep = 5;
    FieldFocus = 1;
    ThttpReplyCap = 5;
    ThttpTrustFile = "ca.pem";
    AutoLoginTried = 1;
    OnlinePending.kind = OnlineTableRequest;
    OnlinePending.http = std::make_unique<Thttp>();
    FrameLeavesTab = 1;
    AboutLines[40] = "more";
    BackgroundTarget[0] = 0.9f;
    ScoreFileUnreadable = true;

    const std::string fresh = FreshProgramState;
    auto rows = [](const std::string& all) {
        std::vector<std::string> lines;
        std::stringstream s(all);
        for (std::string l; std::getline(s, l);) lines.push_back(l);
        return lines;
    };
    const std::vector<std::string> freshRows = rows(fresh), dirtyRows = rows(DescribeProgramState());
    ASSERT_EQ(freshRows.size(), dirtyRows.size());
    for (size_t i = 0; i < freshRows.size(); ++i)
        EXPECT_NE(dirtyRows[i], freshRows[i]) << "the scenario leaves " << ProgramStateTable()[i].subsystem
                                              << " at its start, so it cannot show a missing reset";

    ResetProgramState();
    const std::vector<std::string> resetRows = rows(DescribeProgramState());
    for (size_t i = 0; i < freshRows.size(); ++i)
        EXPECT_EQ(resetRows[i], freshRows[i]) << ProgramStateTable()[i].subsystem << " is not reset";
    plat::Shutdown();
}
