// online.h — the online score service: log-in, table download, submission.
//
// Lives in the Online tab of the front end, which exists only when the game
// was built with a score server (OnlineEnabled 1). Requests go out through
// Thttp as GET requests with the scrambled account and record in the path
// (a replay goes up as the body of a POST), one at a time; each moves on a
// little in every front-end frame, so the game keeps drawing and answering
// while it waits. Depends on online/thttp, scores/ (records, scramble,
// replays, the local table's candidate), core/ and present/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "online/thttp.h"
#include "scores/replay.h"
#include "scores/scores.h"

// Progress of a table refresh.
enum { RefreshIdle = 0, RefreshRequested = 1, RefreshFetching = 2, RefreshDone = 3 };
// What the request on its way is for.
enum {
    OnlineNoRequest = 0,
    OnlineLoginRequest = 1,
    OnlineTableRequest = 2,
    OnlineSubmitRequest = 3,
    OnlineReplayUpload = 4,    // the submitted record's replay, for the server to verify
    OnlineReplayDownload = 5,  // a verified row's replay, to watch
};

// The one request on its way.
struct OnlineRequestState {
    int kind = OnlineNoRequest;  // OnlineNoRequest .. OnlineReplayDownload
    int automatic = 0;           // a log-in the tab started by itself with the remembered account
    int difficulty = 0;          // the table a refresh is for (the difficulty when it began)
    int frames = 0;              // frames it has been on its way (the waiting animation)
    ScoreRef record;             // a submission's or upload's record; a download's row
    std::unique_ptr<Thttp> http;
};

// The score server this build names ("" when none).
std::string BuiltInServer();

// The online service: account, form, refresh and the rows it shows.
struct OnlineState {
    std::string OnlineServer = BuiltInServer();  // "host[:port]" named by the build; empty: no server
    int LoggedIn = 0;              // set by a successful log-in; never cleared during the run
    int LoginFailed = 0;           // the last log-in attempt failed: the form shows why
    std::string LoginError;        // why, when the field lengths were fine ("WRONG PASSWORD", ...)
    int FieldFocus = 0;            // 0 none, 1 user name, 2 password: which field takes typing
    int LastFocus = 0;             // FieldFocus of the previous frame (a click when it changes)
    int ButtonLatch = 0;           // 1 while the press that last acted on the tab's button is held
    int AutoLoginTried = 0;        // the remembered account has been tried (once a run, when the tab first shows)
    OnlineRequestState OnlinePending;  // the request on its way
    int RefreshState = RefreshIdle;  // RefreshIdle .. RefreshDone
    int Submitted = 0;             // submissions made during the current refresh (0 or 1)
    std::string RefreshError;      // why the last refresh or submission failed ("" when it did not)
    ScoreRefList OnlineList;       // rows from the server, GameMode -(mode + 1), newest first
    ScoreRefList OnlineStash;      // rows a refresh cleared; put back when the download fails
    std::vector<std::string> OnlineLines = std::vector<std::string>(20);  // the server's message, lines 1..19
    int OnlineCount = 0;           // lines of the message
    std::vector<std::string> RefusedReplays;  // replays the server refused this run (their file names): not sent again
    ScoreRef ReplayRow;            // a downloaded replay waits to be watched: its row ...
    Replay ReplayReady;            // ... and the replay
};
extern OnlineState Online;

// A reply as the service sees it: status 0 when the server could not be
// reached or the reply was cut off (untrusted: its certificate failed the
// checks); otherwise the HTTP status and the body.
struct OnlineReply {
    int status = 0;
    std::string body;
    bool untrusted = false;
};

// The characters the service cannot take: the 17 of the design and "|",
// which would split the account line.
extern const std::string OnlineBadChars;
// Replaces every character of OnlineBadChars by "_".
void CleanAccountText(std::string& text);

// A finished (or failed) request as the service sees it.
OnlineReply ReplyOf(const Thttp& http);
// What the player is told about a failed request: "SERVER UNREACHABLE",
// "SERVER NOT TRUSTED", "TOO MANY TRIES: WAIT" (a lock-out after wrong
// passwords) or "SERVER ERROR nnn".
std::string FailureText(const OnlineReply& reply);

// The paths of the requests.
std::string LoginPath(const std::string& input);
std::string SubmissionPath(const std::string& input);
std::string TablePath(int table);  // asks for the replay ids too
std::string ReplayUploadPath(const std::string& input);
std::string ReplayDownloadPath(int64_t id);

// A request is on its way.
bool OnlineBusy();
// Moves the request on its way on (never waits) and, once it has ended,
// acts on its reply. Every front-end frame.
void OnlineStep();
// Drops the request on its way: a log-in leaves the form as it was, a
// refresh puts the rows it cleared back. Logged.
void CancelOnlineRequest();
// The waiting line of the request on its way ("CONNECTING", "DOWNLOADING", ...).
std::string OnlineWaitText();

// Scrambled request inputs: the account; the account with a record.
std::string LoginInput();
std::string SubmissionInput(const Scores& s);
extern const std::string SubmissionSeparator;  // between a record's fields and its bests

// Starts a log-in with the current account (nothing when a request is on
// its way; the form says so at once when the name or the password is
// shorter than 4). When it succeeds the message of the day is stored and a
// refresh asked for.
void PerformLogin();
// The same with the remembered account, in the background: nothing when
// the name or the password is too short, or a request is on its way.
void PerformAutoLogin();
// Fills OnlineLines from a message: up to 19 trimmed lines, ending at the
// first empty one.
void StoreMessageOfTheDay(const std::string& message);
// Rows of a table body: pairs of record and bests lines (blank lines
// ignored), at most 30; rows of another table, bad modes and malformed
// pairs are skipped. Rows carry GameMode -(mode + 1). A record line holds
// 8 fields, or 9 with the row's replay id last (a positive number in
// digits; anything else counts as none).
ScoreRefList ParseTableRows(const std::string& body, int mode, int level, int flags);
// The Online tab's part of a refresh: starts the download of the current
// table; after it, the candidate goes up when it belongs in the table, and
// a stored submission brings the table down again.
void RefreshStep();

// Asks for the replay of an online row (a click, or Enter on a chosen
// row): downloads it when the row has one, else says why not on screen.
void AskForOnlineReplay(const ScoreRef& row);
// A downloaded replay that is ready to watch, once: true with it and its row.
bool TakeDownloadedReplay(Replay& r, ScoreRef& row);

// The Online tab's part of a front-end frame: the form or the logged-in
// view, then the refresh. X and Wp are the panel's left edge and width.
void OnlineTab(int X, int Wp);
// Every front-end frame: the request on its way moves on, the online table
// (drawn when tabShown is 1), and a requested refresh clears the current
// table's rows.
void OnlineTableStep(int X, int Wp, int tabShown);
