// web.cpp — the HTML pages of the online tables and their static files.
#include "server/web.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

#include "scores/dates.h"
#include "scores/scores.h"

// The stylesheet, the game's logo and icon and two of its fonts, built into
// the program so the pages need nothing beside it.
#define MRD_EMBED(name, file)                 \
    __asm__(".pushsection .rodata\n"          \
            ".balign 16\n"                    \
            ".global mrd_web_" #name "\n"     \
            ".hidden mrd_web_" #name "\n"     \
            "mrd_web_" #name ":\n"            \
            ".incbin \"" file "\"\n"          \
            ".global mrd_web_" #name "_end\n" \
            ".hidden mrd_web_" #name "_end\n" \
            "mrd_web_" #name "_end:\n"        \
            ".popsection\n");                 \
    extern "C" const char mrd_web_##name[], mrd_web_##name##_end[];

// Each use places the file's bytes in read-only data between a start symbol and an end symbol; end
// minus start is the file's length, and no terminator is added.
MRD_EMBED(css, MRD_SOURCE_DIR "/server/tables.css")
MRD_EMBED(logo, MRD_SOURCE_DIR "/Files/275/logo.png")
MRD_EMBED(icon, MRD_SOURCE_DIR "/Files/275/icon32.png")
MRD_EMBED(display, MRD_SOURCE_DIR "/Files/Common/Blue Highway.ttf")
MRD_EMBED(text, MRD_SOURCE_DIR "/Files/Common/SVBasicManual.ttf")

namespace {

// Only this many rows are drawn or counted for the change time; the extra queried rows are never
// shown.
const int ShownRows = 25;  // the game ranks this many of a table
const int QueriedRows = 30;  // what a table file holds
const char* const DifficultyNames[3] = {"Easy", "Medium", "Hard"};
const char* const DifficultySlugs[3] = {"easy", "medium", "hard"};

// Sent with every answer through Fill: styles, fonts and images may come only from this server and
// nothing else may load, so the pages carry no inline script or style.
const char* const Policy =
    "default-src 'none'; style-src 'self'; font-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct StaticFile {
    const char* name;
    const char* from;
    const char* to;
    // A null type means the font's type is read from its first bytes by FontType when
    // StaticAnswers builds the answers.
    const char* type;  // fonts: decided by their first bytes
};

const StaticFile Statics[] = {
    {"tables.css", mrd_web_css, mrd_web_css_end, "text/css; charset=utf-8"},
    {"logo.png", mrd_web_logo, mrd_web_logo_end, "image/png"},
    {"icon.png", mrd_web_icon, mrd_web_icon_end, "image/png"},
    {"display.otf", mrd_web_display, mrd_web_display_end, nullptr},
    {"text.ttf", mrd_web_text, mrd_web_text_end, nullptr},
};

// font/otf for CFF outlines ("OTTO"), font/ttf for TrueType ones.
const char* FontType(const std::string& bytes) {
    // A body shorter than four bytes cannot match, so it and any body not starting with "OTTO" are
    // labelled font/ttf.
    return bytes.compare(0, 4, "OTTO") == 0 ? "font/otf" : "font/ttf";
}

// Each byte becomes two lowercase digits, high half first: 0x3A gives "3a".
std::string Hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string EtagOf(const std::string& body) {
    unsigned char hash[16];
    // An unkeyed 16-byte BLAKE2b hash of the body, so the tag changes whenever the body does; the
    // quotes make it a quoted string as ETag headers carry it.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(body.data()), body.size(), nullptr,
                       0);
    return "\"" + Hex(hash, sizeof hash) + "\"";
}

const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Sun, 13 Dec 2026 08:52:27 GMT"
std::string HttpDate(int64_t t) {
    // gmtime_r gives UTC fields, and tm_wday and tm_mon index the Days and Months tables directly.
    const time_t tt = time_t(t);
    tm u{};
    gmtime_r(&tt, &u);
    char out[64];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", Days[u.tm_wday], u.tm_mday,
                  Months[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec);
    return out;
}

// The date form above, back to Unix time; -1 when it is not that form.
int64_t ParseHttpDate(const std::string& s) {
    char day[4] = {}, month[4] = {}, zone[4] = {};
    int d = 0, y = 0, h = 0, mi = 0, se = 0, used = 0;
    // %n is not counted in sscanf's result, hence 8; requiring used to equal the length rejects
    // trailing text, and %3s keeps each name to three characters. The day name is read but never
    // checked against the date.
    if (std::sscanf(s.c_str(), "%3s, %d %3s %d %d:%d:%d %3s%n", day, &d, month, &y, &h, &mi, &se, zone, &used) != 8 ||
        size_t(used) != s.size() || std::string(zone) != "GMT")
        return -1;
    int m = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string(month) == Months[i]) m = i;
    // A second of 60, or day 31 in a shorter month, passes here and timegm carries it into the
    // next minute or month.
    if (m < 0 || d < 1 || d > 31 || y < 1970 || y > 9999 || h > 23 || mi > 59 || se > 60 || h < 0 || mi < 0 ||
        se < 0)
        return -1;
    tm u{};
    u.tm_year = y - 1900;
    u.tm_mon = m;
    u.tm_mday = d;
    u.tm_hour = h;
    u.tm_min = mi;
    u.tm_sec = se;
    // timegm reads the fields as UTC, matching HttpDate's output.
    return int64_t(timegm(&u));
}

// "13 Dec 2026, 08:52 UTC" and its machine form for <time>.
std::string ShownTime(int64_t t) {
    const time_t tt = time_t(t);
    tm u{};
    gmtime_r(&tt, &u);
    char shown[64], machine[64];
    std::snprintf(shown, sizeof shown, "%d %s %04d, %02d:%02d UTC", u.tm_mday, Months[u.tm_mon], u.tm_year + 1900,
                  u.tm_hour, u.tm_min);
    // The machine form keeps the seconds that the shown form leaves out.
    std::snprintf(machine, sizeof machine, "%04d-%02d-%02dT%02d:%02d:%02dZ", u.tm_year + 1900, u.tm_mon + 1,
                  u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec);
    return "<time datetime=\"" + std::string(machine) + "\">" + shown + "</time>";
}

// True when an If-None-Match list names etag (or is "*"); weak tags compare
// by their value.
bool EtagListed(const std::string& list, const std::string& etag) {
    // Each comma-separated piece is trimmed of spaces and tabs and stripped of a W/ prefix, then
    // compared with the quoted tag: W/"ab", "cd" tests "ab" and "cd" with their quotes. A list
    // ending in a comma still has its empty last piece checked, and that piece matches nothing.
    size_t from = 0;
    while (from <= list.size()) {
        size_t to = list.find(',', from);
        if (to == std::string::npos) to = list.size();
        std::string tag = list.substr(from, to - from);
        const size_t a = tag.find_first_not_of(" \t"), b = tag.find_last_not_of(" \t");
        // b comes from the same piece, so when a finds nothing b does too and the piece becomes
        // empty.
        tag = a == std::string::npos ? "" : tag.substr(a, b - a + 1);
        if (tag.compare(0, 2, "W/") == 0) tag.erase(0, 2);
        if (tag == "*" || tag == etag) return true;
        from = to + 1;
    }
    return false;
}

// 304 when the client's copy is current.
bool NotModified(const ArgumentLookup& header, const std::string& etag, int64_t modified) {
    // With no header lookup there are no conditions, so the full answer is sent.
    if (!header) return false;
    // When If-None-Match is present it alone decides; If-Modified-Since is not consulted even if
    // no tag matches.
    if (const char* tags = header("If-None-Match")) return EtagListed(tags, etag);
    if (const char* since = header("If-Modified-Since")) {
        const int64_t t = ParseHttpDate(since);
        // Static files pass modified 0, so only their tag can give a 304; otherwise a change at
        // 1000 and a since-date of 1000 answers 304.
        return modified > 0 && t >= 0 && modified <= t;
    }
    return false;
}

// Fill replaces every header, so headers such as ETag or Allow must be pushed after it.
void Fill(Answer& a, int status, const std::string& type, const std::string& cache) {
    a.status = status;
    a.type = type;
    a.headers = {{"Cache-Control", cache},
                 {"Content-Security-Policy", Policy},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"}};
}

// The answer for a kept page or file: the whole of it, or 304.
void Conditional(Answer& a, const ArgumentLookup& header, const std::string& type, const std::string& cache,
                 const std::string& body, const std::string& etag, int64_t modified) {
    const bool current = NotModified(header, etag, modified);
    Fill(a, current ? 304 : 200, type, cache);
    // The tag and, when known, the change time go out on a 304 as well as on a 200.
    a.headers.push_back({"ETag", etag});
    if (modified > 0) a.headers.push_back({"Last-Modified", HttpDate(modified)});
    // A 304 carries an empty body.
    a.body = current ? std::string() : body;
}

// The title goes in unescaped, so callers pass text that is already HTML, such as the &#183;
// entity.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title +
           "</title>\n<link rel=\"stylesheet\" href=\"/static/tables.css\">\n"
           "<link rel=\"icon\" type=\"image/png\" href=\"/static/icon.png\">\n</head>\n<body>\n";
}

// The logo and the three tables, current marks the page shown (-1 none).
std::string Top(int current) {
    std::string out = "<header class=\"top\">\n<a class=\"home\" href=\"/\"><img src=\"/static/logo.png\" "
                      "alt=\"Mr Dangleton\" width=\"350\" height=\"110\"></a>\n"
                      "<nav class=\"tabs\" aria-label=\"Tables\">";
    // current indexes DifficultySlugs, so -1 marks no tab.
    for (int d = 0; d < 3; ++d) {
        out += "<a href=\"/tables/" + std::string(DifficultySlugs[d]) + "\"";
        if (d == current) out += " aria-current=\"page\"";
        out += ">" + std::string(DifficultyNames[d]) + "</a>";
    }
    return out + "</nav>\n</header>\n";
}

// The foot of every page; a server that lists verified records only says so.
std::string Foot(bool verifiedOnly) {
    return std::string("<footer>Scores are sent from the game&#8217;s Online tab. Ties go to the newer record.") +
           (verifiedOnly ? " Only verified games are listed: the server played each one again from its replay "
                           "and got the same score."
                         : "") +
           "</footer>\n</body>\n</html>\n";
}

// The score as the game prints it, twelve digits; the leading zeros are
// marked so a narrow screen can leave them out.
std::string ScoreCell(int64_t score) {
    // For the digits "000000001234" lead stops at 8, putting eight zeros in the span; lead + 1
    // keeps the last digit out of it, so twelve zeros show their final 0 unmarked.
    const std::string digits = LastDigits(score, 12);
    size_t lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0') ++lead;
    std::string out;
    if (lead) out += "<span class=\"lead\">" + digits.substr(0, lead) + "</span>";
    return out + digits.substr(lead);
}

std::string TableHtml(const std::vector<StoredRecord>& rows) {
    // The column of verified games only when the table shows one.
    bool proofs = false;
    // The column appears if any of the first ShownRows rows has a replay; rows without one then
    // get an empty cell so the columns stay aligned.
    for (size_t i = 0; i < rows.size() && i < size_t(ShownRows); ++i) proofs = proofs || rows[i].replayId > 0;
    std::string out =
        "<table class=\"scores\">\n<thead><tr><th scope=\"col\" class=\"rank\">#</th>"
        "<th scope=\"col\" class=\"name\">Name</th><th scope=\"col\" class=\"score\">Score</th>"
        "<th scope=\"col\" class=\"date\">Date</th><th scope=\"col\" class=\"level\">Level</th>";
    if (proofs) out += "<th scope=\"col\" class=\"proof\">Replay</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < rows.size() && i < size_t(ShownRows); ++i) {
        const StoredRecord& r = rows[i];
        // A row's own cells; marks that belong to a record (a verified game
        // and its replay) go at the end of the row, after the level.
        out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" +
               HtmlText(r.name.substr(0, NameMaxLength)) + "</td><td class=\"score\">" + ScoreCell(r.score) +
               "</td><td class=\"date\">" + FormatDate(r.timestamp) + "</td><td class=\"level\">" +
               std::to_string(r.level) + "</td>";
        if (proofs) {
            out += "<td class=\"proof\">";
            if (r.replayId > 0) {
                // The replay link is built only from the numeric id.
                const std::string id = std::to_string(r.replayId);
                out += "<span class=\"verified\" title=\"The server played this game again from its replay and got "
                       "the same score\">verified</span> <a href=\"/enscore/replays/" +
                       id + ".rpl\" type=\"application/octet-stream\">replay</a>";
            }
            out += "</td>";
        }
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n";
}

// When the shown rows last changed: the newest of them came in, or was
// verified, then.
int64_t LastChange(const std::vector<StoredRecord>& rows) {
    int64_t t = 0;
    for (size_t i = 0; i < rows.size() && i < size_t(ShownRows); ++i)
        t = std::max({t, rows[i].received, rows[i].verifiedAt});
    return t;
}

std::string ChangedLine(int64_t t) {
    // A time of 0 prints no line at all.
    return t > 0 ? "<p class=\"changed\">Last changed " + ShownTime(t) + "</p>\n" : std::string();
}

// False with the store's reason when the table cannot be read.
bool TablePage(int d, ScoreStore& store, bool verifiedOnly, WebPages::Page& p, std::string& error) {
    std::vector<StoredRecord> rows;
    // On failure nothing is built; Serve answers 500 and carries the store's reason as the cause.
    if (!store.Table(d, QueriedRows, verifiedOnly, rows, error)) return false;
    p.modified = LastChange(rows);
    const std::string name = DifficultyNames[d];
    // Names come from the fixed DifficultyNames table, so they need no escaping; d is always 0 to
    // 2, as Serve passes only a matched slug.
    p.body = Head(name + " table &#183; Mr Dangleton online") + Top(d) + "<main class=\"panel\">\n<h1>" + name +
             "</h1>\n" + ChangedLine(p.modified);
    if (rows.empty())
        p.body += "<p class=\"empty\">No records in this table yet. Play a game on " + name +
                  " and send your score from the Online tab to be the first.</p>\n";
    else
        p.body += TableHtml(rows);
    p.body += "</main>\n" + Foot(verifiedOnly);
    return true;
}

// The message of the day as the game shows it: its lines up to the first
// empty one, at most 19, trimmed.
std::string MessageHtml(const std::string& message) {
    std::string out;
    size_t from = 0;
    // Lines end only at '\n', so a '\r' before one is not trimmed and shows as a control box; a
    // final line without a newline is still read because from may equal the size.
    for (int n = 0; n < 19 && from <= message.size(); ++n) {
        size_t to = message.find('\n', from);
        if (to == std::string::npos) to = message.size();
        std::string line = message.substr(from, to - from);
        const size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t");
        // The first blank or all-whitespace line ends the message; an empty message yields no
        // section.
        if (a == std::string::npos) break;
        out += "<p>" + HtmlText(line.substr(a, b - a + 1)) + "</p>\n";
        from = to + 1;
    }
    return out.empty() ? out : "<section class=\"motd\" aria-label=\"Message of the day\">\n" + out + "</section>\n";
}

bool FrontPage(ScoreStore& store, const ServiceConfig& config, int64_t messageTime, WebPages::Page& p,
               std::string& error) {
    // Starts from the message file's time and takes the newest change of the three tables.
    p.modified = messageTime;
    std::string cards;
    for (int d = 0; d < 3; ++d) {
        std::vector<StoredRecord> rows;
        // A failure reading any table fails the whole front page.
        if (!store.Table(d, QueriedRows, config.verifiedOnly, rows, error)) return false;
        const int64_t changed = LastChange(rows);
        if (changed > p.modified) p.modified = changed;
        const std::string slug = DifficultySlugs[d];
        cards += "<section class=\"card\">\n<h2><a href=\"/tables/" + slug + "\">" + DifficultyNames[d] +
                 "</a></h2>\n";
        if (rows.empty()) {
            cards += "<p class=\"empty\">No records yet.</p>\n";
        } else {
            // The leader is the store's first row.
            cards += "<p class=\"leader\"><span class=\"name\">" + HtmlText(rows[0].name.substr(0, NameMaxLength)) +
                     "</span> <span class=\"score\">" + ScoreCell(rows[0].score) + "</span></p>\n" +
                     ChangedLine(changed);
        }
        cards += "<p class=\"more\"><a href=\"/tables/" + slug + "\">The whole table</a></p>\n</section>\n";
    }
    p.body = Head("Mr Dangleton online tables") + Top(-1) + "<main class=\"panel\">\n<h1>Online tables</h1>\n" +
             MessageHtml(MessageOfTheDay(config)) + "<div class=\"cards\">\n" + cards + "</div>\n</main>\n" +
             Foot(config.verifiedOnly);
    return true;
}

void NotFound(Answer& a, bool verifiedOnly) {
    // Not-found pages carry no tag and are built again for every request.
    Fill(a, 404, "text/html; charset=utf-8", "no-cache");
    a.body = Head("Not found &#183; Mr Dangleton online") + Top(-1) +
             "<main class=\"panel\">\n<h1>Not found</h1>\n<p class=\"empty\">There is no such page. "
             "The tables are <a href=\"/tables/easy\">Easy</a>, <a href=\"/tables/medium\">Medium</a> and "
             "<a href=\"/tables/hard\">Hard</a>.</p>\n</main>\n" +
             Foot(verifiedOnly);
}

// The static files with their tags, made once.
struct StaticAnswer {
    std::string name, type, body, etag;
};
const std::vector<StaticAnswer>& StaticAnswers() {
    // A function-local static is initialised once, even with many threads, so each embedded file
    // is copied and hashed only once.
    static const std::vector<StaticAnswer> all = [] {
        std::vector<StaticAnswer> out;
        for (const StaticFile& f : Statics) {
            StaticAnswer s;
            s.name = f.name;
            s.body.assign(f.from, size_t(f.to - f.from));
            s.type = f.type ? f.type : FontType(s.body);
            s.etag = EtagOf(s.body);
            out.push_back(std::move(s));
        }
        return out;
    }();
    return all;
}

// What the front page's message depends on: the file's identity, time and size.
std::string MessageKey(const std::string& path, int64_t& time) {
    // st_mtim gives nanoseconds, so an edit within the same second still changes the key.
    struct stat st {};
    // A missing file gives the key "none" and time 0, so the front page's change time then comes
    // from the tables alone.
    if (stat(path.c_str(), &st) != 0) {
        time = 0;
        return "none";
    }
    time = int64_t(st.st_mtim.tv_sec);
    // The inode changes when the file is replaced, so replacing it changes the key even if its
    // time and size stay the same.
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
}

}  // namespace

// Each byte is treated as one character: the five markup characters become entities, so the result
// can also sit inside attribute values.
std::string HtmlText(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            case '\'': out += "&#39;"; continue;
            default: break;
        }
        // Bytes below 0x20 and from 0x7F to 0x9F show as two hex digits in a box: a tab shows
        // "09".
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            // A control character: its code in a small box, readable in any font.
            static const char digits[] = "0123456789ABCDEF";
            out += "<span class=\"ctl\">";
            out += digits[c >> 4];
            out += digits[c & 15];
            out += "</span>";
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // Bytes from 0xA0 up become two-byte UTF-8: 0xE9 gives 0xC3 then 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::shared_ptr<const WebPages::Page> WebPages::Cached(int which, const std::string& key) {
    std::lock_guard<std::mutex> g(lock_);
    // Slots 0 to 2 hold the tables and slot 3 the front page; a page is returned only when its key
    // matches, with the pointer copied while the lock is held.
    const std::shared_ptr<const Page>& p = pages_[which];
    return p && p->key == key ? p : nullptr;
}

void WebPages::Keep(int which, const std::shared_ptr<const Page>& page) {
    std::lock_guard<std::mutex> g(lock_);
    // The last writer wins: two requests that miss together both build, and whichever keeps its
    // page last stays.
    pages_[which] = page;
}

bool WebPages::Serve(const std::string& method, const std::string& url, const ArgumentLookup& header,
                     ScoreStore& store, const ServiceConfig& config, Answer& answer) {
    const std::string tables = "/tables/", statics = "/static/";
    // Only "/", paths under /tables/ and paths under /static/ are handled here; anything else
    // returns false for the caller to answer.
    const bool page = url == "/" || url.compare(0, tables.size(), tables) == 0;
    const bool file = url.compare(0, statics.size(), statics) == 0;
    if (!page && !file) return false;
    // The method is checked only for URLs handled here.
    if (method != "GET" && method != "HEAD") {
        Fill(answer, 405, "text/plain; charset=utf-8", "no-store");
        answer.headers.push_back({"Allow", "GET, HEAD"});
        answer.body = "Method Not Allowed\n";
        return true;
    }
    if (file) {
        // Static names must match exactly, case included.
        const std::string name = url.substr(statics.size());
        for (const StaticAnswer& s : StaticAnswers())
            if (s.name == name) {
                // Modified 0 sends no Last-Modified header; any cache may keep the file for a day.
                Conditional(answer, header, s.type, "public, max-age=86400", s.body, s.etag, 0);
                return true;
            }
        NotFound(answer, config.verifiedOnly);
        return true;
    }
    int which = -1;
    std::string key;
    int64_t messageTime = 0;
    if (url == "/") {
        // The front page's key is the message file's identity, so editing the file rebuilds the
        // page.
        which = 3;
        key = MessageKey(config.motdPath, messageTime);
    } else {
        std::string slug = url.substr(tables.size());
        // Table slugs are lowercased first, so /tables/HARD finds the Hard table.
        for (char& c : slug) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (int d = 0; d < 3; ++d)
            if (slug == DifficultySlugs[d]) which = d;
    }
    if (which < 0) {
        NotFound(answer, config.verifiedOnly);
        return true;
    }
    // Read the count first: a record stored while the page is built makes
    // the next request build it again.
    key = std::to_string(stored_.load()) + "|" + key;
    // With a maxAge_ of 60 and a time of 125 the bucket is 2, so each page is rebuilt at least
    // once per 60-second slot even when nothing else changed.
    if (maxAge_ > 0) key = std::to_string(int64_t(std::time(nullptr)) / maxAge_) + "|" + key;
    std::shared_ptr<const Page> p = Cached(which, key);
    if (!p) {
        Page built;
        std::string error;
        if (!(which == 3 ? FrontPage(store, config, messageTime, built, error)
                         : TablePage(which, store, config.verifiedOnly, built, error))) {
            Fill(answer, 500, "text/plain; charset=utf-8", "no-store");
            answer.body = "Internal Server Error\n";
            // The store's reason goes in cause, apart from the generic body the client sees.
            answer.cause = error;
            return true;
        }
        built.key = key;
        // The tag comes from the body, so a rebuild with the same content keeps its tag and
        // clients still get 304.
        built.etag = EtagOf(built.body);
        p = std::make_shared<const Page>(std::move(built));
        Keep(which, p);
    }
    // no-cache makes clients revalidate on every visit, answered with 304 while the tag matches.
    Conditional(answer, header, "text/html; charset=utf-8", "no-cache", p->body, p->etag, p->modified);
    return true;
}
