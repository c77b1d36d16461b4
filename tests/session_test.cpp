// A whole session on the virtual clock, driven by scripted input: start a
// game, lose it on time, type a name, see it ranked, quit; then a second
// start loads the record back. And a game abandoned by closing the window
// records nothing.
#include <gtest/gtest.h>

#include "core/identity.h"
#include "core/program.h"
#include "game/objects.h"
#include "program/startup.h"
#include "frontend/frontend.h"
#include "scores/name_entry.h"
#include "scores/scores.h"
#include "scores/table.h"
#include "tests/harness.h"

// Starts the program and runs the front end with no real input: the onPoll callback below is the
// only player, and its phase variable moves from title to play, naming, back and quitting.
TEST(Session, PlayLoseTypeANameSeeItRankedQuitAndLoadItAgain) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    plat::FlushInput();
    enum Phase { Title, Playing, Naming, Back, Quitting };
    Phase phase = Title;
    const uint64_t f0 = plat::PresentCount();
    uint64_t since = 0, last = 0;
    // quitAt stays 0 until the quit is seen. The virtual clock starts at 1000, so a recorded time
    // is never 0 and the zero test is unambiguous.
    uint32_t quitAt = 0;
    std::string rankedFirst, candidate;
    int scoreAtEnd = -1;
    // Runs on every input poll, and there may be several polls per presented frame. newFrame is
    // true only on the first poll of a frame, so the naming script acts once per frame. The other
    // phases only watch game state and move the phase on.
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& st) {
        const bool newFrame = frame != last;
        last = frame;
        switch (phase) {
            case Title:
                // Z is pressed from ten frames after start-up and held until the game reports
                // InGame == 1, however long the start takes.
                if (frame >= f0 + 10) st.Press(KeyZ);
                if (Program.InGame == 1) {
                    st.Release(KeyZ);
                    phase = Playing;
                }
                break;
            case Playing:
                if (NameEntry.NameEntryActive) {
                    phase = Naming;
                    // since marks the frame where naming began, and every naming step below is
                    // timed as an offset k from it.
                    since = frame;
                    // The score is captured when name entry opens, so the saved record can be
                    // checked against it after the session.
                    scoreAtEnd = Game.GameScore;
                }
                break;
            case Naming: {
                if (!newFrame) break;
                const uint64_t k = frame - since;
                // For k 1 to 12, odd k presses Backspace and even k releases it, giving six full
                // taps before any letter is typed.
                if (k >= 1 && k <= 12) {
                    if (k % 2) st.Press(KeyBackspace);
                    else st.Release(KeyBackspace);
                }
                // One character goes in per frame. With the two refused characters dropped, the
                // accepted letters are 'A', 'n', 'n', so the name becomes "Ann".
                if (k == 13) st.typed.push_back('A');
                if (k == 14) st.typed.push_back('|');  // refused: it would split the score line
                if (k == 15) st.typed.push_back('n');
                if (k == 16) st.typed.push_back(0x263A);  // refused: beyond 8-bit characters
                if (k == 17) st.typed.push_back('n');
                // Enter goes down at k 19, two frames after the last letter, and stays held until
                // name entry closes.
                if (k == 19) st.Press(KeyEnter);
                if (!NameEntry.NameEntryActive) {
                    st.Release(KeyEnter);
                    phase = Back;
                    since = frame;
                }
                break;
            }
            case Back:
                // The table is read only after the game has ended (InGame 0) and at least three
                // frames have passed since naming closed.
                if (Program.InGame == 0 && frame >= since + 3) {
                    const Ranking k = RankTable(ScoreBook.ScoreList, Program.Difficulty, 0, 0);
                    // rows[1] is treated as the first place. An empty row gives an empty string,
                    // so the expectation fails instead of dereferencing null.
                    rankedFirst = k.rows[1] ? k.rows[1]->Name : "";
                    // SubmissionCandidate is read from the front end's own table view, separately
                    // from the ranking computed just above.
                    candidate = TableView.SubmissionCandidate ? TableView.SubmissionCandidate->Name : "";
                    st.Press(KeyEscape);
                    phase = Quitting;
                }
                break;
            case Quitting:
                // The time the front end reports quitting is recorded once, and Escape is let go
                // at that moment.
                if (Front.FrontEndQuit && !quitAt) {
                    st.Release(KeyEscape);
                    quitAt = vm.clock.now;
                }
                // Once more than 300 ms of virtual time have passed since the quit, Space is
                // pressed on every later poll.
                if (quitAt && vm.clock.now > quitAt + 300) st.Press(KeySpace);
                break;
        }
    };
    // FrontEnd runs the whole session, and ExitCodeOf reports how it ended; the test expects exit
    // code 0.
    ASSERT_EQ(ExitCodeOf([] { FrontEnd(); }), 0);
    ASSERT_EQ(phase, Quitting);
    EXPECT_EQ(rankedFirst, "Ann");
    EXPECT_EQ(candidate, "Ann") << "the table drawn by the front end ranked it first";
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Name, "Ann");
    EXPECT_EQ(ScoreBook.ScoreList.front()->Score, scoreAtEnd);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Quit, 0);
    EXPECT_TRUE(dir.Exists("275/nuscores.dat"));

    // The next start of the program.
    vm.input.onPoll = nullptr;
    // With the script cleared and pending input flushed, the second StartUp has no leftover keys
    // and must get the record back from the file alone.
    plat::FlushInput();
    ASSERT_TRUE(StartUp());
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Name, "Ann");
    EXPECT_EQ(ScoreBook.ScoreList.front()->Score, scoreAtEnd);
    // The name typed in the first run must also come back as the player's identity.
    EXPECT_EQ(Identity.PlayerName, "Ann");
}

TEST(Session, ClosingTheWindowDuringAGameRecordsNothing) {
    TempProgramDir dir;
    VirtualMachine vm;
    ASSERT_TRUE(StartUp());
    plat::FlushInput();
    const uint64_t f0 = plat::PresentCount();
    uint64_t playingFrom = 0;
    uint32_t closedAt = 0;
    vm.input.onPoll = [&](uint64_t frame, plat::InputState& st) {
        // Z is pressed from five frames in until play starts; playingFrom is 0 until then.
        if (frame >= f0 + 5 && !playingFrom) st.Press(KeyZ);
        if (Program.InGame == 1 && !playingFrom) {
            st.Release(KeyZ);
            playingFrom = frame;
        }
        // Exactly sixty frames after play began, a single close request is sent; closedAt stops it
        // from repeating.
        if (playingFrom && frame == playingFrom + 60 && !closedAt) {
            st.closeRequested = true;
            closedAt = vm.clock.now;
        }
        // As in the first test, Space is held once 300 ms of virtual time have passed since the
        // close.
        if (closedAt && vm.clock.now > closedAt + 300) st.Press(KeySpace);
    };
    ASSERT_EQ(ExitCodeOf([] { FrontEnd(); }), 0);
    ASSERT_NE(closedAt, 0u);
    EXPECT_TRUE(ScoreBook.ScoreList.empty());
    const std::string file = dir.Read("275/nuscores.dat");
    // A file with one line break holds only the account line and no score row.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << "only the account line";
}
