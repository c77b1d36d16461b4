// online.cpp — the score service's requests, log-in, table rows and refresh.
//
// Depends on online/thttp (the requests), scores/ (Scores, Scramble, the
// local table's SubmissionCandidate, replays), core/ (fields, identity,
// program-wide values), present/messages and audio/sfx for the clicks.
#include "online/online.h"

#include <iterator>
#include <vector>

#include "audio/sfx.h"
#include "core/fields.h"
#include "core/log.h"
#include "core/identity.h"
#include "core/program.h"
#include "online/thttp.h"
#include "platform/platform.h"
#include "present/messages.h"
#include "scores/replay.h"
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

OnlineReply ReplyOf(const Thttp& http) {
    OnlineReply r;
    if (http.stage == ThttpDone) {
        r.status = ReplyStatus(http.Reply());
        if (r.status != 0) r.body = ReplyBody(http.Reply());
    }
    r.untrusted = http.stage == ThttpFailed && http.fault == ThttpFaultUntrusted;
    return r;
}

std::string FailureText(const OnlineReply& reply) {
    if (reply.untrusted) return "SERVER NOT TRUSTED";
    if (reply.status == 0) return "SERVER UNREACHABLE";
    // The server refuses an account or address for a while after too many
    // wrong passwords.
    if (reply.status == 429) return "TOO MANY TRIES: WAIT";
    return "SERVER ERROR " + Str(reply.status);
}

std::string LoginPath(const std::string& input) {
    return "/enscore/login.php?week=" + Str(WeekNumber) + "&input=" + input;
}

std::string SubmissionPath(const std::string& input) {
    return "/enscore/scores.php?Week=" + Str(WeekNumber) + "&Input=" + input;
}

std::string TablePath(int table) {
    return "/enscore/tables/" + Str(WeekNumber) + "/" + Str(table) + ".txt?replays=1";
}

std::string ReplayUploadPath(const std::string& input) {
    return "/enscore/replay.php?Week=" + Str(WeekNumber) + "&Input=" + input;
}

std::string ReplayDownloadPath(int64_t id) { return "/enscore/replays/" + Str(id) + ".rpl"; }

static bool AccountTooShort() {
    return ScoreBook.OnlineUser.size() < 4 || ScoreBook.OnlinePassword.size() < 4;
}

static void CleanAccount() {
    CleanAccountText(ScoreBook.OnlineUser);
    CleanAccountText(ScoreBook.OnlinePassword);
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

// ---------------------------------------------------------------- requests

bool OnlineBusy() { return Online.OnlinePending.kind != OnlineNoRequest; }

static const char* RequestName(int kind) {
    switch (kind) {
        case OnlineLoginRequest: return "log-in";
        case OnlineTableRequest: return "table download";
        case OnlineSubmitRequest: return "score submission";
        case OnlineReplayUpload: return "replay upload";
        case OnlineReplayDownload: return "replay download";
    }
    return "request";
}

// Starts a request to the configured server (none while one is on its way):
// a GET of path, or a POST of body's bytes when post is set.
static bool StartRequest(int kind, const std::string& path, int automatic, int difficulty, ScoreRef record = nullptr,
                         bool post = false, const std::string& body = std::string()) {
    if (OnlineBusy()) return false;
    Online.OnlinePending = OnlineRequestState();
    Online.OnlinePending.kind = kind;
    Online.OnlinePending.automatic = automatic;
    Online.OnlinePending.difficulty = difficulty;
    Online.OnlinePending.record = std::move(record);
    Online.OnlinePending.http = std::make_unique<Thttp>();
    Thttp& http = *Online.OnlinePending.http;
    // Closed after the reply: one request per connection.
    if (http.Begin(Online.OnlineServer, 1) == 1) {
        if (post) http.BeginPostBytes(path, body);
        else http.BeginGet(path);
        // The largest replay with room for the reply's headers.
        if (kind == OnlineReplayDownload && size_t(HttpLimits.ThttpReplyCap) < MaxReplayBytes + 16384)
            http.AllowReply(MaxReplayBytes + 16384);
    }
    return true;
}

std::string OnlineWaitText() {
    if (!OnlineBusy()) return "";
    const int stage = Online.OnlinePending.http ? Online.OnlinePending.http->stage : ThttpConnecting;
    if (stage == ThttpConnecting || stage == ThttpIdle) return "CONNECTING";
    switch (Online.OnlinePending.kind) {
        case OnlineLoginRequest: return "LOGGING IN";
        case OnlineSubmitRequest: return "SENDING SCORE";
        case OnlineReplayUpload: return "SENDING REPLAY";
        case OnlineReplayDownload: return "DOWNLOADING REPLAY";
    }
    return "DOWNLOADING";
}

static void StartLogin(int automatic) {
    if (OnlineBusy()) return;  // a second log-in while one runs does nothing
    CleanAccount();
    if (AccountTooShort()) {
        if (automatic) return;  // nothing to offer: the form is there as usual
        // Nothing is sent; the form shows the length message.
        Online.LoginFailed = 1;
        Online.LoginError = "WRONG PASSWORD";
        Online.RefreshState = RefreshIdle;
        return;
    }
    StartRequest(OnlineLoginRequest, LoginPath(LoginInput()), automatic, Program.Difficulty);
}

void PerformLogin() { StartLogin(0); }
void PerformAutoLogin() { StartLogin(1); }

static void LoginAnswered(const OnlineReply& reply) {
    Online.LoginFailed = 1;
    Online.RefreshState = RefreshIdle;
    if (reply.status != 200) {
        Online.LoginError = FailureText(reply);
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

// A replay id field: a positive number in decimal digits (at most 18 of
// them, so it cannot overflow); 0 for anything else.
static int64_t ReplayIdOf(const std::string& field) {
    if (field.empty() || field.size() > 18) return 0;
    int64_t id = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        id = id * 10 + (c - '0');
    }
    return id;
}

ScoreRefList ParseTableRows(const std::string& body, int mode, int level, int flags) {
    ScoreRefList rows;
    const std::vector<std::string> lines = BodyLines(body);
    for (size_t i = 0; i + 1 < lines.size() && int(rows.size()) < MaxTableRows;) {
        const std::string& a = lines[i];
        const std::string& b = lines[i + 1];
        i += 2;
        // A record line holds exactly its eight fields, or nine with the
        // replay id; any other pair is skipped.
        const int fields = a.find('|') == std::string::npos ? 0 : FieldCount(a, '|');
        if (fields != 8 && fields != 9) continue;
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
        if (fields == 9) s->ReplayId = ReplayIdOf(a.substr(a.rfind('|') + 1));
        for (int k = 1; k <= 30; ++k) s->Best[size_t(k)] = AbsInt(ReadInt(GetField(b, "|", k)));
        if (m < 0 || m > 2 || m != mode || s->Level != level || s->GameFlags != flags) continue;
        s->GameMode = -(m + 1);
        rows.push_back(s);
    }
    return rows;
}

// The current table: Difficulty, level and flags 0 in this game.
static int CurrentLevel() { return 0; }
static int CurrentFlags() { return 0; }
static int TableOf(int difficulty) { return difficulty + 100 * CurrentLevel() + 1000 * CurrentFlags(); }

// Offers the local table's best record, once per refresh; true when it went.
static bool SubmitCandidate(int difficulty) {
    if (!TableView.SubmissionCandidate || Online.Submitted != 0 || TableView.SubmissionCandidate->GameMode != difficulty) return false;
    CleanAccount();
    if (AccountTooShort()) return false;
    ++Online.Submitted;
    const ScoreRef candidate = TableView.SubmissionCandidate;
    return StartRequest(OnlineSubmitRequest, SubmissionPath(SubmissionInput(*candidate)), 0, difficulty, candidate);
}

static void RefreshEnds(bool sorted) {
    if (sorted) {
        SortNewestFirst(ScoreBook.ScoreList);
        SortNewestFirst(Online.OnlineList);
    }
    PlaySfx(99, 1, 1, 0);
    Online.RefreshState = RefreshDone;
}

// Moves the rows of a table from one list to another.
static void TakeRows(ScoreRefList& from, ScoreRefList& to, int difficulty) {
    const int mode = -(difficulty + 1), level = CurrentLevel(), flags = CurrentFlags();
    for (auto it = from.begin(); it != from.end();) {
        const Scores& s = **it;
        if (s.GameMode == mode && s.Level == level && s.GameFlags == flags) {
            auto next = std::next(it);
            to.splice(to.end(), from, it);
            it = next;
        } else {
            ++it;
        }
    }
}

static void TableAnswered(const OnlineReply& r, int difficulty) {
    const bool missing = r.status == 404 || (r.status == 200 && Upper(r.body).find("<HEAD>") != std::string::npos);
    if (r.status != 200 && !missing) {
        // Keep what was shown; nothing is submitted on a failed download.
        Online.OnlineList.splice(Online.OnlineList.end(), Online.OnlineStash);
        SortNewestFirst(Online.OnlineList);
        Online.RefreshError = FailureText(r);
        Online.RefreshState = RefreshDone;
        return;
    }
    Online.OnlineStash.clear();
    // A second download (after a stored submission) replaces the first one's rows.
    ScoreRefList old;
    TakeRows(Online.OnlineList, old, difficulty);
    if (missing) {
        if (!SubmitCandidate(difficulty)) RefreshEnds(false);
        return;
    }
    const ScoreRefList rows = ParseTableRows(r.body, difficulty, CurrentLevel(), CurrentFlags());
    bool offer = int(rows.size()) < MaxTableRows;
    for (const ScoreRef& row : rows) {
        Online.OnlineList.push_back(row);
        // The candidate goes up when it would enter the downloaded table.
        if (TableView.SubmissionCandidate && TableView.SubmissionCandidate->Score >= row->Score) offer = true;
    }
    if (offer && SubmitCandidate(difficulty)) return;
    RefreshEnds(true);
}

// The downloaded table shows the record with a replay id: the server has
// verified it already.
static bool ShownVerified(const Scores& record, int difficulty) {
    const int mode = -(difficulty + 1);
    for (const ScoreRef& row : Online.OnlineList)
        if (row->GameMode == mode && row->ReplayId > 0 && row->Timestamp == record.Timestamp && row->Score == record.Score)
            return true;
    return false;
}

// Sends the stored record's replay for the server to verify; false when
// there is none to send (none kept, or it does not load) or no need.
static bool UploadReplay(const ScoreRef& record, int difficulty) {
    if (!record || ShownVerified(*record, difficulty)) return false;
    const std::string file = ReplayFileName(*record);
    for (const std::string& refused : Online.RefusedReplays)
        if (refused == file) return false;  // it would only be refused again
    Replay replay;
    std::string why;
    if (!LoadReplay(*record, replay, why)) {
        LogLine("Online replay upload: nothing sent, " + why);
        return false;
    }
    CleanAccount();
    if (AccountTooShort()) return false;
    return StartRequest(OnlineReplayUpload, ReplayUploadPath(LoginInput()), 0, difficulty, record, true,
                        EncodeReplay(replay));
}

static void SubmissionAnswered(const OnlineReply& r, int difficulty, const ScoreRef& record) {
    const bool stored = r.status == 200 && StartsWith(r.body, "Score Stored");
    const bool already = r.status == 200 && StartsWith(r.body, "Score Already Stored");
    // The replay goes up; the table comes down again after it.
    if ((stored || already) && UploadReplay(record, difficulty)) return;
    if (stored) {
        // The table holds the record now: bring it down again to show it.
        StartRequest(OnlineTableRequest, TablePath(TableOf(difficulty)), 0, difficulty);
        return;
    }
    if (r.status != 200) Online.RefreshError = "SCORE NOT SENT: " + FailureText(r);
    RefreshEnds(true);
}

// The server's verdict on an uploaded replay: logged; a refusal (the
// server re-ran the game to another end) is also said on the tab, while a
// server that takes no replays, or one that cannot be reached, leaves the
// record as it was without a word there. The table comes down again to
// show the mark.
static void UploadAnswered(const OnlineReply& r, int difficulty, const ScoreRef& record) {
    if (r.status != 0) LogLine("Online replay upload: " + Str(r.status) + " " + Trim(GetField(r.body, "\n", 1)));
    if (r.status == 422) {
        Online.RefreshError = "REPLAY REFUSED";
        if (record) Online.RefusedReplays.push_back(ReplayFileName(*record));
    }
    if (!StartRequest(OnlineTableRequest, TablePath(TableOf(difficulty)), 0, difficulty)) RefreshEnds(true);
}

// Why a downloaded replay cannot be played ("" when it can: then it is in
// replay).
static std::string DownloadRefusal(const Thttp& http, const OnlineReply& r, const ScoreRef& row, Replay& replay) {
    if (r.status == 404) return "the server has no replay of this game";
    if (r.untrusted) return "the server is not trusted";
    if (r.status == 0) return "the server cannot be reached";
    if (r.status != 200) return "the server answered " + Str(r.status);
    std::string bytes, why;
    if (!ReplyBodyBytes(http.RawReply(), bytes)) return "the replay came cut short";
    if (!DecodeReplay(bytes, replay, why)) return why;
    if (!row || replay.timestamp != row->Timestamp || replay.score != row->Score ||
        replay.difficulty != -(row->GameMode + 1))
        return "the replay belongs to another record";
    return "";
}

// A downloaded replay: kept for the front end to play when it is whole
// and belongs to the row, else the reason is said.
static void DownloadAnswered(const Thttp& http, const OnlineReply& r, const ScoreRef& row) {
    Replay replay;
    const std::string why = DownloadRefusal(http, r, row, replay);
    if (!why.empty()) {
        LogLine("Online replay download: " + why);
        AddMessage("Cannot play this game back: " + why, 1);
        return;
    }
    Online.ReplayReady = std::move(replay);
    Online.ReplayRow = row;
}

void OnlineStep() {
    if (!OnlineBusy()) return;
    ++Online.OnlinePending.frames;
    Thttp& http = *Online.OnlinePending.http;
    const ThttpStage stage = http.Step();
    if (stage != ThttpDone && stage != ThttpFailed) return;
    const int kind = Online.OnlinePending.kind, difficulty = Online.OnlinePending.difficulty;
    const ScoreRef record = Online.OnlinePending.record;
    const OnlineReply reply = ReplyOf(http);
    const std::string what = std::string("Online ") + RequestName(kind);
    if (stage == ThttpFailed) LogLine(what + " failed at " + ThttpFaultName(http.fault) + ": " + http.faultDetail);
    else if (reply.status == 0) LogLine(what + " failed at read: not an HTTP reply");
    else if (reply.status != 200 && !(kind == OnlineTableRequest && reply.status == 404))
        LogLine(what + ": server error " + Str(reply.status));
    // The request is over: what it answered may start the next one.
    const std::unique_ptr<Thttp> done = std::move(Online.OnlinePending.http);
    Online.OnlinePending = OnlineRequestState();
    switch (kind) {
        case OnlineLoginRequest: LoginAnswered(reply); break;
        case OnlineTableRequest: TableAnswered(reply, difficulty); break;
        case OnlineSubmitRequest: SubmissionAnswered(reply, difficulty, record); break;
        case OnlineReplayUpload: UploadAnswered(reply, difficulty, record); break;
        case OnlineReplayDownload: DownloadAnswered(*done, reply, record); break;
    }
}

void CancelOnlineRequest() {
    if (!OnlineBusy()) return;
    const int kind = Online.OnlinePending.kind;
    LogLine(std::string("Online ") + RequestName(kind) + " cancelled");
    Online.OnlinePending = OnlineRequestState();
    if (kind == OnlineLoginRequest) {
        Online.LoginFailed = 0;
        Online.LoginError.clear();
        return;
    }
    if (kind == OnlineReplayDownload) return;  // the table was not touched
    Online.OnlineList.splice(Online.OnlineList.end(), Online.OnlineStash);
    SortNewestFirst(Online.OnlineList);
    Online.RefreshError.clear();
    Online.RefreshState = RefreshDone;
}

void RefreshStep() {
    if (Online.RefreshState == RefreshFetching && !OnlineBusy()) {
        PlaySfx(99, 0.5, 1, 0);
        Online.RefreshError.clear();
        StartRequest(OnlineTableRequest, TablePath(TableOf(Program.Difficulty)), 0, Program.Difficulty);
    }
    if (Online.RefreshState == RefreshDone && !plat::MouseDown(1)) {
        Online.RefreshState = RefreshIdle;
        Online.Submitted = 0;
    }
}

void OnlineTableStep(int X, int Wp, int tabShown) {
    OnlineStep();
    if (Online.LoggedIn != 0) DrawScoreTable(Online.OnlineList, X, Wp, -(Program.Difficulty + 1), CurrentLevel(), CurrentFlags(), tabShown);
    if (Online.RefreshState == RefreshRequested) {
        Online.OnlineStash.clear();
        TakeRows(Online.OnlineList, Online.OnlineStash, Program.Difficulty);
        Online.RefreshState = RefreshFetching;
    }
}

void AskForOnlineReplay(const ScoreRef& row) {
    if (!row) return;
    if (row->ReplayId <= 0) {
        AddMessage("This game has no verified replay on the server", 1);
        return;
    }
    if (OnlineBusy()) {
        AddMessage("Wait a moment: the server is still busy", 1);
        return;
    }
    PlaySfx(99, 0.5, 1, 0);
    StartRequest(OnlineReplayDownload, ReplayDownloadPath(row->ReplayId), 0, -(row->GameMode + 1), row);
}

bool TakeDownloadedReplay(Replay& r, ScoreRef& row) {
    if (!Online.ReplayRow) return false;
    r = std::move(Online.ReplayReady);
    row = std::move(Online.ReplayRow);
    Online.ReplayReady = Replay();
    Online.ReplayRow.reset();
    return true;
}
