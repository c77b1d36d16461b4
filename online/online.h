// online.h — the online score service: log-in, table download, submission.
//
// Lives in the Online tab of the front end, which exists only when the game
// was built with a score server (OnlineEnabled 1). Requests go out through
// Thttp as GET requests with the scrambled account and record in the path;
// each one blocks the frame it is made in (for at most the client's
// time-outs). Depends on online/thttp, scores/ (records, scramble, the local
// table's candidate), core/ and present/draw.
#pragma once

#include <string>
#include <vector>

#include "scores/scores.h"

// Progress of a table refresh.
enum { RefreshIdle = 0, RefreshRequested = 1, RefreshFetching = 2, RefreshDone = 3 };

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
    int LoginLatch = 0;            // 1 while the press that logged in is still held
    int RefreshState = RefreshIdle;  // RefreshIdle .. RefreshDone
    int Submitted = 0;             // submissions made during the current refresh (0 or 1)
    std::string RefreshError;      // why the last refresh or submission failed ("" when it did not)
    ScoreRefList OnlineList;       // rows from the server, GameMode -(mode + 1), newest first
    ScoreRefList OnlineStash;      // rows a refresh cleared; put back when the download fails
    std::vector<std::string> OnlineLines = std::vector<std::string>(20);  // the server's message, lines 1..19
    int OnlineCount = 0;           // lines of the message
};
extern OnlineState Online;

// A reply as the service sees it: status 0 when the server could not be
// reached or the reply was cut off; otherwise the HTTP status and the body.
struct OnlineReply {
    int status = 0;
    std::string body;
};

// The characters the service cannot take: the 17 of the design and "|",
// which would split the account line.
extern const std::string OnlineBadChars;
// Replaces every character of OnlineBadChars by "_".
void CleanAccountText(std::string& text);

// Everything after the blank line that ends the headers ("" when none).
std::string ReplyBody(const std::string& reply);
// The status number of the reply's first line ("HTTP/1.x 200 OK"), 0 when
// it is not an HTTP status line.
int ReplyStatus(const std::string& reply);
// What the player is told about a failed request.
std::string FailureText(int status);

// The three requests. Log-in and submission send nothing (status 0, body
// "WRONG PASSWORD") when the user name or the password is shorter than 4.
OnlineReply OnlineLogin(const std::string& input);
OnlineReply SubmitScore(const std::string& input);
OnlineReply FetchTable(int table);

// Scrambled request inputs: the account; the account with a record.
std::string LoginInput();
std::string SubmissionInput(const Scores& s);
extern const std::string SubmissionSeparator;  // between a record's fields and its bests

// Log-in with the current account; on success stores the message of the day
// and asks for a refresh.
void PerformLogin();
// Fills OnlineLines from a message: up to 19 trimmed lines, ending at the
// first empty one.
void StoreMessageOfTheDay(const std::string& message);
// Rows of a table body: pairs of record and bests lines (blank lines
// ignored), at most 30; rows of another table, bad modes and malformed
// pairs are skipped. Rows carry GameMode -(mode + 1).
ScoreRefList ParseTableRows(const std::string& body, int mode, int level, int flags);
// The download of the current table and the submission of the candidate.
void RefreshStep();

// The Online tab's part of a front-end frame: the form or the logged-in
// view, then the refresh. X and Wp are the panel's left edge and width.
void OnlineTab(int X, int Wp);
// Every front-end frame: the online table (drawn when tabShown is 1), and a
// requested refresh clears the current table's rows.
void OnlineTableStep(int X, int Wp, int tabShown);
