// Name entry: typing, refused characters, Backspace down to an empty name,
// the three ways to confirm, and an Enter still held from the game.
#include <gtest/gtest.h>

#include "core/identity.h"
#include "program/startup.h"
#include "scores/name_entry.h"
#include "scores/record.h"
#include "scores/score_file.h"
#include "scores/scores.h"
#include "tests/harness.h"

namespace {

// kind: 'c' type a character, 'd'/'u' key down/up, 'm'/'n' left button down/up.
struct Step {
    // Offset from the present count taken when the case starts; the step fires on the first poll
    // whose frame reaches start plus this value.
    uint64_t frame;
    char kind;
    int code;
};

}  // namespace

// Each case sets the starting name, optionally holds Enter, scripts input by frame, then runs
// EnterName, which returns only once the name is confirmed. In the first case, Backspace (code 8)
// deletes the single "A" and Escape (27) then confirms the empty name. The second case shows that
// '|', 0x263A and code 31 are refused, while 'x', 0xE9 and 'y' are kept.
TEST(NameEntry, TypesRefusesDeletesAndConfirms) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    const struct {
        const char* what;
        std::string before;
        bool enterHeld;
        std::vector<Step> steps;
        std::string after;
    } cases[] = {
        {"Backspace to empty, Escape confirms", "A", false, {{1, 'd', 8}, {2, 'u', 8}, {4, 'd', 27}, {6, 'u', 27}}, ""},
        {"refused characters",
         "",
         false,
         {{1, 'c', 'x'}, {2, 'c', '|'}, {3, 'c', 0x263A}, {4, 'c', 0xE9}, {5, 'c', 31}, {6, 'c', 'y'}, {8, 'd', 13}, {9, 'u', 13}},
         "x\xE9y"},
        {"the left button confirms", "Bo", false, {{2, 'm', 1}, {4, 'n', 1}}, "Bo"},
        {"Enter held from the game", "Bo", true, {{3, 'u', 13}, {5, 'c', 'z'}, {7, 'd', 13}, {8, 'u', 13}}, "Boz"},
    };
    for (const auto& c : cases) {
        // Clears input left over from the previous case, so a key released or typed there cannot
        // reach this case.
        plat::FlushInput();
        Identity.PlayerName = c.before;
        // This Enter is pressed before EnterName starts. It must not confirm: it is released at
        // frame 3, 'z' is typed, and only the fresh press at frame 7 confirms, which gives "Boz".
        if (c.enterHeld) plat::Input().Press(KeyEnter);
        const uint64_t start = plat::PresentCount();
        size_t next = 0;
        vm.input.onPoll = [&](uint64_t frame, plat::InputState& st) {
            // Input is polled many times a frame, so the shared index applies each step exactly
            // once. All steps that are already due are applied in the same poll.
            for (; next < c.steps.size() && frame >= start + c.steps[next].frame; ++next) {
                const Step& s = c.steps[next];
                if (s.kind == 'c') st.typed.push_back(s.code);
                if (s.kind == 'd') st.Press(s.code);
                if (s.kind == 'u') st.Release(s.code);
                if (s.kind == 'm') st.PressMouse(s.code);
                if (s.kind == 'n') st.ReleaseMouse(s.code);
            }
        };
        EnterName();
        EXPECT_EQ(Identity.PlayerName, c.after) << c.what;
        // If next reaches the end, EnterName kept polling until the final release was delivered,
        // rather than returning on the press.
        EXPECT_EQ(next, c.steps.size()) << c.what << ": returned before the release";
        EXPECT_EQ(NameEntry.NameEntryActive, 0);
        // The hook captures this iteration's locals by reference, so it is cleared before they go
        // out of scope.
        vm.input.onPoll = nullptr;
    }
}

// The name already holds 22 characters and five 'b's are typed, so only two fit and the name stops
// at 24.
TEST(NameEntry, ANameStopsAt24Characters) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    Identity.PlayerName = std::string(22, 'a');
    const uint64_t start = plat::PresentCount();
    int typed = 0;
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& st) {
        // Types one 'b' per poll from frame start+1 on, counting so that exactly five are sent.
        if (frame >= start + 1 && typed < 5) st.typed.push_back('b'), ++typed;
        if (frame == start + 8) st.Press(KeyEnter);
        if (frame == start + 9) st.Release(KeyEnter);
    };
    EnterName();
    vm.input.onPoll = nullptr;
    EXPECT_EQ(Identity.PlayerName, std::string(22, 'a') + "bb");
}

// Runs twice, once closing through the close-box flag and once through Alt+F4, each time after
// "Ki" has been typed. Each run starts from a fresh program directory, so exactly one record
// should reach the score file.
TEST(NameEntry, ClosingTheWindowRecordsTheGameWithTheNameTypedSoFar) {
    for (const bool altF4 : {false, true}) {
        TempProgramDir dir;
        VirtualMachine vm;
        ASSERT_TRUE(StartUp());
        Identity.PlayerName = "";
        const uint64_t start = plat::PresentCount();
        int step = 0;  // each event once, though input is polled many times a frame
        vm.input.onPoll = [&](uint64_t frame, plat::InputState& st) {
            if (step == 0 && frame >= start + 2) st.typed.push_back('K'), ++step;
            if (step == 1 && frame >= start + 3) st.typed.push_back('i'), ++step;
            if (step == 2 && frame >= start + 6) {
                if (altF4) st.Press(KeyLeftAlt), st.Press(KeyF4);
                else st.closeRequested = true;
                ++step;
            }
            // Space is pressed on every poll from frame start+7 on, whichever screen is showing by
            // then.
            if (frame >= start + 7) st.Press(KeySpace);  // answers the farewell screen
        };
        // ExitCodeOf runs EnterNameAndRecord and returns the code the program ended with; 0 is
        // expected here.
        const int code = ExitCodeOf([] { EnterNameAndRecord(4321, 0, 0); });
        vm.input.onPoll = nullptr;
        EXPECT_EQ(code, 0) << "the farewell ended the program";
        ASSERT_FALSE(ScoreBook.ScoreList.empty());
        EXPECT_EQ(ScoreBook.ScoreList.front()->Name, "Ki");
        EXPECT_EQ(ScoreBook.ScoreList.front()->Score, 4321);
        // Once the game has been recorded, it is no longer waiting for a name.
        EXPECT_FALSE(Recording.GameAwaitingName.waiting);
        std::string bytes;
        // Reads the score file back from disk, proving that the record was written as well as kept
        // in memory.
        ASSERT_TRUE(plat::ReadFile(dir.files + "275/nuscores.dat", bytes));
        const ScoreFileContent file = ParseScoreFile(bytes);
        ASSERT_EQ(file.records.size(), 1u) << (altF4 ? "Alt+F4" : "close box");
        EXPECT_EQ(file.records.front()->Name, "Ki");
    }
}
