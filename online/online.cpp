// online.cpp — the score service's requests, log-in, table rows and refresh.
//
// Depends on online/thttp (the requests), scores/ (Scores, Scramble, the
// local table's SubmissionCandidate), core/ (fields, identity, program-wide
// values) and audio/sfx for the clicks.
#include "online/online.h"

#include <iterator>
#include <vector>

#include "audio/sfx.h"
#include "core/fields.h"
#include "core/identity.h"
#include "core/program.h"
#include "online/thttp.h"
#include "platform/platform.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "scores/table.h"

#ifndef MRD_ONLINE_SERVER
#define MRD_ONLINE_SERVER ""
#endif

OnlineState Online;

std::string BuiltInServer() { return MRD_ONLINE_SERVER; }

const std::string OnlineBadChars = "*\"'-+&?{}[]~#\\/:;|";
const std::string SubmissionSeparator = "|;]*-\xA3?U82xJ5%|";

static const int MaxMessageLines = 19;
static const int MaxTableRows = 30;
static const size_t NameWidth = 24;  // what the table shows of a name

void CleanAccountText(std::string& text) {
    for (char& c : text)
        if (OnlineBadChars.find(c) != std::string::npos) c = '_';
}

std::string ReplyBody(const std::string& reply) {
    // The body is everything after the headers: a blank line inside it (a
    // table or a message) must not cut it short.
    const size_t end = reply.find("\n\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 2);
}

int ReplyStatus(const std::string& reply) {
    if (reply.compare(0, 5, "HTTP/") != 0) return 0;
    const size_t blank = reply.find(' ');
    if (blank == std::string::npos || blank + 4 > reply.size()) return 0;
    int status = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (reply[i] < '0' || reply[i] > '9') return 0;
        status = status * 10 + (reply[i] - '0');
    }
    return status >= 100 ? status : 0;
}

std::string FailureText(int status) {
    if (status == 0) return "SERVER UNREACHABLE";
    return "SERVER ERROR " + Str(status);
}

// One GET request to the configured server.
static OnlineReply Request(const std::string& path) {
    OnlineReply r;
    Thttp http;
    if (!Online.OnlineServer.empty() && http.Open(Online.OnlineServer, 0) == 1) {
        const std::string reply = http.Get(path);
        if (!http.failed) {
            r.status = ReplyStatus(reply);
            if (r.status != 0) r.body = ReplyBody(reply);
        }
    }
    http.Close();
    return r;
}

static bool AccountTooShort() {
    return ScoreBook.OnlineUser.size() < 4 || ScoreBook.OnlinePassword.size() < 4;
}

static void CleanAccount() {
    CleanAccountText(ScoreBook.OnlineUser);
    CleanAccountText(ScoreBook.OnlinePassword);
}

OnlineReply OnlineLogin(const std::string& input) {
    CleanAccount();
    if (AccountTooShort()) return {0, "WRONG PASSWORD"};
    return Request("/enscore/login.php?week=" + Str(WeekNumber) + "&input=" + input);
}

OnlineReply SubmitScore(const std::string& input) {
    CleanAccount();
    if (AccountTooShort()) return {0, "WRONG PASSWORD"};
    return Request("/enscore/scores.php?Week=" + Str(WeekNumber) + "&Input=" + input);
}

OnlineReply FetchTable(int table) {
    CleanAccount();
    return Request("/enscore/tables/" + Str(WeekNumber) + "/" + Str(table) + ".txt");
}

static std::string Account() {
    return ScoreBook.OnlineUser + "|" + Scramble(ScoreBook.OnlineUser + "|" + ScoreBook.OnlinePassword, CredentialKey);
}

std::string LoginInput() { return Scramble(Account(), ""); }

std::string SubmissionInput(const Scores& s) {
    std::string p = Str(s.Score) + "|" + s.Name + "|" + Str(s.Badges) + "|" + Str(s.Timestamp) + "|" +
                    Str(s.Level) + "|" + Str(s.GameMode) + "|" + Str(s.GameFlags) + "|" + Str(s.Quit) +
                    SubmissionSeparator;
    for (int i = 1; i <= 30; ++i) p += (i > 1 ? "|" : "") + Str(s.Best[size_t(i)]);
    return Scramble(Account() + "|" + p, "");
}

void StoreMessageOfTheDay(const std::string& message) {
    Online.OnlineCount = 0;
    for (int i = 1;; ++i) {
        const std::string line = GetField(message, "\n", i);
        if (line.empty() || line == MissingField) break;
        if (Online.OnlineCount < MaxMessageLines) Online.OnlineLines[size_t(++Online.OnlineCount)] = Trim(line);
    }
}

static bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

void PerformLogin() {
    CleanAccount();
    const bool tooShort = AccountTooShort();
    const OnlineReply reply = OnlineLogin(LoginInput());
    Online.LoginFailed = 1;
    Online.RefreshState = RefreshIdle;
    if (tooShort) {
        Online.LoginError = "WRONG PASSWORD";  // the form shows the length message instead
        return;
    }
    if (reply.status != 200) {
        Online.LoginError = FailureText(reply.status);
        return;
    }
    if (!StartsWith(reply.body, "Password Correct") && !StartsWith(reply.body, "Welcome!")) {
        Online.LoginError = "WRONG PASSWORD";
        return;
    }
    Online.LoggedIn = 1;
    Online.LoginFailed = 0;
    Online.LoginError.clear();
    Online.RefreshState = RefreshRequested;
    StoreMessageOfTheDay(GetField(reply.body, "|", 2));
}

// The lines of a body without its blank lines.
static std::vector<std::string> BodyLines(const std::string& body) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= body.size()) {
        size_t to = body.find('\n', from);
        if (to == std::string::npos) to = body.size();
        const std::string line = body.substr(from, to - from);
        if (!Trim(line).empty()) lines.push_back(line);
        from = to + 1;
    }
    return lines;
}

static int FieldCount(const std::string& s, char sep) {
    int n = 1;
    for (char c : s) n += c == sep;
    return n;
}

ScoreRefList ParseTableRows(const std::string& body, int mode, int level, int flags) {
    ScoreRefList rows;
    const std::vector<std::string> lines = BodyLines(body);
    for (size_t i = 0; i + 1 < lines.size() && int(rows.size()) < MaxTableRows;) {
        const std::string& a = lines[i];
        const std::string& b = lines[i + 1];
        i += 2;
        // A record line holds exactly its eight fields; any other pair is skipped.
        if (a.find('|') == std::string::npos || FieldCount(a, '|') != 8) continue;
        auto s = std::make_shared<Scores>();
        s->Score = ReadInt64(GetField(a, "|", 1));
        if (s->Score < 0) s->Score = 0;
        s->Name = Trim(GetField(a, "|", 2)).substr(0, NameWidth);
        s->Badges = AbsInt(ReadInt(GetField(a, "|", 3)));
        s->Timestamp = ReadInt64(GetField(a, "|", 4));
        s->Level = AbsInt(ReadInt(GetField(a, "|", 5)));
        const int32_t m = ReadInt(GetField(a, "|", 6));
        s->GameFlags = AbsInt(ReadInt(GetField(a, "|", 7)));
        s->Quit = AbsInt(ReadInt(GetField(a, "|", 8)));
        for (int k = 1; k <= 30; ++k) s->Best[size_t(k)] = AbsInt(ReadInt(GetField(b, "|", k)));
        if (m < 0 || m > 2 || m != mode || s->Level != level || s->GameFlags != flags) continue;
        s->GameMode = -(m + 1);
        rows.push_back(s);
    }
    return rows;
}

// Offers the local table's best record, once per refresh.
static void SubmitCandidate() {
    if (!TableView.SubmissionCandidate || Online.Submitted != 0) return;
    ++Online.Submitted;
    const OnlineReply r = SubmitScore(SubmissionInput(*TableView.SubmissionCandidate));
    if (r.status != 200) Online.RefreshError = "SCORE NOT SENT: " + FailureText(r.status);
}

// The current table: Difficulty, level and flags 0 in this game.
static int CurrentLevel() { return 0; }
static int CurrentFlags() { return 0; }

void RefreshStep() {
    if (Online.RefreshState == RefreshFetching) {
        PlaySfx(99, 0.5, 1, 0);
        Online.RefreshError.clear();
        const int level = CurrentLevel(), flags = CurrentFlags();
        const OnlineReply r = FetchTable(Program.Difficulty + 100 * level + 1000 * flags);
        const bool missing = r.status == 404 || (r.status == 200 && Upper(r.body).find("<HEAD>") != std::string::npos);
        if (r.status != 200 && !missing) {
            // Keep what was shown; nothing is submitted on a failed download.
            Online.OnlineList.splice(Online.OnlineList.end(), Online.OnlineStash);
            SortNewestFirst(Online.OnlineList);
            Online.RefreshError = FailureText(r.status);
            Online.RefreshState = RefreshDone;
            return;
        }
        Online.OnlineStash.clear();
        if (missing) {
            SubmitCandidate();
        } else {
            ScoreRefList rows = ParseTableRows(r.body, Program.Difficulty, level, flags);
            const int count = int(rows.size());
            for (const ScoreRef& row : rows) {
                Online.OnlineList.push_back(row);
                // The candidate goes up when it would enter the downloaded table.
                if (TableView.SubmissionCandidate && TableView.SubmissionCandidate->Score >= row->Score) SubmitCandidate();
            }
            if (count < MaxTableRows && Online.Submitted == 0) SubmitCandidate();
            SortNewestFirst(ScoreBook.ScoreList);
            SortNewestFirst(Online.OnlineList);
        }
        PlaySfx(99, 1, 1, 0);
        Online.RefreshState = RefreshDone;
    }
    if (Online.RefreshState == RefreshDone && !plat::MouseDown(1)) {
        Online.RefreshState = RefreshIdle;
        Online.Submitted = 0;
    }
}

void OnlineTableStep(int X, int Wp, int tabShown) {
    const int level = CurrentLevel(), flags = CurrentFlags();
    const int mode = -(Program.Difficulty + 1);
    if (Online.LoggedIn != 0) DrawScoreTable(Online.OnlineList, X, Wp, mode, level, flags, tabShown);
    if (Online.RefreshState == RefreshRequested) {
        Online.OnlineStash.clear();
        for (auto it = Online.OnlineList.begin(); it != Online.OnlineList.end();) {
            const Scores& s = **it;
            if (s.GameMode == mode && s.Level == level && s.GameFlags == flags) {
                auto next = std::next(it);
                Online.OnlineStash.splice(Online.OnlineStash.end(), Online.OnlineList, it);
                it = next;
            } else {
                ++it;
            }
        }
        Online.RefreshState = RefreshFetching;
    }
}
