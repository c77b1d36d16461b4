// The score server's web pages, from a real server process: hostile names
// and messages come out as text in valid HTML (checked by html5lib in strict
// mode), the game's order with newer records first among ties, the security
// headers, 304 answers until the next stored record, the empty table, the
// static files and their types.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "online/online.h"
#include "online/thttp.h"
#include "scores/scramble.h"
#include "scores/dates.h"
#include "tests/net_fixtures.h"
#include "tests/replay_games.h"

namespace {

// Status stays 0 when the connection, the write or the reply's first line fails, so a test sees 0
// rather than a real code. A header sent twice keeps its last value.
struct Http {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// One HTTP/1.1 request with the given extra header lines ("Name: value\r\n").
Http Request(int port, const std::string& path, const std::string& extra = "", const std::string& method = "GET") {
    // The request carries Connection: close and the reply is read until the server closes, so the
    // body is everything after the first blank line and Content-Length is never read. For HEAD and
    // 304 replies that leaves the body empty.
    Http r;
    const int fd = ConnectLoopback(port, 10);
    if (fd < 0) return r;
    const std::string req =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
    // A short write counts as a failure and gives status 0.
    if (write(fd, req.data(), req.size()) != ssize_t(req.size())) {
        close(fd);
        return r;
    }
    std::string raw;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) raw.append(buf, size_t(n));
    close(fd);
    const size_t end = raw.find("\r\n\r\n");
    // Only a reply whose first line starts with exactly "HTTP/1.1 " is parsed; atoi then reads the
    // digits that follow, so "HTTP/1.1 304 Not Modified" gives 304.
    if (end == std::string::npos || raw.compare(0, 9, "HTTP/1.1 ") != 0) return r;
    r.status = std::atoi(raw.c_str() + 9);
    std::istringstream head(raw.substr(0, end));
    std::string line;
    // Drops the status line before the header loop.
    std::getline(head, line);
    while (std::getline(head, line)) {
        // getline splits on LF only, so the CR of each CRLF is removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        // Lines without a colon are skipped.
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // Names are lower-cased so lookups such as headers["etag"] match whatever case the server
        // sends. The value loses its leading blanks but keeps everything after them.
        r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    r.body = raw.substr(end + 4);
    return r;
}

// What html5lib reads in a page, one item a line ("error ..." when the page
// is not valid HTML).
std::vector<std::string> PageText(const std::string& folder, const std::string& html) {
    // The folder string must end in a separator, since the file name is appended to it directly.
    // Every call overwrites the same page.html.
    const std::string file = folder + "page.html";
    std::ofstream(file, std::ios::binary) << html;
    std::vector<std::string> lines;
    // MRD_SOURCE_DIR is a string literal joined at compile time. Stderr is merged into the pipe,
    // so a script's error output also becomes lines of the result.
    FILE* p = popen(("/usr/bin/python3 " MRD_SOURCE_DIR "/tests/web/page_text.py " + file + " 2>&1").c_str(), "r");
    if (!p) return {"error: python3 did not start"};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives the shell's wait status. Any nonzero value is put first, so text[0], which the
    // failing assertions print, shows it.
    const int status = pclose(p);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (status != 0) lines.insert(lines.begin(), "error: exit status " + std::to_string(status));
    return lines;
}

// Keeps the lines that start with the kind and a tab, without that prefix: for kind "row",
// "row\t1\tAnn" gives "1\tAnn". The tab keeps "row" from matching a longer kind that starts with
// the same letters.
std::vector<std::string> Items(const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.compare(0, kind.size() + 1, kind + "\t") == 0) out.push_back(l.substr(kind.size() + 1));
    return out;
}

// Goes through the game's own HTTP client, as the game would. An Open that does not return 1 gives
// an empty body, which fails every comparison with an expected reply.
std::string Body(const std::string& address, const std::string& path) {
    Thttp http;
    if (http.Open(address, 1) != 1) return "";
    return ReplyBody(http.Get(path));
}

void LogIn(const std::string& address, const std::string& user, const std::string& password) {
    // The input is the user, a bar and the user|password pair scrambled with CredentialKey, all
    // scrambled again with an empty key; Input in the service test builds the same thing. Only the
    // first 8 characters of the reply are compared. ASSERT_EQ inside a void helper returns from
    // this helper only, not from the calling test.
    ASSERT_EQ(Body(address, "/enscore/login.php?week=275&input=" +
                                Scramble(user + "|" + Scramble(user + "|" + password, CredentialKey), ""))
                  .substr(0, 8),
              "Welcome!");
}

std::string Submit(const std::string& address, int64_t score, int64_t stamp, int mode, const std::string& name) {
    // Only score, timestamp, mode and name are set. The mode picks the table (0 easy, 1 medium, 2
    // hard in these tests), and the reply is "Score Stored" when the server keeps the record.
    Scores s;
    s.Score = score;
    s.Timestamp = stamp;
    s.GameMode = mode;
    s.Name = name;
    return Body(address, "/enscore/scores.php?Week=275&Input=" + SubmissionInput(s));
}

// A timestamp of the game's own encoding (see MakeTimestamp).
int64_t Stamp(int year, int month, int day) { return ((int64_t(year) * 12 + month) * 31 + day) * 86400 + 3600; }

// Rows written straight into the database, as a hand-edited or older
// database may hold them (the submission path refuses control characters).
void InsertRaw(const std::string& db, const std::vector<std::pair<std::string, int64_t>>& rows, int64_t stamp) {
    // Opens the running server's database file directly. Every row goes in with mode 0, which is
    // the easy table, and with user 'raw'.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    for (const auto& row : rows) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h,
                                     "INSERT INTO records(user, tableno, score, name, badges, stamp, level, mode, "
                                     "flags, quit, bests, received) VALUES('raw', 0, ?1, ?2, 0, ?3, 0, 0, 0, 0, "
                                     "'0', 1700000000)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(st, 1, row.second);
        // The explicit byte length keeps an embedded NUL, as in "nul\0byte", where a length of -1
        // would stop. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(st, 2, row.first.data(), int(row.first.size()), SQLITE_TRANSIENT);
        // Each row gets the next second, so later rows of one call are newer. With rows at 500 and
        // 400, the 400 row is one second after the 500 row.
        sqlite3_bind_int64(st, 3, stamp++);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
}

// Each test starts its own server process in SetUp and stops it in TearDown, so no test sees
// another test's records.
class WebPagesTest : public ::testing::Test {
protected:
    ScoreServerProcess server;
    std::string at;
    void SetUp() override {
        BuildDefaultKey();
        ASSERT_TRUE(server.Start());
        // Body, Submit and LogIn use this address, while Request and the web pages use
        // server.port.
        at = server.Address();
        // The account lives in ScoreBook globals. The replay upload test sends these same two
        // literals.
        ScoreBook.OnlineUser = "webtester";
        ScoreBook.OnlinePassword = "s3cret";
        // A login.php call for a user the store does not have registers that user, as the
        // registration case in the service test shows. Each test therefore starts with a known
        // account.
        LogIn(at, ScoreBook.OnlineUser, ScoreBook.OnlinePassword);
    }
    void TearDown() override {
        // The globals are cleared so that later tests in this binary start with no account.
        EXPECT_EQ(server.Stop(), 0);
        ScoreBook.OnlineUser.clear();
        ScoreBook.OnlinePassword.clear();
    }
};

}  // namespace

TEST_F(WebPagesTest, HostileNamesAndMessageShowAsTextInValidHtml) {
    // The message holds markup, quotes and a Latin-1 pound byte. The front page must show its
    // first two lines as text, trimmed, and drop everything from the first empty line on.
    std::ofstream(server.motd, std::ios::binary)
        << "<img src=x onerror=alert(1)> & welcome\n  Tom & \"Jerry\" 'n' \xA3" "5  \n\nnot shown\n";
    const struct {
        std::string sent;   // the name as the game sends it (8-bit characters)
        std::string shown;  // what a reader sees (UTF-8)
    } names[] = {
        {"<script>x()</script>", "<script>x()</script>"},
        {"\"quoted\" & 'single'", "\"quoted\" & 'single'"},
        {"Zo\xEB \xFF \xA3 caf\xE9", "Zo\xC3\xAB \xC3\xBF \xC2\xA3 caf\xC3\xA9"},
        {"</td></tr></table><b>", "</td></tr></table><b>"},
        {"&amp; &#60; <!-- x", "&amp; &#60; <!-- x"},
        {"\x85next line", "85next line"},
    };
    // The scores run 890, 880 and down to 840, so the ranks follow the array order. Adding the
    // score to the timestamp gives each record its own second.
    int64_t score = 900;
    for (const auto& n : names) {
        score -= 10;
        ASSERT_EQ(Submit(at, score, Stamp(2026, 3, 1) + score, 0, n.sent), "Score Stored");
    }
    // Control characters reach the table only through the database itself.
    InsertRaw(server.db, {{"a\x01" "b\x1B[31mc\x7F", 500}, {std::string("nul\0byte", 8), 400}}, Stamp(2026, 3, 2));

    // All these records have mode 0, so they land on the easy page.
    Http page = Request(server.port, "/tables/easy");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
    EXPECT_EQ(page.headers["x-content-type-options"], "nosniff");
    const std::string csp = page.headers["content-security-policy"];
    // The policy must start from default-src 'none' and must allow no inline code and no script
    // source at all.
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("script-src"), std::string::npos) << "no script is allowed from anywhere: " << csp;

    const std::vector<std::string> text = PageText(server.folder, page.body);
    // PageText reports invalid HTML as an error line, and text[0] shows that line.
    ASSERT_TRUE(Items(text, "error").empty()) << text[0];
    // No script element and no event handler may come out of any name.
    EXPECT_TRUE(Items(text, "script").empty());
    EXPECT_TRUE(Items(text, "handler").empty());
    const std::vector<std::string> rows = Items(text, "row");
    // The six submitted names plus the two raw rows.
    ASSERT_EQ(rows.size(), 8u);
    // For i = 0 the row is "1\t<script>x()</script>\t000000000890\t01-03-2026\t0": the score is
    // padded to 12 digits and the date reads day-month-year. The 8-bit sent names must come out as
    // UTF-8.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i], std::to_string(i + 1) + "\t" + names[i].shown + "\t000000000" + std::to_string(890 - 10 * i) +
                               "\t01-03-2026\t0");
    // The raw rows rank 7 and 8, below 840. Each control byte appears as two hex digits, so ESC
    // shows as "1B", while the printable "[31m" stays as it is.
    EXPECT_EQ(rows[6], "7\ta01b1B[31mc7F\t000000000500\t02-03-2026\t0");
    // The NUL does not end the name: it shows as "00" and "byte" follows it.
    EXPECT_EQ(rows[7], "8\tnul00byte\t000000000400\t02-03-2026\t0");
    // Each control character is one box of its own.
    EXPECT_NE(page.body.find("a<span class=\"ctl\">01</span>b<span class=\"ctl\">1B</span>[31mc<span "
                             "class=\"ctl\">7F</span>"),
              std::string::npos);

    // The front page is parsed the same way and must hold no handlers, the message's lines, one
    // leader and two empty notices.
    const std::vector<std::string> front = PageText(server.folder, Request(server.port, "/").body);
    ASSERT_TRUE(Items(front, "error").empty()) << front[0];
    EXPECT_TRUE(Items(front, "handler").empty());
    EXPECT_EQ(Items(front, "motd"), (std::vector<std::string>{"<img src=x onerror=alert(1)> & welcome",
                                                              "Tom & \"Jerry\" 'n' \xC2\xA3" "5"}))
        << "the message's lines up to the first empty one, trimmed";
    // The top easy record leads, and each of the two tables that got no record says "No records
    // yet."
    EXPECT_EQ(Items(front, "leader"), std::vector<std::string>{names[0].shown});
    EXPECT_EQ(Items(front, "empty"), (std::vector<std::string>{"No records yet.", "No records yet."}));
}

TEST_F(WebPagesTest, RanksLikeTheGameNewerFirstAmongTiesAndShowsTwentyFive) {
    // Every record here has mode 2 and is read from /tables/Hard, so the case of the table name
    // does not matter.
    const int64_t day = Stamp(2026, 5, 10);
    // Two records of 300, one day apart: the newer one must rank first.
    ASSERT_EQ(Submit(at, 300, day, 2, "older tie"), "Score Stored");
    ASSERT_EQ(Submit(at, 300, day + 86400, 2, "newer tie"), "Score Stored");
    ASSERT_EQ(Submit(at, 7, day + 5, 2, "low"), "Score Stored");
    // A 12-digit score needs no padding, and a name of exactly 24 characters is shown whole.
    ASSERT_EQ(Submit(at, 123456789012LL, day + 6, 2, "A name of exactly 24 chr"), "Score Stored");
    // These are scores 100 to 121. With the big score and the two ties, that makes 25 records
    // above "low", which comes 26th and is cut.
    for (int i = 0; i < 22; ++i) ASSERT_EQ(Submit(at, 100 + i, day + 100 + i, 2, "filler"), "Score Stored");
    const std::vector<std::string> rows = Items(PageText(server.folder, Request(server.port, "/tables/Hard").body), "row");
    ASSERT_EQ(rows.size(), 25u) << "the game ranks 25 of the 30 rows of a table file";
    EXPECT_EQ(rows[0], "1\tA name of exactly 24 chr\t123456789012\t10-05-2026\t0");
    EXPECT_EQ(rows[1], "2\tnewer tie\t000000000300\t11-05-2026\t0");
    EXPECT_EQ(rows[2], "3\tolder tie\t000000000300\t10-05-2026\t0");
    // The best filler, 121, comes right after the ties. Rank 25 is the filler at 100.
    EXPECT_EQ(rows[3], "4\tfiller\t000000000121\t10-05-2026\t0");
    EXPECT_EQ(rows[24].substr(0, 3), "25\t");
    // "low" appears on no row.
    for (const std::string& r : rows) EXPECT_EQ(r.find("\tlow\t"), std::string::npos);
}

TEST_F(WebPagesTest, AnswersNotModifiedUntilTheNextStoredRecord) {
    ASSERT_EQ(Submit(at, 50, Stamp(2026, 1, 1), 1, "first"), "Score Stored");
    // One record in mode 1 gives the medium page a tag and a date for the cases to send back.
    Http first = Request(server.port, "/tables/medium");
    ASSERT_EQ(first.status, 200);
    const std::string etag = first.headers["etag"], modified = first.headers["last-modified"];
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());
    // no-cache lets a client keep the page but requires it to ask again each time, which the 304
    // cases depend on.
    EXPECT_EQ(first.headers["cache-control"], "no-cache");

    const struct {
        const char* what;
        std::string headers;
        int status;
    } cases[] = {
        {"same tag", "If-None-Match: " + etag + "\r\n", 304},
        {"tag in a list, weak", "If-None-Match: \"other\", W/" + etag + "\r\n", 304},
        {"any tag", "If-None-Match: *\r\n", 304},
        {"other tag", "If-None-Match: \"0123\"\r\n", 200},
        {"other tag wins over the date", "If-None-Match: \"0123\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
        {"same date", "If-Modified-Since: " + modified + "\r\n", 304},
        {"later date", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n", 304},
        {"earlier date", "If-Modified-Since: Thu, 01 Jan 1998 00:00:00 GMT\r\n", 200},
        {"not a date", "If-Modified-Since: yesterday\r\n", 200},
    };
    // If-None-Match is decided first, and when it is present the date is ignored: an unknown tag
    // gives 200 even with the page's own date. A weak W/ form of the tag inside a list matches,
    // and so does *. A date at or after the page's gives 304; an earlier date, or one that does
    // not parse, gives 200.
    for (const auto& c : cases) {
        Http r = Request(server.port, "/tables/medium", c.headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == 304) {
            // A 304 has no body but repeats the tag.
            EXPECT_TRUE(r.body.empty()) << c.what;
            EXPECT_EQ(r.headers["etag"], etag) << c.what;
        } else {
            // Every full answer is the same page as the first one.
            EXPECT_EQ(r.body, first.body) << c.what;
        }
    }
    // HEAD gets the same status and tag as GET, with no body.
    Http head = Request(server.port, "/tables/medium", "", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(head.headers["etag"], etag);

    // A record in another table leaves this page as it was; one in this table changes it.
    ASSERT_EQ(Submit(at, 60, Stamp(2026, 1, 2), 0, "elsewhere"), "Score Stored");
    // The mode 0 record went to the easy table, so the old medium tag still earns a 304.
    EXPECT_EQ(Request(server.port, "/tables/medium", "If-None-Match: " + etag + "\r\n").status, 304);
    ASSERT_EQ(Submit(at, 70, Stamp(2026, 1, 3), 1, "second"), "Score Stored");
    Http after = Request(server.port, "/tables/medium", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(after.status, 200);
    EXPECT_NE(after.headers["etag"], etag);
    // The page now holds both medium records.
    EXPECT_EQ(Items(PageText(server.folder, after.body), "row").size(), 2u);
    // The new tag stays valid until the next record.
    EXPECT_EQ(Request(server.port, "/tables/medium", "If-None-Match: " + after.headers["etag"] + "\r\n").status, 304);

    // The front page follows the message of the day as well.
    Http home = Request(server.port, "/");
    ASSERT_EQ(home.status, 200);
    // Rewriting the message of the day must change the front page's tag, so the old tag gets a
    // full page back.
    std::ofstream(server.motd, std::ios::binary) << "A brand new message of another length\n";
    Http changed = Request(server.port, "/", "If-None-Match: " + home.headers["etag"] + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(Items(PageText(server.folder, changed.body), "motd"),
              std::vector<std::string>{"A brand new message of another length"});
}

TEST_F(WebPagesTest, EmptyTablesSaySoAndUnknownPagesAreNotFound) {
    // No record has been stored in any table during this test.
    Http page = Request(server.port, "/tables/hard");
    ASSERT_EQ(page.status, 200);
    const std::vector<std::string> text = PageText(server.folder, page.body);
    ASSERT_TRUE(Items(text, "error").empty()) << text[0];
    EXPECT_TRUE(Items(text, "row").empty());
    ASSERT_EQ(Items(text, "empty").size(), 1u);
    EXPECT_EQ(Items(text, "empty")[0].rfind("No records in this table yet.", 0), 0u);
    // An empty table has no date to send, yet it still has a tag that earns a 304.
    EXPECT_EQ(page.headers.count("last-modified"), 0u) << "nothing has changed yet";
    EXPECT_EQ(Request(server.port, "/tables/hard", "If-None-Match: " + page.headers["etag"] + "\r\n").status, 304);

    // Each of these must be a 404 that still carries nosniff and a body that parses as valid HTML.
    // The paths are a bare prefix, an unknown table, a trailing slash, a dot-dot path, the static
    // folder itself, a climb out of it and an unlisted file.
    for (const char* path : {"/tables/", "/tables/extreme", "/tables/easy/", "/tables/../tables/easy", "/static/",
                             "/static/../server/web.cpp", "/static/tables.css.map"}) {
        Http r = Request(server.port, path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.headers["x-content-type-options"], "nosniff") << path;
        EXPECT_TRUE(Items(PageText(server.folder, r.body), "error").empty()) << path;
    }
    // Only GET and HEAD are served. A POST gets 405 with an Allow header that names those two.
    Http post = Request(server.port, "/tables/easy", "Content-Length: 0\r\n", "POST");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.headers["allow"], "GET, HEAD");
    // After all these web requests, the game's path for the hard table's file still answers Not
    // Found.
    EXPECT_EQ(Body(at, "/enscore/tables/275/2.txt"), "Not Found") << "the table files are as they were";
}

TEST_F(WebPagesTest, StaticFilesCarryTheirTypesAndTags) {
    const struct {
        const char* path;
        const char* type;
        std::string magic;
        std::string source;  // the file it is made from
    } files[] = {
        {"/static/tables.css", "text/css; charset=utf-8", "/*", MRD_SOURCE_DIR "/server/tables.css"},
        {"/static/display.otf", "font/otf", "OTTO", MRD_SOURCE_DIR "/Files/Common/Blue Highway.ttf"},
        {"/static/text.ttf", "font/ttf", std::string("\0\1\0\0", 4), MRD_SOURCE_DIR "/Files/Common/SVBasicManual.ttf"},
        {"/static/logo.png", "image/png", "\x89PNG", MRD_SOURCE_DIR "/Files/275/logo.png"},
        {"/static/icon.png", "image/png", "\x89PNG", MRD_SOURCE_DIR "/Files/275/icon32.png"},
    };
    // Each file must carry its type, nosniff, the expected leading bytes and exactly the bytes of
    // its source file. It must also answer 304 to its own tag.
    for (const auto& f : files) {
        Http r = Request(server.port, f.path);
        ASSERT_EQ(r.status, 200) << f.path;
        EXPECT_EQ(r.headers["content-type"], f.type) << f.path;
        EXPECT_EQ(r.headers["x-content-type-options"], "nosniff") << f.path;
        EXPECT_EQ(r.body.compare(0, f.magic.size(), f.magic), 0) << f.path;
        EXPECT_EQ(r.body, FileBytes(f.source)) << f.path;
        EXPECT_EQ(Request(server.port, f.path, "If-None-Match: " + r.headers["etag"] + "\r\n").status, 304) << f.path;
    }
    // Every file the stylesheet names is served.
    const std::string css = Request(server.port, "/static/tables.css").body;
    // Finds each url(" in the stylesheet and takes the text up to the next double quote, so
    // url("a.png") gives a.png. Forms written without a double quote are not found by this scan.
    for (size_t pos = css.find("url(\""); pos != std::string::npos; pos = css.find("url(\"", pos + 1)) {
        const std::string name = css.substr(pos + 5, css.find('"', pos + 5) - pos - 5);
        EXPECT_EQ(Request(server.port, "/static/" + name).status, 200) << name;
    }
}

TEST_F(WebPagesTest, AVerifiedRecordShowsItsMarkAndReplayOnceVerified) {
    // The game's record goes in first. "Plain", one point higher, then ranks above it on the hard
    // page.
    const Replay game = PlayedGame(2, 600, Stamp(2026, 6, 1), "Prover");
    ASSERT_EQ(Body(at, "/enscore/scores.php?Week=275&Input=" + SubmissionInput(RecordOf(game))), "Score Stored");
    ASSERT_EQ(Submit(at, game.score + 1, Stamp(2026, 6, 2), 2, "Plain"), "Score Stored");
    Http before = Request(server.port, "/tables/hard");
    ASSERT_EQ(before.status, 200);
    std::vector<std::string> text = PageText(server.folder, before.body);
    // Before any replay is verified, the page has no replay link and each row has five columns
    // with no trailing tab.
    EXPECT_TRUE(Items(text, "replay").empty());
    EXPECT_EQ(Items(text, "row")[1], "2\tProver\t" + LastDigits(game.score, 12) + "\t01-06-2026\t0")
        << "no column of verified games while there is none";

    // The upload uses the fixture's account and must be verified against the stored record.
    const RawReply upload = Exchange(server.port, UploadRequest("webtester", "s3cret", EncodeReplay(game)));
    ASSERT_EQ(upload.body, "Replay Verified");
    // The page built before is out of date.
    Http after = Request(server.port, "/tables/hard", "If-None-Match: " + before.headers["etag"] + "\r\n");
    ASSERT_EQ(after.status, 200);
    text = PageText(server.folder, after.body);
    ASSERT_TRUE(Items(text, "error").empty()) << text[0];
    const std::vector<std::string> rows = Items(text, "row");
    ASSERT_EQ(rows.size(), 2u);
    // Once one record is verified, every row gets a sixth column. It is empty for Plain, hence the
    // trailing tab.
    EXPECT_EQ(rows[0], "1\tPlain\t" + LastDigits(game.score + 1, 12) + "\t02-06-2026\t0\t");
    EXPECT_EQ(rows[1], "2\tProver\t" + LastDigits(game.score, 12) + "\t01-06-2026\t0\tverified replay");
    const std::vector<std::string> links = Items(text, "replay");
    ASSERT_EQ(links.size(), 1u);
    // The link from the page downloads exactly the uploaded replay bytes.
    Http download = Request(server.port, links[0]);
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, EncodeReplay(game));
    EXPECT_EQ(download.headers["content-type"], "application/octet-stream");
}
