// End to end: the real front end, driven by scripted input on the virtual
// clock, against the real mrdangleton-scores on a free loopback port with
// a fresh database. A new player registers, comes back with a stale
// remembered password and then the right one, plays a game, and one
// refresh submits it and shows it; a better player ranks above; the
// database holds both records and no readable password; with the server
// gone a refresh says so and keeps the rows, and the next start's
// automatic log-in says so too. The same over TLS, through a
// TLS-terminating proxy with a certificate of the test's own authority.
// A played game's replay goes up, is verified and is watched by another
// player elsewhere; a forged record stays unverified and out of the tables
// of a server that lists verified records only.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/program.h"
#include "program/shutdown.h"
#include "program/startup.h"
#include "frontend/frontend.h"
#include "game/play.h"
#include "game/rerun.h"
#include "game/watch.h"
#include "online/online.h"
#include "online/thttp.h"
#include "platform/platform.h"
#include "present/messages.h"
#include "scores/name_entry.h"
#include "scores/replay.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "scores/table.h"
#include "tests/front_end_fixture.h"
#include "tests/harness.h"
#include "tests/net_fixtures.h"
#include "tests/swinging_player.h"
#include "tests/tls_fixtures.h"

namespace {

const int X = 860, H = 960;  // the panel's left edge at 800 x 600, the virtual height

class OnlineEndToEnd : public FrontEndTest {
protected:
    ScoreServerProcess server;
    std::string address;  // the score server as the build names it ("": the plain server)
    std::string trust;    // the authorities the client trusts ("": the system's)

    // A start of the program, built with this server as its score server.
    void Start() {
        StartFrontEnd();
        Program.OnlineEnabled = 1;
        Online.OnlineServer = address.empty() ? server.Address() : address;
        HttpLimits.ThttpTrustFile = trust;
    }
    // Front-end frames until nothing is on its way (a log-in's table
    // download and a refresh's submission included).
    static void Settle() {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 5000 && OnlineBusy(); ++i) {
                FrontEndFrame();
                SleepMs(1);
            }
            Frames(3);
        }
        ASSERT_FALSE(OnlineBusy());
    }
    static void Key(int key) {
        plat::Input().Press(key);
        Frames(1);
        plat::Input().Release(key);
        Frames(1);
    }
    // Letters and digits as the keyboard gives them: a key down and a character.
    static void Type(const std::string& text) {
        for (char c : text) {
            const int key = c >= 'a' && c <= 'z' ? c - 32 : c;
            plat::Input().Press(key);
            plat::Input().typed.push_back(c);
            Frames(1);
            plat::Input().Release(key);
            Frames(1);
        }
    }
    static void Erase(size_t n) {
        for (size_t i = 0; i < n; ++i) Key(KeyBackspace);
    }
    static void ClickUserName() { Click(X + 40, H - 110); }
    static void ClickPassword() { Click(X + 40, H - 50); }
    static void ClickLogin() {
        Click(X + 100, H - 20);
        Settle();
    }
    static void ClickRefresh() {
        Click(X + 100, 130);
        Settle();
    }
    // Escape, then a key on the farewell screen; true when the program ended.
    bool Quit() {
        int polls = 0;
        vm.input.onPoll = [&](uint64_t, plat::InputState& st) {
            if (Front.FrontEndQuit && ++polls == 30) st.Press(KeySpace);
        };
        bool ended = false;
        try {
            Key(KeyEscape);
            if (Front.FrontEndQuit) Farewell();
        } catch (const ProgramExit& e) {
            ended = e.code == 0;
        }
        vm.input.onPoll = nullptr;
        plat::FlushInput();
        return ended;
    }
    // Plays one game on the current difficulty until the time runs out,
    // with no input or (swing) the swinging player's, and keeps the offered
    // name.
    void PlayOneGame(bool swing = false) {
        SwingingPlayer player;
        vm.input.onPoll = [&](uint64_t, plat::InputState& st) {
            if (Program.InGame == 1 && st.keyHeld[90]) st.Release(KeyZ);
            if (swing && Program.InGame == 1 && !st.keyHeld[90]) player.Decide(st);
            if (NameEntry.NameEntryActive) st.Press(KeyEnter);
            if (!NameEntry.NameEntryActive && st.keyHeld[13]) st.Release(KeyEnter);
        };
        plat::Input().Press(KeyZ);
        Frames(3);
        vm.input.onPoll = nullptr;
        plat::Input().Release(KeyZ);
        plat::Input().Release(KeyEnter);
        Frames(32);  // the panel slides in again after a game
    }
};

// A row of the downloaded table: the rank (1 = best) of a name, 0 if absent.
int RankOf(const std::string& name) {
    const Ranking k = RankTable(Online.OnlineList, -(Program.Difficulty + 1), 0, 0);
    for (int r = 1; r <= 25; ++r)
        if (k.rows[size_t(r)] && k.rows[size_t(r)]->Name == name) return r;
    return 0;
}

std::string ServerAnswer(const std::string& address, const std::string& path) {
    Thttp http;
    if (http.Open(address, 1) != 1) return "";
    return ReplyBody(http.Get(path));
}

}  // namespace

TEST_F(OnlineEndToEnd, RegisterPlaySubmitSeeRankAndRemember) {
    ASSERT_TRUE(server.Start());

    // 1. A new player registers.
    Start();
    OpenOnlineTab();
    ClickUserName();
    Type("alice");
    Key(KeyTab);  // to the password
    ASSERT_EQ(Online.FieldFocus, 2);
    Type("s3cret");
    Key(KeyEnter);
    ASSERT_EQ(Online.FieldFocus, 0);
    ClickLogin();
    ASSERT_EQ(Online.LoggedIn, 1) << Online.LoginError;
    EXPECT_EQ(Online.OnlineCount, 2);
    EXPECT_EQ(Online.OnlineLines[1], "Welcome to the tables");
    EXPECT_EQ(Online.OnlineList.size(), 0u) << "no table yet, nothing to offer";
    ASSERT_TRUE(Quit());

    // 2. Back again: the account is filled in, but its password is stale
    // (changed elsewhere): the automatic log-in fails and the form says so;
    // then the right one.
    Start();
    EXPECT_EQ(ScoreBook.OnlineUser, "alice");
    EXPECT_EQ(ScoreBook.OnlinePassword, "s3cret");
    ScoreBook.OnlinePassword = "wrong1";
    OpenOnlineTab();
    Settle();
    EXPECT_EQ(Online.LoggedIn, 0);
    EXPECT_EQ(Online.LoginError, "WRONG PASSWORD");
    ClickPassword();
    Erase(6);
    Type("s3cret");
    Key(KeyEnter);
    ClickLogin();
    ASSERT_EQ(Online.LoggedIn, 1) << Online.LoginError;

    // 3. A game; the next refresh finds no table, offers the record and,
    // once stored, shows it.
    PlayOneGame();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    const int64_t mine = ScoreBook.ScoreList.front()->Score;
    ASSERT_EQ(Front.CurrentTab, 1);
    ClickRefresh();
    EXPECT_EQ(Online.RefreshError, "");
    ASSERT_EQ(Online.OnlineList.size(), 1u);
    EXPECT_EQ(Online.OnlineList.front()->Score, mine);
    EXPECT_EQ(RankOf("Player"), 1);

    // 4. Another player with a better score ranks above.
    ScoreBook.OnlineUser = "bobby";
    ScoreBook.OnlinePassword = "hunter22";
    EXPECT_EQ(ServerAnswer(server.Address(), "/enscore/login.php?week=275&input=" + LoginInput()).rfind("Welcome!", 0), 0u);
    Scores better;
    better.Score = mine + 50;
    better.Name = "Bobby";
    better.Timestamp = MakeTimestamp() - 60;
    EXPECT_EQ(ServerAnswer(server.Address(), "/enscore/scores.php?Week=275&Input=" + SubmissionInput(better)),
              "Score Stored");
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "s3cret";
    ClickRefresh();
    ASSERT_EQ(Online.OnlineList.size(), 2u);
    EXPECT_EQ(RankOf("Bobby"), 1);
    EXPECT_EQ(RankOf("Player"), 2);

    // 5. The server goes away: the refresh says so and the rows stay.
    ASSERT_EQ(server.Stop(), 0);
    ClickRefresh();
    EXPECT_EQ(Online.RefreshError, "SERVER UNREACHABLE");
    EXPECT_EQ(Online.OnlineList.size(), 2u);
    EXPECT_EQ(RankOf("Bobby"), 1);

    // The database: both records, both accounts, no password to read back.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(server.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT user, score FROM records ORDER BY score DESC", -1, &st, nullptr),
                  SQLITE_OK);
        std::vector<std::string> rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
                           std::to_string(sqlite3_column_int64(st, 1)));
        sqlite3_finalize(st);
        EXPECT_EQ(rows, (std::vector<std::string>{"bobby " + std::to_string(mine + 50), "alice " + std::to_string(mine)}));
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT pwhash FROM users", -1, &st, nullptr), SQLITE_OK);
        int users = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++users;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).rfind("$argon2id$", 0), 0u);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(users, 2);
    }
    for (const std::string& file : {server.db, server.db + "-wal"}) {
        const std::string bytes = FileBytes(file);
        EXPECT_EQ(bytes.find("s3cret"), std::string::npos) << file;
        EXPECT_EQ(bytes.find("hunter22"), std::string::npos) << file;
    }

    // 6. The next start remembers the account from nuscores.dat.
    ASSERT_TRUE(Quit());
    Start();
    EXPECT_EQ(ScoreBook.OnlineUser, "alice");
    EXPECT_EQ(ScoreBook.OnlinePassword, "s3cret");
    EXPECT_EQ(Online.LoggedIn, 0);
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    // The tab tries the account by itself; the server is still away.
    OpenOnlineTab();
    Settle();
    EXPECT_EQ(Online.LoggedIn, 0);
    EXPECT_EQ(Online.LoginFailed, 1);
    EXPECT_EQ(Online.LoginError, "SERVER UNREACHABLE");
}

TEST_F(OnlineEndToEnd, OverTlsRegisterPlayAndSeeTheRowThenLogInByItself) {
    ASSERT_TRUE(server.Start());
    TestCertificates certs({"localhost"}, {"127.0.0.1"});
    TlsProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(certs, server.port)) << "socat terminating TLS";
    address = "https://localhost:" + std::to_string(proxy.port);
    trust = certs.authority;

    Start();
    OpenOnlineTab();
    ClickUserName();
    Type("carol");
    Key(KeyTab);
    Type("tls-pass1");
    Key(KeyEnter);
    ClickLogin();
    ASSERT_EQ(Online.LoggedIn, 1) << Online.LoginError;
    EXPECT_EQ(Online.OnlineLines[1], "Welcome to the tables");

    PlayOneGame();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    ClickRefresh();
    EXPECT_EQ(Online.RefreshError, "");
    ASSERT_EQ(Online.OnlineList.size(), 1u);
    EXPECT_EQ(Online.OnlineList.front()->Score, ScoreBook.ScoreList.front()->Score);
    EXPECT_EQ(RankOf("Player"), 1);

    // The next start logs in by itself and brings the table.
    ASSERT_TRUE(Quit());
    Start();
    EXPECT_EQ(Online.LoggedIn, 0);
    OpenOnlineTab();
    Settle();
    ASSERT_EQ(Online.LoggedIn, 1) << Online.LoginError;
    EXPECT_EQ(RankOf("Player"), 1);
}

namespace {

// What watching from the Online tab was given, and how long it ran.
struct WatchLog {
    std::string bytes;
    Scores row;
    RerunResult rerun;
    int watches = 0;
    bool watching = false;
};
WatchLog Seen;
// Watches for real (WatchReplay) and keeps what it was given.
void WatchAndKeep(const Replay& r, const Scores& s) {
    ++Seen.watches;
    Seen.bytes = EncodeReplay(r);
    Seen.row = s;
    Seen.rerun = RerunReplay(r);
    Seen.watching = true;
    WatchReplay(r, s);
    Seen.watching = false;
}

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// A game goes up with its replay and the server verifies it; a refresh
// asks no second time; another player on another machine downloads it and
// watches it; a record whose score the inputs cannot give (the local
// record and its replay's claim raised together) is stored but stays
// unverified, and a server that lists verified records only never shows it.
TEST_F(OnlineEndToEnd, AReplayGoesUpIsVerifiedAndIsWatchedElsewhereButAForgeryIsNot) {
    ASSERT_TRUE(server.Start());
    Program.Difficulty = 1;
    Start();
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "s3cret";
    Program.Difficulty = 1;
    OpenOnlineTab();
    Settle();  // the tab logs in by itself: a new account
    ASSERT_EQ(Online.LoggedIn, 1) << Online.LoginError;

    PlayOneGame(true);
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    const Scores mine = *ScoreBook.ScoreList.front();
    EXPECT_GT(mine.Score, 0) << "the swinging player pops bubbles";
    ClickRefresh();
    EXPECT_EQ(Online.RefreshError, "") << server.Log();
    ASSERT_EQ(Online.OnlineList.size(), 1u);
    const Scores shown = *Online.OnlineList.front();
    EXPECT_EQ(shown.Score, mine.Score);
    EXPECT_EQ(shown.Timestamp, mine.Timestamp);
    const int64_t id = shown.ReplayId;
    ASSERT_GT(id, 0) << "verified: " << server.Log();
    EXPECT_EQ(Occurrences(server.Log(), "replay.php"), 1);
    ClickRefresh();
    EXPECT_EQ(Occurrences(server.Log(), "replay.php"), 1) << "the table shows it verified: not sent again";
    EXPECT_EQ(Online.OnlineList.front()->ReplayId, id);

    // A forgery: the next game's record and its replay's claim both raised.
    PlayOneGame();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 2u);
    const ScoreRef forged = ScoreBook.ScoreList.front();
    Replay claim;
    std::string why;
    ASSERT_TRUE(LoadReplay(*forged, claim, why)) << why;
    forged->Score = claim.score = mine.Score + 5000;
    ASSERT_TRUE(SaveReplay(*forged, claim));
    ClickRefresh();
    EXPECT_EQ(Online.RefreshError, "REPLAY REFUSED");
    EXPECT_EQ(Occurrences(server.Log(), "replay.php"), 2);
    ASSERT_EQ(Online.OnlineList.size(), 2u);
    for (const ScoreRef& row : Online.OnlineList) {
        if (row->Score == forged->Score) EXPECT_EQ(row->ReplayId, 0) << "stored, not verified";
        else EXPECT_EQ(row->ReplayId, id);
    }
    ASSERT_TRUE(Quit());

    // Another player on another machine: a fresh program folder.
    auto elsewhere = std::make_unique<TempProgramDir>();
    Start();
    ASSERT_TRUE(ScoreBook.ScoreList.empty());
    ScoreBook.OnlineUser = "bobby";
    ScoreBook.OnlinePassword = "hunter22";
    Program.Difficulty = 1;
    OpenOnlineTab();
    Settle();
    ASSERT_EQ(Online.LoggedIn, 1) << Online.LoginError;
    ASSERT_EQ(Online.OnlineList.size(), 2u);
    ASSERT_EQ(RankOf("Player"), 1);  // the forgery ranks first
    // The verified row is second; watched at four times the speed, then Enter.
    Seen = {};
    RunWatch = WatchAndKeep;
    int polls = 0;
    vm.input.onPoll = [&](uint64_t, plat::InputState& st) {
        if (!Seen.watching) {
            st.Release(KeySpace);
            st.Release(KeyEnter);
            return;
        }
        st.Press(KeySpace);
        if (++polls > int(Seen.rerun.frames) / 4 + 30) st.Press(KeyEnter);
    };
    Key(KeyArrowRight);
    Key(KeyArrowRight);
    ASSERT_EQ(TableView.KeyRow, 2);
    Key(KeyEnter);
    Settle();
    vm.input.onPoll = nullptr;
    RunWatch = WatchReplay;
    plat::FlushInput();
    ASSERT_EQ(Seen.watches, 1);
    EXPECT_EQ(Seen.bytes, dir.Read("275/" + ReplayFileName(mine))) << "byte for byte the file alice kept";
    EXPECT_EQ(Seen.row.ReplayId, id);
    EXPECT_TRUE(Seen.rerun.matches) << Seen.rerun.why;
    EXPECT_EQ(Seen.rerun.score, mine.Score);
    EXPECT_GE(polls, int(Seen.rerun.frames) / 4) << "played to its end";
    // The forgery has nothing to watch.
    Messages.MessageList.clear();
    Key(KeyArrowLeft);
    Key(KeyEnter);
    Settle();
    EXPECT_EQ(Seen.watches, 1);
    ASSERT_EQ(Messages.MessageList.size(), 1u);
    EXPECT_EQ(Messages.MessageList.front()->txt, "This game has no verified replay on the server");
    ASSERT_TRUE(Quit());

    // Verified records only: the forgery is in no table, either form.
    ASSERT_EQ(server.Stop(), 0);
    ASSERT_TRUE(server.Start({"--verified-only"}));
    Start();
    Program.Difficulty = 1;
    OpenOnlineTab();
    Settle();
    ASSERT_EQ(Online.LoggedIn, 1) << Online.LoginError;
    ASSERT_EQ(Online.OnlineList.size(), 1u);
    EXPECT_EQ(Online.OnlineList.front()->ReplayId, id);
    EXPECT_EQ(Online.OnlineList.front()->Score, mine.Score);
    for (const char* path : {"/enscore/tables/275/1.txt", "/enscore/tables/275/1.txt?replays=1"}) {
        const std::string table = ServerAnswer(server.Address(), path);
        EXPECT_NE(table.find(std::to_string(mine.Score) + "|Player|"), std::string::npos) << path << ": " << table;
        EXPECT_EQ(table.find(std::to_string(forged->Score)), std::string::npos) << path << ": " << table;
    }
}
