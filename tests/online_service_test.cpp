// The online service against a scripted server: log-in replies and what
// the form says, the message of the day, table rows that are not trusted,
// the refresh and its submission, and the Online tab's keys and buttons in
// the real front end.
#include <gtest/gtest.h>

#include <regex>

#include "core/display.h"
#include "core/program.h"
#include "program/startup.h"
#include "frontend/frontend.h"
#include "game/watch.h"
#include "online/online.h"
#include "platform/platform.h"
#include "present/frame.h"
#include "present/messages.h"
#include "scores/replay.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "scores/table.h"
#include "tests/front_end_fixture.h"
#include "tests/harness.h"
#include "tests/net_fixtures.h"

namespace {

// Counts games that would have started. SetUp installs CountGame as RunGame, so a key that starts
// a game only raises this number, and a test can assert it stayed 0.
int Games = 0;
void CountGame() { ++Games; }

// What a scripted server is asked, by kind.
int Count(const std::vector<std::string>& requests, const std::string& what) {
    int n = 0;
    // Each request adds at most one, however many times it contains the text, because the found
    // test adds a bool.
    for (const std::string& r : requests) n += r.find(what) != std::string::npos;
    return n;
}

std::string InputOf(const std::string& request) {
    std::smatch m;
    // Captures the query value after "input=" or "Input=" up to the space before the protocol. The
    // two spellings cover the log-in request and the score request.
    std::regex_search(request, m, std::regex("[Ii]nput=([^ ]*) HTTP"));
    // If the search found nothing, the unmatched group converts to an empty string.
    return m[1];
}

// A table body of n record/bests pairs of a mode, scores 100, 99, ...
std::string TableBody(int n, int mode) {
    std::string body;
    for (int i = 0; i < n; ++i) {
        // The record line has eight fields: score, name, a 0, timestamp, a 0, the mode, and two
        // 0s. Scores count down from 100, so row i is ranked i + 1. For n = 2 the scores are 100
        // and 99.
        body += std::to_string(100 - i) + "|Row" + std::to_string(i) + "|0|" + std::to_string(1000000 + i) + "|0|" +
                std::to_string(mode) + "|0|0\n";
        // The bests line holds 30 values joined by "|". All are 0 except the thirtieth, which is
        // 1.
        for (int k = 1; k <= 30; ++k) body += (k > 1 ? "|" : "") + std::to_string(k == 30 ? 1 : 0);
        body += "\n";
    }
    return body;
}

// A local record named "Me" with a fixed timestamp and the mode as given. The tests use it as the
// submission candidate.
ScoreRef Record(int64_t score, int mode) {
    auto s = std::make_shared<Scores>();
    s->Score = score;
    s->Name = "Me";
    s->Timestamp = 5000000;
    s->GameMode = mode;
    return s;
}

class OnlineService : public FrontEndTest {
protected:
    void SetUp() override {
        StartFrontEnd();
        Program.OnlineEnabled = 1;
        Games = 0;
        // RunGame is swapped for CountGame in every test, so no test here ever plays a game.
        RunGame = CountGame;
    }
    void TearDown() override {
        Online = {};
        // Online is reset and RunWatch is restored after each test. A recording hook set by one
        // test would otherwise leak into the next.
        RunWatch = WatchReplay;
    }
    void Serve(FakeServer& s) { Online.OnlineServer = s.Address(); }
    static void Settle() { ASSERT_TRUE(SettleOnline()); }
    // Sets the account in the score book and logs in directly through PerformLogin, bypassing the
    // form. It then waits for the reply.
    static void LogInAs(const std::string& user, const std::string& password) {
        ScoreBook.OnlineUser = user;
        ScoreBook.OnlinePassword = password;
        PerformLogin();
        Settle();
    }
    // Front-end frames until no request is on its way.
    static void SettleFrames() { FrontEndTest::SettleFrames(3000); }
    // The Online tab's panel, slid in: X = 1280 - 420 at 800 x 600.
    static const int X = 860;
};

}  // namespace

TEST_F(OnlineService, LogInRepliesAndWhatTheFormSays) {
    // One log-in reply per case, with the expected LoggedIn value (1 or 0) and the form's error
    // text.
    const struct {
        const char* what;
        std::string raw;
        int loggedIn;
        const char* error;
    } cases[] = {
        {"welcome", HttpReply(200, "Welcome!|Hello there"), 1, ""},
        {"correct", HttpReply(200, "Password Correct|Hello there"), 1, ""},
        {"wrong", HttpReply(200, "Wrong Password"), 0, "WRONG PASSWORD"},
        {"error status", HttpReply(500, "Password Correct|x"), 0, "SERVER ERROR 500"},
        {"locked out", HttpReply(429, "Too Many Attempts: try again in 60 s\n"), 0, "TOO MANY TRIES: WAIT"},
        {"not HTTP", "Password Correct|x", 0, "SERVER UNREACHABLE"},
        // The body starts after the FIRST blank line: one inside the message stays in it.
        {"message with a blank line", HttpReply(200, "Welcome!|Hello there\n\nafter the gap"), 1, ""},
    };
    for (const auto& c : cases) {
        Online = {};
        // A new scripted server for each case, so the request count checked below covers this case
        // alone.
        FakeServer server([&](const std::string&) { return c.raw; });
        Serve(server);
        LogInAs("alice", "secret");
        EXPECT_EQ(Online.LoggedIn, c.loggedIn) << c.what;
        EXPECT_EQ(Online.LoginFailed, 1 - c.loggedIn) << c.what;
        EXPECT_EQ(Online.LoginError, c.error) << c.what;
        // A successful log-in asks for a table refresh. A failed one leaves the refresh idle.
        EXPECT_EQ(Online.RefreshState, c.loggedIn ? int(RefreshRequested) : int(RefreshIdle)) << c.what;
        if (c.loggedIn) {
            // The text after "|" becomes the message of the day. In the blank-line case it stops
            // at the blank line, so only one line is kept.
            EXPECT_EQ(Online.OnlineLines[1], "Hello there") << c.what;
            EXPECT_EQ(Online.OnlineCount, 1) << c.what;
        }
        EXPECT_EQ(server.Requests().size(), 1u) << c.what;
    }
    // Nobody listening.
    Online = {};
    {
        int port = 0;
        // Listening on port 0 gets a free port, and closing it at once leaves nothing listening
        // there. The connection is then refused.
        plat::NetClose(plat::NetListen(0, port));
        Online.OnlineServer = "127.0.0.1:" + std::to_string(port);
    }
    LogInAs("alice", "secret");
    EXPECT_EQ(Online.LoginError, "SERVER UNREACHABLE");
}

// User name and password of three characters each send no request at all. Five- and six-character
// ones do get sent in the next part.
TEST_F(OnlineService, ShortNamesSendNothingAndTheInputIsCleanHex) {
    FakeServer server([](const std::string&) { return HttpReply(200, "Wrong Password"); });
    Serve(server);
    LogInAs("bob", "secret");
    LogInAs("bobby", "abc");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Online.LoginFailed, 1);
    // Nor does a submission: the table comes down, the record stays home.
    TableView.SubmissionCandidate = Record(5, 0);
    Program.Difficulty = 0;
    Online.RefreshState = RefreshFetching;
    RefreshStep();
    Settle();
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].find("/tables/"), std::string::npos);
    // Forget drops the recorded requests so the next count starts at zero.
    server.Forget();

    // "&", "|", ":" and "*" become "_" within one frame. A "|" would otherwise split the fields of
    // the request.
    ScoreBook.OnlineUser = "b&b|y";
    ScoreBook.OnlinePassword = "p:ss*word";
    Frames(1);
    EXPECT_EQ(ScoreBook.OnlineUser, "b_b_y") << "cleaned by the next frame";
    EXPECT_EQ(ScoreBook.OnlinePassword, "p_ss_word");
    PerformLogin();
    Settle();
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    // The path begins with "//" as the service builds it.
    EXPECT_EQ(request.rfind("GET //enscore/login.php?week=275&input=", 0), 0u) << request;
    const std::string input = InputOf(request);
    // The query value is uppercase hex only.
    EXPECT_TRUE(std::regex_match(input, std::regex("[0-9A-F]+"))) << input;
    // Unscrambled with the empty key, the value gives the user name, a "|", and an inner part.
    // That inner part unscrambles with CredentialKey to "user|password".
    const std::string plain = Unscramble(input, "");
    EXPECT_EQ(plain.substr(0, 6), "b_b_y|");
    EXPECT_EQ(Unscramble(plain.substr(6), CredentialKey), "b_b_y|p_ss_word");
}

// Per case, the expected line count and last line. Twenty-five lines are cut to 19. Blanks around
// a line are trimmed, so "  second  " becomes "second". A blank line ends the message. "-+-" and
// the empty message give no lines.
TEST_F(OnlineService, MessageOfTheDay) {
    std::string lines25;
    for (int i = 1; i <= 25; ++i) lines25 += "line " + std::to_string(i) + "\n";
    const struct {
        std::string message;
        int count;
        const char* last;
    } cases[] = {
        {"only one", 1, "only one"},
        {lines25, 19, "line 19"},
        {"first\n  second  \n\nafter the gap", 2, "second"},
        {"-+-", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        StoreMessageOfTheDay(c.message);
        EXPECT_EQ(Online.OnlineCount, c.count) << c.message;
        if (c.count) {
            EXPECT_EQ(Online.OnlineLines[size_t(c.count)], c.last) << c.message;
        }
    }
    // A reply without "|" has no message.
    FakeServer server([](const std::string&) { return HttpReply(200, "Welcome!"); });
    Serve(server);
    // A stale count of 5 must drop to 0 when the welcome has no message.
    Online.OnlineCount = 5;
    LogInAs("alice", "secret");
    EXPECT_EQ(Online.LoggedIn, 1);
    EXPECT_EQ(Online.OnlineCount, 0);
}

TEST_F(OnlineService, RowsFromTheServerAreNotTrusted) {
    // A bests line of 1..30, so Best[k] == k shows which position landed where.
    const std::string bests = "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26|27|28|29|30";
    const std::string body = "12|A name far longer than the table shows|3|777|0|1|0|0\n" + bests +
                             "\n"
                             "\n"                                       // a blank line does not end the table
                             "-40|Negative|-2|778|0|1|0|1\n" + bests + "\n"
                             "9|Bad mode|0|779|0|5|0|0\n" + bests + "\n"
                             "9|Other table|0|780|2|1|0|0\n" + bests + "\n"
                             "9|Too|few|fields\n" + bests + "\n"
                             "no bar at all\n" + bests + "\n"
                             "7|Last|0|781|0|1|0|0\n1|2\n";
    // Of nine lines, only three records survive. The blank line is skipped. Mode 5, a fifth field
    // of 2, too few fields and a line without "|" are each dropped together with their bests line.
    const ScoreRefList rows = ParseTableRows(body, 1, 0, 0);
    ASSERT_EQ(rows.size(), 3u);
    auto it = rows.begin();
    // The name is cut to its first 24 characters.
    EXPECT_EQ((*it)->Name, "A name far longer than t");
    EXPECT_EQ((*it)->Badges, 3);
    EXPECT_EQ((*it)->Best[30], 30);
    // Mode field 1 is stored as GameMode -(1 + 1) = -2.
    EXPECT_EQ((*it)->GameMode, -2);
    ++it;
    // Score -40 is clamped to 0, and the badges field -2 comes out as 2.
    EXPECT_EQ((*it)->Score, 0) << "clamped";
    EXPECT_EQ((*it)->Badges, 2);
    EXPECT_EQ((*it)->Quit, 1);
    ++it;
    // "Last" has the short bests line "1|2". Best[2] is 2 and the missing positions are 0.
    EXPECT_EQ((*it)->Name, "Last");
    EXPECT_EQ((*it)->Best[2], 2);
    EXPECT_EQ((*it)->Best[3], 0);
    // Forty pairs give at most 30 rows.
    EXPECT_EQ(ParseTableRows(TableBody(40, 2), 2, 0, 0).size(), 30u) << "at most 30";
}

TEST_F(OnlineService, TablesRowsAndTheSubmission) {
    std::string tableReply;
    FakeServer server([&](const std::string& req) {
        if (req.find("/tables/") != std::string::npos) return tableReply;
        return HttpReply(200, "Score Stored");
    });
    Serve(server);
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "secret";
    // Per case: the table reply, the difficulty, the rows expected, the score submissions expected
    // and the candidate's score. Against a full table of 100 down to 71, 5 is too low to submit
    // but 80 would enter. Tables of 12 rows, the HTML page and the 404 all leave room, so they
    // submit.
    const struct {
        const char* what;
        std::string reply;
        int difficulty, rows, submissions;
        int64_t candidateScore;
    } cases[] = {
        {"12 pairs, Easy", HttpReply(200, TableBody(12, 0)), 0, 12, 1, 5},
        {"12 pairs, Hard", HttpReply(200, TableBody(12, 2)), 2, 12, 1, 5},
        {"30 pairs, candidate too low", HttpReply(200, TableBody(30, 1)), 1, 30, 0, 5},
        {"30 pairs, candidate would enter", HttpReply(200, TableBody(30, 1)), 1, 30, 1, 80},
        {"head page in any case", HttpReply(200, "<html><hEaD><title>x</title></HeAd></html>"), 0, 0, 1, 5},
        {"missing file", HttpReply(404, "Not Found"), 0, 0, 1, 5},
    };
    for (const auto& c : cases) {
        const size_t before = server.Requests().size();
        tableReply = c.reply;
        Program.Difficulty = c.difficulty;
        Online.OnlineList.clear();
        TableView.SubmissionCandidate = Record(c.candidateScore, c.difficulty);
        Online.RefreshState = RefreshFetching;
        // The mouse button stays down as if it had just clicked Refresh. The checks below need
        // this to see that Done holds until release.
        plat::Input().PressMouse(1);  // the button that asked is still held
        // The state is set to Fetching directly, and one step starts the download.
        RefreshStep();
        Settle();
        EXPECT_EQ(Online.RefreshState, int(RefreshDone)) << c.what;
        EXPECT_EQ(Online.RefreshError, "") << c.what;
        EXPECT_EQ(int(Online.OnlineList.size()), c.rows) << c.what;
        // Each row is filed under the table of the difficulty asked. For example, difficulty 2
        // gives GameMode -3.
        for (const ScoreRef& r : Online.OnlineList) EXPECT_EQ(r->GameMode, -(c.difficulty + 1)) << c.what;
        // Keeps only this case's requests by dropping those of earlier cases.
        std::vector<std::string> asked = server.Requests();
        asked.erase(asked.begin(), asked.begin() + long(before));
        // A stored submission brings the table down again.
        EXPECT_EQ(Count(asked, "/enscore/tables/275/" + std::to_string(c.difficulty) + ".txt"), 1 + c.submissions)
            << c.what;
        EXPECT_EQ(Count(asked, "scores.php?Week=275&Input="), c.submissions) << c.what;
        // Held button: still Done; released: Idle again.
        RefreshStep();
        EXPECT_EQ(Online.RefreshState, int(RefreshDone));
        plat::Input().ReleaseMouse(1);
        RefreshStep();
        EXPECT_EQ(Online.RefreshState, int(RefreshIdle));
        EXPECT_EQ(Online.Submitted, 0);
    }
    // The submission: account, the record's fields, the marker, its 30 bests.
    const std::vector<std::string> asked = server.Requests();
    // The last case (the 404) submitted and then downloaded the table again, so its submission is
    // second from the end.
    const std::string submit = asked[asked.size() - 2];  // the table came down again after it
    ASSERT_NE(submit.find("scores.php"), std::string::npos);
    const std::string plain = Unscramble(InputOf(submit), "");
    ASSERT_EQ(plain.rfind("alice|", 0), 0u) << plain;
    // The credential part starts at offset 6, after "alice|", and the next "|" ends it.
    const size_t cred = plain.find('|', 6);
    EXPECT_EQ(Unscramble(plain.substr(6, cred - 6), CredentialKey), "alice|secret");
    // After the credentials come the record's eight fields, the fixed marker, and its 30 bests,
    // all 0 for this record.
    EXPECT_EQ(plain.substr(cred + 1),
              "5|Me|0|5000000|0|0|0|0|;]*-\xA3?U82xJ5%|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
}

TEST_F(OnlineService, AFailedDownloadKeepsTheRowsAndSubmitsNothing) {
    std::string tableReply = HttpReply(200, TableBody(3, 0));
    FakeServer server([&](const std::string& req) {
        if (req.find("login.php") != std::string::npos) return HttpReply(200, "Welcome!|hi");
        return req.find("/tables/") != std::string::npos ? tableReply : HttpReply(200, "Score Stored");
    });
    Serve(server);
    LogInAs("alice", "secret");
    ASSERT_EQ(Online.LoggedIn, 1);
    // One local record, offered once when the log-in's table arrives, as the single scores.php
    // count shows.
    ScoreBook.ScoreList.push_back(Record(1, 0));
    OpenOnlineTab();
    SettleFrames();
    // The log-in itself set the refresh going, so opening the tab brings the three rows.
    ASSERT_EQ(Online.OnlineList.size(), 3u) << "the log-in asked for the table";
    EXPECT_EQ(Count(server.Requests(), "scores.php"), 1);

    const struct {
        const char* what;
        std::string reply;
        const char* error;
    } failures[] = {{"server error", HttpReply(503, "busy"), "SERVER ERROR 503"},
                    {"bad request", HttpReply(400, "no"), "SERVER ERROR 400"},
                    {"garbage", "garbage", "SERVER UNREACHABLE"}};
    for (const auto& f : failures) {
        tableReply = f.reply;
        Click(X + 100, 130);  // Refresh Scores
        SettleFrames();
        // A failed download keeps the three rows and sends no submission. A status reply reports
        // its code, and a reply that is not HTTP reports the server as unreachable.
        EXPECT_EQ(Online.OnlineList.size(), 3u) << f.what;
        EXPECT_EQ(Online.RefreshError, f.error) << f.what;
        EXPECT_EQ(Count(server.Requests(), "scores.php"), 1) << f.what;
    }
    // A good download replaces the rows and clears the error.
    tableReply = HttpReply(200, TableBody(2, 0));
    Click(X + 100, 130);
    SettleFrames();
    EXPECT_EQ(Online.OnlineList.size(), 2u);
    EXPECT_EQ(Online.RefreshError, "");
}

TEST_F(OnlineService, RefreshClearsInOneFrameAndDownloadsFromTheNext) {
    FakeServer server([](const std::string& req) {
        return req.find("/tables/") != std::string::npos ? HttpReply(200, TableBody(4, 0))
                                                         : HttpReply(200, "Welcome!|hi");
    });
    Serve(server);
    LogInAs("alice", "secret");
    OpenOnlineTab();
    SettleFrames();
    ASSERT_EQ(Online.OnlineList.size(), 4u);
    // GameMode -2 belongs to the Medium table, difficulty 1. A refresh of the Easy table must
    // leave it alone.
    auto other = Record(50, -2);  // a row of the Medium table stays
    Online.OnlineList.push_back(other);
    PointAt(X + 100, 130);
    plat::Input().PressMouse(1);
    // In the frame of the click, the Easy rows are cleared and only the Medium row is left.
    Frames(1);
    EXPECT_EQ(Online.OnlineList.size(), 1u) << "cleared in the frame of the click";
    EXPECT_EQ(Online.RefreshState, int(RefreshFetching));
    EXPECT_FALSE(OnlineBusy()) << "nothing is asked in the frame of the click";
    const size_t asked = server.Requests().size();
    // The download is sent only from the following frame.
    Frames(1);
    // On its way, or (a quick loopback server) already answered.
    EXPECT_TRUE(OnlineBusy() || Online.RefreshState == RefreshDone) << "the download starts in the next frame";
    SettleFrames();
    EXPECT_EQ(server.Requests().size(), asked + 1);
    EXPECT_EQ(Online.OnlineList.size(), 5u);
    // Three more frames with the button held must not send a second download.
    Frames(3);
    EXPECT_EQ(server.Requests().size(), asked + 1) << "a held button refreshes once";
    plat::Input().ReleaseMouse(1);
    Frames(1);
    EXPECT_EQ(Online.RefreshState, int(RefreshIdle));
}

TEST_F(OnlineService, TheFormsKeysAndTheLoginButton) {
    FakeServer server([](const std::string&) { return HttpReply(200, "Wrong Password"); });
    Serve(server);
    OpenOnlineTab();
    const int H = 960;
    // The user name box; the password box is 60 pixels lower.
    Click(X + 40, H - 110);  // the user name box
    ASSERT_EQ(Online.FieldFocus, 1);
    // Each letter as the keyboard gives it: a key down and a typed character.
    for (char c : std::string("z2ann")) {
        // Letter keys carry the uppercase code (for example 'z' gives 'Z'), and digits carry their
        // own code.
        const int key = c >= 'a' ? c - 32 : c;
        plat::Input().Press(key);
        plat::Input().typed.push_back(c);
        Frames(1);
        plat::Input().Release(key);
        Frames(1);
    }
    EXPECT_EQ(ScoreBook.OnlineUser, "z2ann");
    EXPECT_EQ(Front.CurrentTab, 1) << "'2' typed into a field is text";
    EXPECT_EQ(Games, 0) << "'z' typed into a field starts nothing";

    // Tab moves to the password and leaves the settings panel shut.
    plat::Input().Press(KeyTab);
    // Tab in the user name field moves to the password. It does not act as the settings key.
    Frames(1);
    plat::Input().Release(KeyTab);
    Frames(2);
    EXPECT_EQ(Online.FieldFocus, 2);
    EXPECT_EQ(Frame.SettingsOpen, 0);
    // Up or Tab goes back; Down again.
    plat::Input().Press(KeyArrowUp);
    // Up held for two frames still moves once.
    Frames(2);
    plat::Input().Release(KeyArrowUp);
    Frames(1);
    EXPECT_EQ(Online.FieldFocus, 1) << "one move per press";
    plat::Input().Press(KeyArrowDown);
    Frames(1);
    plat::Input().Release(KeyArrowDown);
    Frames(1);
    EXPECT_EQ(Online.FieldFocus, 2);
    EXPECT_EQ(Program.Difficulty, 0) << "the arrows in a field leave the difficulty alone";

    // Enter leaves the field and starts no game, held or let go.
    plat::Input().Press(KeyEnter);
    // Enter held for four frames only leaves the field.
    Frames(4);
    EXPECT_EQ(Online.FieldFocus, 0);
    plat::Input().Release(KeyEnter);
    Frames(2);
    EXPECT_EQ(Games, 0);

    // Escape leaves the field; only the next press quits.
    Click(X + 40, H - 50);
    // Escape in a field leaves it; the quit flag stays 0.
    ASSERT_EQ(Online.FieldFocus, 2);
    plat::Input().Press(KeyEscape);
    Frames(3);
    EXPECT_EQ(Online.FieldFocus, 0);
    EXPECT_EQ(Front.FrontEndQuit, 0);
    plat::Input().Release(KeyEscape);
    Frames(1);

    // The Login button acts once per press, however long it is held.
    ScoreBook.OnlinePassword = "secret";
    // The button is held across the reply and more frames, yet only one log-in request goes out.
    PointAt(X + 100, H - 20);
    plat::Input().PressMouse(1);
    Frames(5);
    SettleFrames();
    Frames(2);
    plat::Input().ReleaseMouse(1);
    Frames(1);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(Online.LoginError, "WRONG PASSWORD");
    // A tap shorter than a frame still counts, once.
    plat::Input().PressMouse(1);
    // Press and release between two frames still count as one click.
    plat::Input().ReleaseMouse(1);
    Frames(3);
    SettleFrames();
    EXPECT_EQ(server.Requests().size(), 2u);

    // Tab with no field focused is the settings key again.
    plat::Input().Press(KeyTab);
    // With no field focused, Tab opens the settings again. The following Escape then sets the quit
    // flag.
    Frames(1);
    plat::Input().Release(KeyTab);
    Frames(1);
    EXPECT_EQ(Frame.SettingsOpen, 1);
    plat::Input().Press(KeyEscape);
    Frames(1);
    EXPECT_EQ(Front.FrontEndQuit, 1);
}

// ------------------------------------------------------------------ replays

namespace {

// The record line of a table with a replay id field after its eight.
std::string RowWithId(int64_t score, int64_t timestamp, int mode, const std::string& id) {
    // The same eight fields as TableBody, plus a ninth field for the replay id. The bests line is
    // all zeros.
    std::string line = std::to_string(score) + "|Them|0|" + std::to_string(timestamp) + "|0|" + std::to_string(mode) +
                       "|0|0|" + id + "\n";
    for (int k = 1; k <= 30; ++k) line += (k > 1 ? "|" : "") + std::string("0");
    return line + "\n";
}

// A short recorded game of record s, its timestamp and score as bytes
// that a text reply would mangle: CR, LF, NUL and a blank line among them.
Replay ReplayOf(const Scores& s, int difficulty) {
    Replay r;
    r.difficulty = difficulty;
    r.width = 1280;
    r.height = 960;
    // Ninety frames: 30 each of inputs 0, 1 and 2.
    for (int i = 0; i < 90; ++i) r.AddFrame(i < 30 ? 0 : i < 60 ? 1 : 2);
    // Score, timestamp and name come from the record, so the replay claims that record.
    r.score = s.Score;
    r.level = 1;
    r.quit = 1;
    r.timestamp = s.Timestamp;
    r.name = s.Name;
    return r;
}

// A record whose timestamp holds the bytes 0D 0A 0D 0A 00 (little-endian).
ScoreRef Mangled(int64_t score, int mode) {
    auto s = Record(score, mode);
    // With this timestamp, an encoded replay contains a blank line and a NUL. A body read as text
    // would be cut there.
    s->Timestamp = 0x000A0D0A0D;
    return s;
}

// A complete HTTP/1.0 reply whose Content-Length gives the exact size of the binary body.
std::string OctetReply(const std::string& bytes) {
    return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(bytes.size()) + "\r\n\r\n" + bytes;
}

std::vector<std::string> MessageTexts() {
    std::vector<std::string> out;
    for (const auto& m : Messages.MessageList) out.push_back(m->txt);
    return out;
}

std::vector<std::pair<std::string, Scores>> Watched;
// Keeps the encoded bytes and the row of each game watched, instead of playing it.
void RecordWatch(const Replay& r, const Scores& s) { Watched.push_back({EncodeReplay(r), s}); }

}  // namespace

// The ninth field is optional. Only plain digits that fit in 64 bits give an id. Any other ninth
// field keeps the row with id 0. Ten or seven fields, a bad mode, or a nonzero fifth field drop
// the row even when an id is present.
TEST_F(OnlineService, TableRowsWithAndWithoutTheirReplayId) {
    const struct {
        const char* what;
        std::string line;
        bool kept;
        int64_t id;
    } cases[] = {
        {"eight fields", "5|A|0|100|0|1|0|0", true, 0},
        {"an id", "5|A|0|100|0|1|0|0|42", true, 42},
        {"a large id", "5|A|0|100|0|1|0|0|900000000000000001", true, 900000000000000001},
        {"leading zeros", "5|A|0|100|0|1|0|0|007", true, 7},
        {"id 0: not verified", "5|A|0|100|0|1|0|0|0", true, 0},
        {"empty", "5|A|0|100|0|1|0|0|", true, 0},
        {"negative", "5|A|0|100|0|1|0|0|-5", true, 0},
        {"not only digits", "5|A|0|100|0|1|0|0|4x", true, 0},
        {"a blank in front", "5|A|0|100|0|1|0|0| 7", true, 0},
        {"beyond 64 bits", "5|A|0|100|0|1|0|0|99999999999999999999", true, 0},
        {"ten fields", "5|A|0|100|0|1|0|0|7|8", false, 0},
        {"seven fields", "5|A|0|100|0|1|0", false, 0},
        {"bad mode with an id", "5|A|0|100|0|7|0|0|7", false, 0},
        {"other table with an id", "5|A|0|100|3|1|0|0|7", false, 0},
    };
    for (const auto& c : cases) {
        // The line is followed by a short bests line, which is enough to keep a row.
        const ScoreRefList rows = ParseTableRows(c.line + "\n1|2|3\n", 1, 0, 0);
        ASSERT_EQ(rows.size(), c.kept ? 1u : 0u) << c.what;
        if (!c.kept) continue;
        const Scores& s = *rows.front();
        EXPECT_EQ(s.ReplayId, c.id) << c.what;
        EXPECT_EQ(s.Score, 5) << c.what;
        EXPECT_EQ(s.Timestamp, 100) << c.what;
        EXPECT_EQ(s.Quit, 0) << c.what;
        EXPECT_EQ(s.GameMode, -2) << c.what;
    }
}

TEST_F(OnlineService, TheStoredRecordsReplayGoesUpAndTheTableComesDownAgain) {
    // Each reply is set per case; the server hands out whichever one matches the request.
    std::string submitReply, uploadReply, tableReply;
    FakeServer server([&](const std::string& req) {
        if (req.find("/tables/") != std::string::npos) return tableReply;
        if (req.find("replay.php") != std::string::npos) return uploadReply;
        return submitReply;
    });
    Serve(server);
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "secret";
    Program.Difficulty = 1;
    const ScoreRef mine = Mangled(5000, 1);
    // Only this record has a replay saved. Its file bytes are what the upload must send.
    ASSERT_TRUE(SaveReplay(*mine, ReplayOf(*mine, 1)));
    const std::string file = FileBytes(ReplayFileName(*mine));
    ASSERT_FALSE(file.empty());
    const ScoreRef without = Record(4000, 1);  // no replay kept
    // A table row with this record's score and timestamp and id 9. Another copy has id 0, and a
    // third has the timestamp one higher.
    const std::string verified = RowWithId(5000, mine->Timestamp, 1, "9");
    const std::string unverified = RowWithId(5000, mine->Timestamp, 1, "0");
    const std::string otherVerified = RowWithId(5000, mine->Timestamp + 1, 1, "9");
    const struct {
        const char* what;
        ScoreRef candidate;
        std::string table, submit, upload;
        bool uploads;
        int tables;  // table downloads in all
        const char* error;
    } cases[] = {
        {"stored", mine, "", "Score Stored", "Replay Verified", true, 2, ""},
        {"already stored", mine, "", "Score Already Stored", "Replay Verified", true, 2, ""},
        {"already stored, shown unverified", mine, unverified, "Score Already Stored", "Replay Verified", true, 2, ""},
        {"already stored, another row verified", mine, otherVerified, "Score Already Stored", "Replay Verified", true, 2,
         ""},
        {"already stored and verified", mine, verified, "Score Already Stored", "", false, 1, ""},
        {"stored, no replay kept", without, "", "Score Stored", "", false, 2, ""},
        {"already stored, no replay kept", without, "", "Score Already Stored", "", false, 1, ""},
        {"not stored", mine, "", "Wrong Password", "", false, 1, ""},
        {"refused by the verifier", mine, "", "Score Stored", "<422>", true, 2, "REPLAY REFUSED"},
        {"a server without replays", mine, "", "Score Stored", "<404>", true, 2, ""},
    };
    // The table is downloaded once, and again only when the submission was stored ("Score Stored")
    // or a replay went up. The upload happens when the record has a replay and was stored or
    // already stored. It is skipped when no table row with the same timestamp shows it verified,
    // and when the submission was refused. 422 reports REPLAY REFUSED; a 404 reports nothing.
    for (const auto& c : cases) {
        server.Forget();
        tableReply = HttpReply(200, c.table);
        submitReply = HttpReply(200, c.submit);
        // "<422>" and "<404>" are markers replaced by those status replies.
        uploadReply = c.upload == "<422>"   ? HttpReply(422, "Replay Refused: the score differs")
                      : c.upload == "<404>" ? HttpReply(404, "Not Found")
                                            : HttpReply(200, c.upload);
        Online.OnlineList.clear();
        Online.Submitted = 0;
        Online.RefusedReplays.clear();
        TableView.SubmissionCandidate = c.candidate;
        Online.RefreshState = RefreshFetching;
        RefreshStep();
        Settle();
        EXPECT_EQ(Online.RefreshState, int(RefreshDone)) << c.what;
        EXPECT_EQ(Online.RefreshError, c.error) << c.what;
        const std::vector<std::string> asked = server.Requests();
        // The table is always asked for with "?replays=1".
        EXPECT_EQ(Count(asked, "GET //enscore/tables/275/1.txt?replays=1 HTTP/1.0\n"), c.tables) << c.what;
        EXPECT_EQ(Count(asked, "scores.php"), 1) << c.what;
        ASSERT_EQ(Count(asked, "replay.php"), c.uploads ? 1 : 0) << c.what;
        if (!c.uploads) continue;
        // Submission, upload, table: in that order.
        ASSERT_EQ(asked.size(), 4u) << c.what;
        EXPECT_EQ(asked[3].rfind("GET //enscore/tables/", 0), 0u) << c.what;
        // The upload is a POST carrying the log-in input in its query. Its body is the saved file,
        // byte for byte.
        EXPECT_EQ(asked[2], "POST //enscore/replay.php?Week=275&Input=" + LoginInput() + " HTTP/1.0\nHost: " +
                                server.Address() + "\nUser-Agent: KestrelThttp/1.0\nContent-Length: " +
                                std::to_string(file.size()) + "\nContent-Type: application/octet-stream\n\n" + file)
            << c.what;
    }
    // A refused replay is not sent again in this run; another record's is.
    server.Forget();
    // RefusedReplays is no longer cleared, so the refusal of the first upload is remembered.
    uploadReply = HttpReply(422, "Replay Refused: the score differs");
    const ScoreRef second = Record(6000, 1);
    ASSERT_TRUE(SaveReplay(*second, ReplayOf(*second, 1)));
    // The first record is uploaded and refused, then submitted again without an upload. The second
    // record's replay still goes up: three submissions, two uploads.
    for (const ScoreRef& candidate : {mine, mine, second}) {
        Online.Submitted = 0;
        TableView.SubmissionCandidate = candidate;
        Online.RefreshState = RefreshFetching;
        RefreshStep();
        Settle();
    }
    EXPECT_EQ(Count(server.Requests(), "replay.php"), 2);
    EXPECT_EQ(Count(server.Requests(), "scores.php"), 3);
}

TEST_F(OnlineService, TheUploadSaysWhatItDoesAndCancelsCleanly) {
    FakeServer server([&](const std::string& req) {
        // The replay upload gets no answer, so it stays pending.
        if (req.find("replay.php") != std::string::npos) return std::string("<silent>");
        if (req.find("/tables/") != std::string::npos) return HttpReply(200, TableBody(3, 0));
        return HttpReply(200, "Score Stored");
    });
    Serve(server);
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "secret";
    Program.Difficulty = 0;
    const ScoreRef mine = Record(500, 0);
    ASSERT_TRUE(SaveReplay(*mine, ReplayOf(*mine, 0)));
    TableView.SubmissionCandidate = mine;
    Online.RefreshState = RefreshFetching;
    RefreshStep();
    // Steps the service until the upload is pending and past connecting, for at most 20000 rounds
    // of 1 ms.
    for (int i = 0; i < 20000 && (Online.OnlinePending.kind != OnlineReplayUpload || OnlineWaitText() == "CONNECTING");
         ++i) {
        OnlineStep();
        SleepMs(1);
    }
    ASSERT_EQ(Online.OnlinePending.kind, int(OnlineReplayUpload));
    EXPECT_EQ(OnlineWaitText(), "SENDING REPLAY");
    // Cancelling ends the refresh as Done with no error. The rows from the first download stay.
    CancelOnlineRequest();
    EXPECT_FALSE(OnlineBusy());
    EXPECT_EQ(Online.RefreshState, int(RefreshDone));
    EXPECT_EQ(Online.RefreshError, "");
    EXPECT_EQ(Online.OnlineList.size(), 3u) << "the rows of the first download stay";
    // Waits 50 ms so that a late table download, if one were sent, would be counted.
    SleepMs(50);
    EXPECT_EQ(Count(server.Requests(), "/tables/"), 1) << "nothing more after the cancel";
}

TEST_F(OnlineService, AVerifiedRowIsDownloadedAndWatchedByteExact) {
    Watched.clear();
    RunWatch = RecordWatch;
    const ScoreRef theirs = Mangled(777, 0);
    const std::string bytes = EncodeReplay(ReplayOf(*theirs, 0));
    // The bytes hold a blank line and a NUL, so only an exact binary read gives them back.
    ASSERT_NE(bytes.find(std::string("\r\n\r\n", 4)), std::string::npos);
    ASSERT_NE(bytes.find('\0'), std::string::npos);
    // Flipping bit 0x40 of byte 20 gives a body the decoder rejects (checked further down).
    std::string damaged = bytes;
    damaged[20] = char(damaged[20] ^ 0x40);
    std::string replayReply = OctetReply(bytes);
    // Two rows: the verified one with id 31 ranks first with 777, and one with id 0 ranks second
    // with 600.
    const std::string table = RowWithId(777, theirs->Timestamp, 0, "31") + RowWithId(600, 1000, 0, "0");
    FakeServer server([&](const std::string& req) {
        if (req.find("login.php") != std::string::npos) return HttpReply(200, "Welcome!|hi");
        if (req.find("/tables/") != std::string::npos) return HttpReply(200, table);
        if (req.find("/replays/") != std::string::npos) return replayReply;
        return HttpReply(500, "?");
    });
    Serve(server);
    LogInAs("alice", "secret");
    OpenOnlineTab();
    SettleFrames();
    ASSERT_EQ(Online.OnlineList.size(), 2u);
    const int H = 960, firstRow = H - 589 + 8;

    // A click on the verified row (ranked first): down it comes, then it plays.
    Click(X + 60, firstRow);
    // The download asks for replays/31.rpl from the row's id, then plays it.
    SettleFrames();
    Frames(1);
    EXPECT_EQ(Count(server.Requests(), "GET //enscore/replays/31.rpl HTTP/1.0\n"), 1);
    ASSERT_EQ(Watched.size(), 1u);
    EXPECT_EQ(Watched[0].first, bytes) << "byte-exact";
    EXPECT_EQ(Watched[0].second.Score, 777);
    // Difficulty 0's table gives GameMode -1.
    EXPECT_EQ(Watched[0].second.GameMode, -1);

    // Left/Right and Enter: the second row has no replay and says so; the
    // first plays again.
    Messages.MessageList.clear();
    // Two presses of Right move the keyboard row to the second row, which has id 0.
    plat::Input().Press(KeyArrowRight);
    Frames(1);
    plat::Input().Release(KeyArrowRight);
    plat::Input().Press(KeyArrowRight);
    Frames(1);
    plat::Input().Release(KeyArrowRight);
    ASSERT_EQ(TableView.KeyRow, 2);
    plat::Input().Press(KeyEnter);
    Frames(1);
    plat::Input().Release(KeyEnter);
    Frames(1);
    EXPECT_FALSE(OnlineBusy());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"This game has no verified replay on the server"});
    EXPECT_EQ(Games, 0) << "that Enter starts no game";
    // Page Up goes back to the first row, and Enter plays it again. Watched reaches 2 with no game
    // started.
    plat::Input().Press(KeyPageUp);
    Frames(1);
    plat::Input().Release(KeyPageUp);
    plat::Input().Press(KeyEnter);
    Frames(1);
    plat::Input().Release(KeyEnter);
    SettleFrames();
    Frames(1);
    EXPECT_EQ(Watched.size(), 2u);
    EXPECT_EQ(Games, 0);

    // Failures say why and play nothing.
    const struct {
        // Per case, the reply and the expected reason, or empty to use the decoder's own reason.
        // Cutting 7 bytes leaves the body shorter than its Content-Length. A replay of Record(777,
        // 0) has another timestamp than the row. Each failure shows one message and watches
        // nothing.
        const char* what;
        std::string reply;
        std::string message;
    } failures[] = {
        {"damaged", OctetReply(damaged), ""},
        {"cut short", OctetReply(bytes).substr(0, OctetReply(bytes).size() - 7), "the replay came cut short"},
        {"no length", HttpReply(200, bytes), "the replay came cut short"},
        {"another record's", OctetReply(EncodeReplay(ReplayOf(*Record(777, 0), 0))), "the replay belongs to another record"},
        {"not there", HttpReply(404, "Not Found"), "the server has no replay of this game"},
        {"server error", HttpReply(503, "busy"), "the server answered 503"},
    };
    Replay dummy;
    std::string damagedWhy;
    // Keeps the decoder's reason for the damaged bytes as the expected message.
    ASSERT_FALSE(DecodeReplay(damaged, dummy, damagedWhy));
    for (const auto& f : failures) {
        replayReply = f.reply;
        Messages.MessageList.clear();
        Click(X + 60, firstRow);
        SettleFrames();
        Frames(1);
        EXPECT_EQ(Watched.size(), 2u) << f.what;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot play this game back: " +
                                                           (f.message.empty() ? damagedWhy : f.message)})
            << f.what;
    }

    // Escape while it downloads cancels it; the program goes on.
    replayReply = "<silent>";
    // The silent reply keeps the download pending, with its wait text showing.
    Click(X + 60, firstRow);
    Frames(2);
    ASSERT_TRUE(OnlineBusy());
    EXPECT_EQ(OnlineWaitText(), "DOWNLOADING REPLAY");
    // Escape cancels the download instead of quitting. The rows and the watch count are unchanged.
    plat::Input().Press(KeyEscape);
    Frames(1);
    plat::Input().Release(KeyEscape);
    Frames(1);
    EXPECT_FALSE(OnlineBusy());
    EXPECT_EQ(Front.FrontEndQuit, 0);
    EXPECT_EQ(Online.OnlineList.size(), 2u);
    EXPECT_EQ(Watched.size(), 2u);
}
