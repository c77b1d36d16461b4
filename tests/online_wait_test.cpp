// Waiting for the score server without stopping the game: the front end
// keeps presenting frames while a request waits on a silent server, Escape
// and the tab's button cancel, a second log-in while one runs sends
// nothing, a trickling reply is cut at the time-out, every failure names
// its step, a remembered account logs in by itself; and TLS: a server with
// a certificate of the test's own authority is accepted only when that
// authority is trusted and the certificate names the host, and nothing is
// sent otherwise.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "core/program.h"
#include "frontend/frontend.h"
#include "online/online.h"
#include "online/thttp.h"
#include "platform/platform.h"
#include "program/startup.h"
#include "scores/table.h"
#include "tests/front_end_fixture.h"
#include "tests/harness.h"
#include "tests/net_fixtures.h"
#include "tests/tls_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A port nobody listens on (free a moment ago).
int ClosedPort() {
    int port = 0;
    plat::NetClose(plat::NetListen(0, port));
    return port;
}

// Answers every connection at once with bytes that are no TLS, then closes.
struct GarbageServer {
    GarbageServer() {
        listener = plat::NetListen(0, port);
        thread = std::thread([this] {
            while (!stop) {
                const int conn = plat::NetAccept(listener, 20);
                if (conn == 0) continue;
                plat::NetWrite(conn, "this is no TLS server\r\n\r\n", 1000);
                plat::NetClose(conn);
            }
        });
    }
    ~GarbageServer() {
        stop = true;
        thread.join();
        plat::NetClose(listener);
    }
    int port = 0, listener = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

bool LogHas(const TempProgramDir& dir, const std::string& text) {
    for (const std::string& line : LogLines(dir))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class OnlineWait : public FrontEndTest {
protected:
    void SetUp() override {
        StartFrontEnd();
        Program.OnlineEnabled = 1;
    }
    void TearDown() override {
        Online = {};
        HttpLimits = {};
    }
    static const int X = 860, H = 960;
    static void ClickLogin() { Click(X + 100, H - 20); }
};

}  // namespace

// Voluntary context switches of this thread so far: a call that waits
// (poll, connect, recv, a name lookup) gives the processor away; being
// preempted on a busy machine does not count here.
long Waits() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

TEST_F(OnlineWait, ASilentServerNeverStopsTheFrames) {
    FakeServer silent([](const std::string&) { return std::string("<silent>"); });
    Online.OnlineServer = silent.Address();
    HttpLimits.ThttpReadTimeoutMs = 1500;
    OpenOnlineTab();
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "secret";
    ClickLogin();
    ASSERT_TRUE(OnlineBusy());
    const auto start = Clock::now();
    // The sanitizer build draws a frame in tens of milliseconds on a loaded
    // machine; what must never happen is a frame that waits. So: no frame
    // that waited at all may last over 50 ms, and no frame over 250 ms.
    int64_t longest = 0, longestWaiting = 0;
    int frames = 0;
    bool waitedInView = false;
    while (OnlineBusy() && MsSince(start) < 10000) {
        const auto t = Clock::now();
        const long before = Waits();
        FrontEndFrame();
        const int64_t ms = MsSince(t);
        longest = std::max(longest, ms);
        if (Waits() != before) longestWaiting = std::max(longestWaiting, ms);
        ++frames;
        waitedInView = waitedInView || OnlineWaitText() == "LOGGING IN";
    }
    const int64_t waited = MsSince(start);
    EXPECT_FALSE(OnlineBusy());
    EXPECT_LE(longestWaiting, 50) << "a frame that waited, of " << frames;
    EXPECT_LE(longest, 250) << "of " << frames << " frames";
    EXPECT_GE(frames, 15) << "frames presented during the wait";
    EXPECT_TRUE(waitedInView) << "connected, then waited for the reply";
    EXPECT_EQ(Online.LoginFailed, 1);
    EXPECT_EQ(Online.LoginError, "SERVER UNREACHABLE");
    EXPECT_GE(waited, 1400) << "ends at the read time-out";
    EXPECT_LT(waited, 4000);
    EXPECT_TRUE(LogHas(dir, "Online log-in failed at time-out: reading after 1500 ms"));
}

TEST_F(OnlineWait, EscapeAndTheButtonCancelASecondLoginSendsNothing) {
    FakeServer silent([](const std::string&) { return std::string("<silent>"); });
    Online.OnlineServer = silent.Address();
    OpenOnlineTab();
    ScoreBook.OnlineUser = "alice";
    ScoreBook.OnlinePassword = "secret";
    ClickLogin();
    ASSERT_TRUE(OnlineBusy());
    PerformLogin();  // a second log-in while one runs
    Frames(10);
    EXPECT_EQ(silent.Requests().size(), 1u) << "one request";
    // Escape cancels within one frame; the program goes on.
    plat::Input().Press(KeyEscape);
    Frames(1);
    EXPECT_FALSE(OnlineBusy());
    EXPECT_EQ(Front.FrontEndQuit, 0);
    EXPECT_EQ(Online.LoginFailed, 0) << "a cancelled log-in is no failure";
    Frames(2);
    EXPECT_EQ(Front.FrontEndQuit, 0) << "the press that cancelled does not quit";
    plat::Input().Release(KeyEscape);
    Frames(1);
    // The button again (it reads Cancel meanwhile).
    ClickLogin();
    ASSERT_TRUE(OnlineBusy());
    ClickLogin();
    EXPECT_FALSE(OnlineBusy());
    EXPECT_TRUE(LogHas(dir, "Online log-in cancelled"));
    // A refresh cancelled puts back the rows it cleared.
    Online.LoggedIn = 1;
    auto row = std::make_shared<Scores>();
    row->GameMode = -1;
    Online.OnlineList.push_back(row);
    Click(X + 100, 130);  // Refresh Scores
    ASSERT_TRUE(OnlineBusy());
    EXPECT_TRUE(Online.OnlineList.empty());
    plat::Input().Press(KeyEscape);
    Frames(1);
    plat::Input().Release(KeyEscape);
    Frames(2);
    EXPECT_FALSE(OnlineBusy());
    EXPECT_EQ(Online.OnlineList.size(), 1u);
    EXPECT_EQ(Online.RefreshState, int(RefreshIdle));
    EXPECT_EQ(Front.FrontEndQuit, 0);
    // Escape with nothing on its way quits as before.
    plat::Input().Press(KeyEscape);
    Frames(1);
    EXPECT_EQ(Front.FrontEndQuit, 1);
}

TEST_F(OnlineWait, ATricklingReplyIsCutAtTheTimeOut) {
    FakeServer slow([](const std::string&) { return "<slow>" + HttpReply(200, "Welcome!|hi"); });
    HttpLimits.ThttpReadTimeoutMs = 2500;
    Thttp http;
    ASSERT_EQ(http.Begin(slow.Address(), 1), 1);
    http.BeginGet("x");
    const auto start = Clock::now();
    while (http.Step() != ThttpFailed && http.stage != ThttpDone && MsSince(start) < 10000) SleepMs(5);
    const int64_t waited = MsSince(start);
    EXPECT_EQ(http.stage, ThttpFailed);
    EXPECT_EQ(http.fault, ThttpFaultTimeOut);
    EXPECT_GE(waited, 2400);
    EXPECT_LT(waited, 5000);
    EXPECT_NE(http.faultDetail.find("reading after 2500 ms"), std::string::npos) << http.faultDetail;
    EXPECT_EQ(http.Reply(), "");
}

TEST_F(OnlineWait, EveryFailureNamesItsStep) {
    TestCertificates certs({"localhost"}, {"127.0.0.1"});
    TestCertificates stranger({"localhost"}, {"127.0.0.1"});
    TlsFakeServer tls(certs, [](const std::string&) { return HttpReply(200, "Welcome!|hi"); });
    FakeServer silent([](const std::string&) { return std::string("<silent>"); });
    FakeServer big([](const std::string&) { return std::string(3000, 'x'); });
    GarbageServer plain;
    HttpLimits.ThttpReplyCap = 1000;
    HttpLimits.ThttpReadTimeoutMs = 500;
    const struct {
        std::string server, trust;
        ThttpFault fault;
        const char* logged;
    } cases[] = {
        {"no-such-host.invalid:80", "", ThttpFaultResolve, "failed at resolve"},
        {"127.0.0.1:" + std::to_string(ClosedPort()), "", ThttpFaultConnect, "failed at connect"},
        {"https://127.0.0.1:" + std::to_string(plain.port), certs.authority, ThttpFaultTls, "failed at TLS"},
        {tls.Address(), stranger.authority, ThttpFaultUntrusted, "failed at TLS (not trusted)"},
        {silent.Address(), "", ThttpFaultTimeOut, "failed at time-out"},
        {big.Address(), "", ThttpFaultTooLarge, "failed at too large"},
        {"https://", "", ThttpFaultBadServer, "failed at server setting"},
    };
    for (const auto& c : cases) {
        Online.OnlineServer = c.server;
        HttpLimits.ThttpTrustFile = c.trust;
        ScoreBook.OnlineUser = "alice";
        ScoreBook.OnlinePassword = "secret";
        PerformLogin();
        ThttpFault fault = ThttpFaultNone;
        for (int i = 0; i < 20000 && OnlineBusy(); ++i) {
            const ThttpStage stage = Online.OnlinePending.http->Step();
            if (stage == ThttpFailed || stage == ThttpDone) {
                fault = Online.OnlinePending.http->fault;
                OnlineStep();
                break;
            }
            SleepMs(1);
        }
        ASSERT_FALSE(OnlineBusy()) << c.server;
        EXPECT_EQ(fault, c.fault) << c.server;
        EXPECT_EQ(Online.LoginError, c.fault == ThttpFaultUntrusted ? "SERVER NOT TRUSTED" : "SERVER UNREACHABLE")
            << c.server;
    }
    EXPECT_TRUE(tls.Requests().empty());
    // The log names each failing step (read once: reading closes it).
    const std::vector<std::string> log = LogLines(dir);
    for (const auto& c : cases) {
        bool found = false;
        for (const std::string& line : log)
            found = found || (line.find("Online log-in ") == 0 && line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(found) << c.logged;
    }
    for (const std::string& line : log)
        if (line.find("Online") == 0) std::cout << "  log: " << line << "\n";
}

TEST_F(OnlineWait, TlsIsAcceptedOnlyFromATrustedAuthorityForThisHost) {
    TestCertificates certs({"localhost"}, {"127.0.0.1"});
    TestCertificates otherHost({"scores.example.org"}, {"127.0.0.2"});
    TestCertificates stranger({"localhost"}, {"127.0.0.1"});
    const struct {
        const char* what;
        const TestCertificates& served;
        std::string trust;  // "" : the system's trusted authorities
        const char* host;
        bool accepted;
    } cases[] = {
        {"our authority, by address", certs, certs.authority, "127.0.0.1", true},
        {"our authority, by name", certs, certs.authority, "localhost", true},
        {"another authority", certs, stranger.authority, "127.0.0.1", false},
        {"only the system's authorities", certs, "", "localhost", false},
        {"a certificate for another host", otherHost, otherHost.authority, "127.0.0.1", false},
        {"a certificate for another name", otherHost, otherHost.authority, "localhost", false},
    };
    for (const auto& c : cases) {
        Online = {};
        TlsFakeServer server(c.served, [](const std::string&) { return HttpReply(200, "Welcome!|Over TLS"); });
        Online.OnlineServer = server.Address(c.host);
        HttpLimits.ThttpTrustFile = c.trust;
        ScoreBook.OnlineUser = "alice";
        ScoreBook.OnlinePassword = "secret";
        PerformLogin();
        ASSERT_TRUE(SettleOnline()) << c.what;
        EXPECT_EQ(Online.LoggedIn, c.accepted ? 1 : 0) << c.what;
        if (c.accepted) {
            ASSERT_EQ(server.Requests().size(), 1u) << c.what;
            // The same bytes as over plain HTTP, the Host without the scheme.
            const std::string request = server.Requests()[0];
            EXPECT_EQ(request.rfind("GET //enscore/login.php?week=275&input=", 0), 0u) << c.what;
            const std::string tail = " HTTP/1.0\nHost: " + std::string(c.host) + ":" + std::to_string(server.port) +
                                     "\nUser-Agent: KestrelThttp/1.0\n\n\r\n";
            EXPECT_EQ(request.substr(request.size() - tail.size()), tail) << c.what;
            EXPECT_EQ(Online.OnlineLines[1], "Over TLS") << c.what;
        } else {
            EXPECT_EQ(Online.LoginError, "SERVER NOT TRUSTED") << c.what;
            EXPECT_TRUE(server.Requests().empty()) << c.what << ": nothing sent";
            // The server thread notes the refused handshake in its own time.
            for (int i = 0; i < 500 && server.FailedHandshakes() == 0; ++i) SleepMs(10);
            EXPECT_EQ(server.FailedHandshakes(), 1) << c.what;
        }
    }
}

TEST_F(OnlineWait, ARememberedAccountLogsInByItself) {
    std::string answer = HttpReply(200, "Password Correct|Hello again");
    FakeServer server([&](const std::string& req) {
        return req.find("login.php") != std::string::npos ? answer : HttpReply(404, "Not Found");
    });
    Online.OnlineServer = server.Address();
    const struct {
        const char* what;
        std::string user, password, reply;
        bool cancel;
        int requests, loggedIn, failed;
    } cases[] = {
        {"remembered", "alice", "secret", HttpReply(200, "Password Correct|Hello again"), false, 1, 1, 0},
        {"password changed elsewhere", "alice", "old-one", HttpReply(200, "Wrong Password"), false, 1, 0, 1},
        {"server trouble", "alice", "secret", HttpReply(500, "oops"), false, 1, 0, 1},
        {"cancelled", "alice", "secret", "<silent>", true, 1, 0, 0},
        {"nothing remembered", "", "", "", false, 0, 0, 0},
        {"too short to offer", "bob", "secret", "", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Online = {};
        Front = {};
        Online.OnlineServer = server.Address();
        server.Forget();
        answer = c.reply;
        ScoreBook.OnlineUser = c.user;
        ScoreBook.OnlinePassword = c.password;
        Frames(3);
        EXPECT_FALSE(OnlineBusy()) << c.what << ": not before the tab shows";
        OpenOnlineTab();
        EXPECT_EQ(Online.AutoLoginTried, 1) << c.what;
        if (c.cancel) {
            ASSERT_TRUE(OnlineBusy()) << c.what;
            EXPECT_EQ(Online.OnlinePending.automatic, 1) << c.what << ": the waiting view, not the form";
            Frames(3);
            Click(X + 100, H - 20);  // the Cancel button of the waiting view
            EXPECT_FALSE(OnlineBusy()) << c.what;
        }
        SettleFrames();
        Frames(3);  // a log-in asks for the table
        SettleFrames();
        const int asked = c.requests + (c.loggedIn ? 1 : 0);
        EXPECT_EQ(int(server.Requests().size()), asked) << c.what;
        EXPECT_EQ(Online.LoggedIn, c.loggedIn) << c.what;
        EXPECT_EQ(Online.LoginFailed, c.failed) << c.what << ": the form is back, saying why";
        // Once a run: showing the tab again tries nothing more.
        plat::Input().Press(Key1);
        Frames(1);
        plat::Input().Release(Key1);
        Frames(2);
        plat::Input().Press(Key2);
        Frames(1);
        plat::Input().Release(Key2);
        Frames(2);
        SettleFrames();
        EXPECT_EQ(int(server.Requests().size()), asked) << c.what;
    }
}
