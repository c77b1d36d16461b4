// Thttp: the exact request bytes, the reply as text, the failures that
// must not pass for a reply (refused, silent, cut off, too large), the
// guards, and the URL codings.
#include <gtest/gtest.h>

#include "online/thttp.h"
#include "platform/platform.h"
#include "tests/net_fixtures.h"

namespace {

// Resets HttpLimits to its defaults after each test, so a test that lowers a cap or time-out does
// not carry it into the next one.
struct ThttpTest : ::testing::Test {
    void TearDown() override { HttpLimits = {}; }
};

// Opens a fresh connection with autoClose 0, copies the failed flag out before Close when the
// caller asks for it, and returns the reply text.
std::string GetFrom(FakeServer& server, const std::string& path, bool* failed = nullptr) {
    Thttp http;
    EXPECT_EQ(http.Open(server.Address(), 0), 1);
    const std::string reply = http.Get(path);
    if (failed) *failed = http.failed;
    http.Close();
    return reply;
}

}  // namespace

TEST_F(ThttpTest, GetAndPostWriteExactlyTheirBytes) {
    FakeServer server([](const std::string&) { return HttpReply(200, "ok"); });
    const std::string host = server.Address();
    GetFrom(server, "/enscore/tables/275/0.txt");
    {
        Thttp http;
        ASSERT_EQ(http.Open(host, 0), 1);
        // The body is a%20b=%E9%26&n=1+2: the space, the 0xE9 byte and & are percent-coded, while
        // + passes as is. That is 5+1+6+1+1+1+3 = 18 bytes, which matches the Content-Length
        // below.
        http.Post("form", {"a b", "n"}, {"\xE9&", "1+2"});
    }
    {
        Thttp http;
        ASSERT_EQ(http.Open(host, 0), 1);
        http.Post("empty", {}, {});
    }
    // Three requests: the GET and the two posts, each from its own Thttp object.
    const std::vector<std::string> got = server.Requests();
    ASSERT_EQ(got.size(), 3u);
    // The path is written after a slash of its own, so "/enscore/..." goes out as "//enscore/..."
    // and "form" as "/form". Header lines end in a bare LF, and a trailing "\r\n" follows the
    // blank line; it is not counted in Content-Length.
    EXPECT_EQ(got[0], "GET //enscore/tables/275/0.txt HTTP/1.0\nHost: " + host +
                          "\nUser-Agent: KestrelThttp/1.0\n\n\r\n");
    EXPECT_EQ(got[1], "POST /form HTTP/1.0\nHost: " + host +
                          "\nUser-Agent: KestrelThttp/1.0\nContent-Length: 18\n"
                          "Content-Type: application/x-www-form-urlencoded\n\na%20b=%E9%26&n=1+2\r\n");
    EXPECT_EQ(got[2], "POST /empty HTTP/1.0\nHost: " + host +
                          "\nUser-Agent: KestrelThttp/1.0\nContent-Length: 0\n"
                          "Content-Type: application/x-www-form-urlencoded\n\n\r\n");
}

TEST_F(ThttpTest, RepliesComeBackAsLfTextWithoutTheirLastLineBreak) {
    const struct {
        const char* what;
        std::string raw, text;
    } cases[] = {
        {"CR LF lines", "HTTP/1.0 200 OK\r\nA: b\r\n\r\nrow 1\r\nrow 2\r\n", "HTTP/1.0 200 OK\nA: b\n\nrow 1\nrow 2"},
        {"no final line break", "HTTP/1.0 200 OK\n\nlast", "HTTP/1.0 200 OK\n\nlast"},
        {"NUL ends a line", std::string("HTTP/1.0 200 OK\n\na\0b", 20), "HTTP/1.0 200 OK\n\na\nb"},
        {"8-bit bytes kept", "HTTP/1.0 200 OK\n\n\xA3\xFF\n", "HTTP/1.0 200 OK\n\n\xA3\xFF"},
        {"empty reply", "", ""},
    };
    // failed starts true, so a successful Get must clear it. The NUL case gives its length of 20
    // explicitly so that the NUL stays in the string.
    for (const auto& c : cases) {
        FakeServer server([&](const std::string&) { return c.raw; });
        bool failed = true;
        EXPECT_EQ(GetFrom(server, "x", &failed), c.text) << c.what;
        EXPECT_FALSE(failed) << c.what;
    }
}

TEST_F(ThttpTest, RefusedSilentAndOversizedServersGiveNoReply) {
    // Refused: a port that was free a moment ago.
    int port = 0;
    // Binding port 0 yields a free port; closing it at once makes a connect to it be refused.
    const int l = plat::NetListen(0, port);
    plat::NetClose(l);
    Thttp refused;
    EXPECT_EQ(refused.Open("127.0.0.1:" + std::to_string(port), 1), 0);
    EXPECT_EQ(refused.host, "") << "a failed Open leaves the fields alone";
    EXPECT_EQ(refused.autoClose, 0);
    EXPECT_EQ(refused.Get("x"), "") << "Get without a connection";
    EXPECT_TRUE(refused.failed);
    // Names under .invalid never resolve, so Open fails at the lookup.
    EXPECT_EQ(Thttp().Open("no-such-host.invalid", 0), 0);

    // Silent: accepts and says nothing; the read limit ends the wait.
    EXPECT_EQ(HttpLimits.ThttpConnectTimeoutMs, 3000);
    EXPECT_EQ(HttpLimits.ThttpReadTimeoutMs, 10000);
    // A short read limit makes the silent server fail in about 300 ms instead of the 10 s default.
    HttpLimits.ThttpReadTimeoutMs = 300;
    {
        FakeServer silent([](const std::string&) { return std::string("<silent>"); });
        bool failed = false;
        EXPECT_EQ(GetFrom(silent, "x", &failed), "");
        EXPECT_TRUE(failed);
    }
    // Restores the default read limit before the size checks.
    HttpLimits = {};

    // Too large: one byte over the cap is a failure, the cap itself is fine.
    HttpLimits.ThttpReplyCap = 1000;
    // With a cap of 1000, a 1000-byte reply comes back whole, while a 1001-byte one fails and
    // yields "".
    for (int size : {1000, 1001}) {
        FakeServer big([&](const std::string&) { return std::string(size_t(size), 'x'); });
        bool failed = false;
        const std::string reply = GetFrom(big, "x", &failed);
        EXPECT_EQ(failed, size > 1000) << size;
        EXPECT_EQ(reply.size(), size > 1000 ? 0u : 1000u) << size;
    }
}

TEST_F(ThttpTest, GuardsAndAutoClose) {
    // A Thttp that was never opened returns "" from both Get and Post.
    Thttp never;
    EXPECT_EQ(never.Get("x"), "");
    EXPECT_EQ(never.Post("x", {"a"}, {"1"}), "");
    FakeServer server([](const std::string&) { return HttpReply(200, "ok"); });
    Thttp http;
    ASSERT_EQ(http.Open(server.Address(), 1), 1);
    // Two names but only one value: the post is refused before anything is written, as the single
    // request counted below shows.
    EXPECT_EQ(http.Post("x", {"a", "b"}, {"1"}), "") << "fewer values than names";
    EXPECT_TRUE(http.failed);
    EXPECT_NE(http.sock, 0) << "a refused post sends nothing and keeps the connection";
    // Extra values beyond the names do not stop the post. Because Open was given autoClose 1, the
    // connection is closed after the reply.
    EXPECT_EQ(http.Post("x", {"a"}, {"1", "2"}), "HTTP/1.0 200 Whatever\nContent-Type: text/plain\n\nok");
    EXPECT_EQ(http.sock, 0) << "autoClose";
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ThttpTest, HostPortSetting) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"scores.example.org", true, "scores.example.org", 80}, {"localhost:8275", true, "localhost", 8275},
        {"[::1]:9000", true, "::1", 9000},  {"[::1]", true, "::1", 80},
        {"host:", false, "", 0},            {"host:0", false, "", 0},
        {"host:65536", false, "", 0},       {"host:8x", false, "", 0},
        {":80", false, "", 0},              {"[::1", false, "", 0},
    };
    // The port defaults to 80, and brackets hold an IPv6 host. A port must be all digits in
    // 1..65535, the host must be non-empty, and a bracket must be closed. For failing cases only
    // the return value is checked.
    for (const auto& c : cases) {
        std::string host;
        int port = -1;
        EXPECT_EQ(SplitHostPort(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(ThttpCoding, UrlEncodeAndDecode) {
    const struct {
        std::string plain, encoded;
    } pairs[] = {
        {"a b", "a%20b"},
        {"AZaz09+-._", "AZaz09+-._"},
        {"\xE9", "%E9"},
        {std::string("\x01\x00", 2), "%01%00"},
        {"&=%/", "%26%3D%25%2F"},
    };
    // Letters, digits and +-._ pass unchanged; every other byte, NUL included, becomes %XX in
    // uppercase hex, and decoding reverses this.
    for (const auto& p : pairs) {
        EXPECT_EQ(Thttp::UrlEncode(p.plain), p.encoded) << p.encoded;
        EXPECT_EQ(Thttp::UrlDecode(p.encoded), p.plain) << p.encoded;
    }
    const struct {
        const char *in, *out;
    } decodes[] = {
        {"%41", "A"}, {"+", "+"}, {"%4", "%4"}, {"%", "%"}, {"a%", "a%"},
        {"%G1", "%G1"}, {"%4g", "%4g"}, {"%e9", "\xE9"}, {"100%%41", "100%A"},
    };
    // Decoding keeps + and any malformed escape literally and accepts lowercase hex. In "100%%41"
    // the first % is followed by "%4", which is not hex, so it stays; then %41 becomes A.
    for (const auto& d : decodes) EXPECT_EQ(Thttp::UrlDecode(d.in), d.out) << d.in;
}

TEST_F(ThttpTest, BytesGoUpAsTheyAreAndABinaryBodyComesBackByItsLength) {
    // The 15 bytes include the literal's closing NUL, since the literal itself has 14 characters.
    const std::string bytes("MRD\0\r\n\r\nX\r\0\n\xFF\n", 15);
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 15\r\n\r\n" + bytes;
    FakeServer server([&](const std::string&) { return reply; });
    Thttp http;
    ASSERT_EQ(http.Begin(server.Address(), 1), 1);
    http.BeginPostBytes("up", bytes);
    // Step is polled with 1 ms sleeps, for at most 20000 rounds, until the request is done or has
    // failed.
    for (int i = 0; i < 20000 && http.Step() != ThttpDone && http.stage != ThttpFailed; ++i) SleepMs(1);
    ASSERT_EQ(http.stage, ThttpDone) << http.faultDetail;
    ASSERT_EQ(server.Requests().size(), 1u);
    // A byte post carries an octet-stream type and, unlike a form post, no trailing "\r\n" after
    // the body.
    EXPECT_EQ(server.Requests()[0], "POST /up HTTP/1.0\nHost: " + server.Address() +
                                        "\nUser-Agent: KestrelThttp/1.0\nContent-Length: 15\n"
                                        "Content-Type: application/octet-stream\n\n" + bytes)
        << "nothing after the body";
    EXPECT_EQ(http.RawReply(), reply);
    std::string body;
    EXPECT_TRUE(ReplyBodyBytes(http.RawReply(), body));
    EXPECT_EQ(body, bytes);
    // RawReply keeps the bytes exactly, while Reply still gives the LF text form of the same
    // reply.
    EXPECT_EQ(http.Reply(), ReplyText(reply)) << "the text of the reply is as ever";

    const struct {
        const char* what;
        std::string raw;
        bool ok;
        std::string body;
    } cases[] = {
        {"LF headers, a byte too many", std::string("HTTP/1.0 200 OK\ncontent-LENGTH:  3\n\n\r\n\0\0", 40), false, ""},
        {"LF headers, exact", std::string("HTTP/1.0 200 OK\ncontent-LENGTH:  3\n\n\r\n\0", 39), true, std::string("\r\n\0", 3)},
        {"empty body", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", true, ""},
        {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n12345678", false, ""},
        {"too long", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n123", false, ""},
        {"no length", "HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\n123", false, ""},
        {"no number", "HTTP/1.0 200 OK\r\nContent-Length: x\r\n\r\n", false, ""},
        {"no header end", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n", false, ""},
    };
    for (const auto& c : cases) {
        // Starts non-empty so the check shows that a failing parse also clears the body.
        std::string got = "left over";
        EXPECT_EQ(ReplyBodyBytes(c.raw, got), c.ok) << c.what;
        EXPECT_EQ(got, c.body) << c.what;
    }

    // A reply may be allowed more than the usual cap, request by request.
    HttpLimits.ThttpReplyCap = 50;
    for (size_t allow : {size_t(0), size_t(200)}) {
        Thttp big;
        ASSERT_EQ(big.Begin(server.Address(), 1), 1);
        if (allow) big.AllowReply(allow);
        big.BeginGet("x");
        for (int i = 0; i < 20000 && big.Step() != ThttpDone && big.stage != ThttpFailed; ++i) SleepMs(1);
        EXPECT_EQ(big.stage, allow ? ThttpDone : ThttpFailed) << allow;
    }
}
