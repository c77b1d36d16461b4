// service.h — what the score server answers to a request.
//
// The game's paths: the log-in (registering new names), the submission of a
// record, and the table files (with the ids of verified replays when asked),
// all GET; the upload of a record's replay (POST, its body the replay file)
// and the download of a verified one; /health for operators; and the
// tables' web pages (server/web.h). Everything sent is checked: sizes,
// characters, fields, modes 0-2 and numbers; bad input gets a 400.
//
// Answers that need a password hash are made on the hash workers: Handle
// then returns at once and the answer comes later, from a worker thread. An
// uploaded replay goes on from there to the verifier (server/verifier.h),
// which answers once it has played the game again. Table reads, downloads,
// the web pages and the health path are answered before Handle returns.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/limits.h"
#include "server/passwords.h"
#include "server/store.h"

struct RerunResult;

struct Answer {
    Answer() = default;
    Answer(int status_, std::string body_) : status(status_), body(std::move(body_)) {}
    int status = 200;
    std::string body;
    int retryAfter = 0;  // seconds, sent as Retry-After when not 0
    std::string cause;   // why a 500 or a 503 happened, for the log
    std::string type = "text/plain; charset=ISO-8859-1";
    // The response headers besides Content-Type and Retry-After.
    std::vector<std::pair<std::string, std::string>> headers = {{"Cache-Control", "no-store"}};
};

class WebPages;
class ReplayVerifier;

struct ServiceConfig {
    std::string motdPath;    // the message of the day, read at every log-in
    WebPages* web = nullptr; // the web pages of the tables (none when null)
    ReplayVerifier* verifier = nullptr;  // plays uploaded replays (none: uploads are refused, 503)
    bool verifiedOnly = false;           // tables and pages list verified records only
};

// Looks up a query argument or a request header by name (nullptr when
// absent). Used only while Handle runs.
using ArgumentLookup = std::function<const char*(const char*)>;

struct Request {
    std::string method;
    std::string path;     // without the query
    std::string address;  // the client's, as the limits count it
    ArgumentLookup arg;
    ArgumentLookup header = nullptr;  // none: no request headers
    std::string body = {};            // of a path that takes one (TakesBody)
};

// Takes the answer; called exactly once per request.
using Reply = std::function<void(Answer)>;

class Service {
public:
    // now() is the steady clock in seconds the limits count with.
    Service(ScoreStore& store, Passwords& passwords, HashWorkers& workers, LoginLimits& limits,
            ServiceConfig config, std::function<double()> now);
    void Handle(const Request& request, Reply reply);
    // True for the one path whose body is read (the replay upload): the
    // caller reads the body into Request::body before Handle, after asking
    // RefusedOnItsHead.
    static bool TakesBody(const std::string& method, const std::string& path);
    // Answers such a request on its head alone, before its body is read:
    // true (with the answer) when the week, the input or the account is bad,
    // or the Content-Length header is missing or says more than a replay may
    // hold.
    bool RefusedOnItsHead(const Request& request, Answer& answer);

private:
    void LogIn(const Request& request, Reply& reply);
    void Submit(const Request& request, Reply& reply);
    void Upload(const Request& request, Reply& reply);
    // The hash a password of the account is checked against: the account's,
    // or (known false) a stand-in for a name that has none. False when the
    // store failed (why in error).
    bool HashToCheck(const std::string& user, std::string& hash, bool& known, std::string& error);
    // The checks of an upload before its replay is read; the account found.
    bool BadUpload(const Request& request, Answer& answer, std::string& user, std::string& password);
    // Judges an uploaded replay of a record once its game was played again.
    Answer Verdict(const FoundRecord& record, const std::string& bytes, const RerunResult& result);
    Answer TableFile(const std::string& name, bool withReplays);
    Answer Download(const std::string& name);
    Answer Health();
    // Hands a job to the workers; a full queue is answered 503 at once.
    void OnWorker(Reply& reply, std::function<Answer()> job, std::function<void()> dropped = nullptr);

    ScoreStore& store_;
    Passwords& passwords_;
    HashWorkers& workers_;
    LoginLimits& limits_;
    ServiceConfig config_;
    std::function<double()> now_;
};

// The 503 of a server too busy to take a request now, to be tried again
// after the given seconds.
Answer Busy(int seconds);

// The message of the day as a log-in sends it: at most 4 KiB, without CR
// and NUL, a "|" turned into "/".
std::string MessageOfTheDay(const ServiceConfig& config);
