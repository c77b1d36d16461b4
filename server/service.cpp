// service.cpp — the paths of the score service.
//
// The account and the record arrive scrambled with the game's own encoding
// (scores/scramble), so the server builds the same default key at start.
#include "server/service.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "core/fields.h"
#include "core/identity.h"
#include "game/rerun.h"
#include "scores/replay.h"
#include "scores/scramble.h"
#include "server/verifier.h"
#include "server/web.h"

namespace {

// Answers the score service's requests. Handle trims the path, lets the web pages answer first,
// then sends each path to log-in, score submission, replay upload, table files, replay downloads
// or health. Log-in, submission and upload inputs are uppercase hex; after unscrambling, Account
// pulls a user name and password out of them. The login limits are asked before any database or
// hash work. Password checks, account creation and store writes run on HashWorkers through a Reply
// held in a shared pointer, which the worker or the refusal path answers. Uploads go on to the
// replay verifier, and Verdict stores the result.
const std::string SubmissionSeparator = "|;]*-\xA3?U82xJ5%|";
const size_t MaxLoginInput = 2 * (1 + 64 + 1 + 2 * (64 + 64 + 1 + 12) + 12);
const size_t MaxSubmissionInput = 8192;
const char* const UploadPath = "/enscore/replay.php";
const size_t MaxMotd = 4096;
const int TableRows = 30;

// Every refusal of malformed input is a 400 whose body names the field that failed, ending in a
// newline.
Answer Bad(const std::string& why) { return {400, "Bad Request: " + why + "\n"}; }

// An empty string is refused, so a lone "-" or an empty argument never becomes the number 0.
bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number from min to max, written in plain decimal (a leading "-"
// allowed), nothing else around it.
bool Number(const std::string& text, int64_t min, int64_t max, int64_t& out) {
    // Only plain decimal passes: "+5", " 5" and "5.0" fail. "-42" gives -42.
    std::string digits = text;
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        negative = true;
        digits.erase(0, 1);
    }
    // Eighteen digits at most keep v * 10 + digit below the int64 limit, since 999999999999999999
    // is less than 9.2e18.
    if (!AllDigits(digits) || digits.size() > 18) return false;
    int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    if (negative) v = -v;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

// Lowercase digits are refused ("0a" fails), and so is an odd length.
bool UpperHex(const std::string& s) {
    if (s.empty() || s.size() % 2 != 0) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Empty fields are kept, so "a||b" gives {"a", "", "b"}, a trailing bar adds a final "" and ""
// gives {""}. The field counts in ParseRecord therefore count empty fields too.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// Account texts: 4 to 64 printable 8-bit characters, none of those the game
// replaces before sending.
bool GoodAccountText(const std::string& s) {
    // Bytes 160 to 255 are allowed; 0 to 31, 127 and 128 to 159 are not.
    static const std::string bad = "*\"'-+&?{}[]~#\\/:;|";
    if (s.size() < 4 || s.size() > 64) return false;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || (c >= 128 && c < 160) || bad.find(ch) != std::string::npos) return false;
    }
    return true;
}

// The account in front of an input: user "|" Scramble(user "|" password,
// CredentialKey); rest is what follows it.
bool Account(const std::string& plain, std::string& user, std::string& password, std::string& rest) {
    // For "bob|4A3F|more", user is "bob", the scrambled part is "4A3F" and rest is "more". Without
    // a second bar, rest is empty. The unscrambled pair must begin with the same user name before
    // its first bar.
    const size_t bar = plain.find('|');
    if (bar == std::string::npos) return false;
    user = plain.substr(0, bar);
    const size_t end = plain.find('|', bar + 1);
    const std::string scrambled = plain.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
    rest = end == std::string::npos ? std::string() : plain.substr(end + 1);
    if (!UpperHex(scrambled)) return false;
    const std::string pair = Unscramble(scrambled, CredentialKey);
    const size_t pbar = pair.find('|');
    if (pair == "XXX" || pbar == std::string::npos || pair.substr(0, pbar) != user) return false;
    password = pair.substr(pbar + 1);
    // Both texts are checked only after unscrambling; because a bar is refused here, the password
    // cannot carry an extra field.
    return GoodAccountText(user) && GoodAccountText(password);
}

}  // namespace

// The file is read again on each call, and a missing or unreadable file gives an empty message. It
// is cut to 4096 bytes before CR and NUL are dropped, so the result is never longer than that.
std::string MessageOfTheDay(const ServiceConfig& config) {
    std::ifstream in(config.motdPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > MaxMotd) text.resize(MaxMotd);
    std::string out;
    for (char c : text) {
        if (c == '\r' || c == '\0') continue;
        out += c == '|' ? '/' : c;  // a bar would end the message in the game
    }
    return out;
}

namespace {

bool WeekIs(const char* week) {
    int64_t w = 0;
    // A null argument is refused. The leading "-" test refuses "-0", which Number would read as 0.
    return week && Number(week, 0, 99999, w) && w == WeekNumber && week[0] != '-';
}

// Before the separator come 8 bar-separated fields; after it come exactly 30 best values. The name
// is trimmed, refused past 64 bytes or with control bytes, then cut to 24.
bool ParseRecord(const std::string& text, StoredRecord& r) {
    const size_t sep = text.find(SubmissionSeparator);
    if (sep == std::string::npos) return false;
    const std::vector<std::string> m = Split(text.substr(0, sep), '|');
    const std::vector<std::string> b = Split(text.substr(sep + SubmissionSeparator.size()), '|');
    if (m.size() != 8 || b.size() != 30) return false;
    const int64_t Int32Max = 2147483647;
    if (!Number(m[0], 0, 999999999999LL, r.score)) return false;
    r.name = Trim(m[1]);
    if (r.name.size() > 64) return false;
    for (char ch : r.name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return false;
    }
    if (r.name.size() > 24) r.name.resize(24);  // what the table shows
    if (!Number(m[2], 0, Int32Max, r.badges)) return false;
    if (!Number(m[3], 1, int64_t(100000) * 12 * 31 * 86400, r.timestamp)) return false;
    if (!Number(m[4], 0, 9, r.level)) return false;
    if (!Number(m[5], 0, 2, r.mode)) return false;
    if (!Number(m[6], 0, 999, r.flags)) return false;
    if (!Number(m[7], 0, 1, r.quit)) return false;
    // The bests are written back from their parsed values, so "007" is stored as "7" and the
    // stored text holds only numbers.
    r.bests.clear();
    for (size_t i = 0; i < b.size(); ++i) {
        int64_t v = 0;
        if (!Number(b[i], 0, Int32Max, v)) return false;
        r.bests += (i ? "|" : "") + std::to_string(v);
    }
    return true;
}

// Rate-limit refusals are 429 with retryAfter set to the wait the limits gave.
Answer Refused(int seconds) {
    Answer a{429, "Too Many Attempts: try again in " + std::to_string(seconds) + " s\n"};
    a.retryAfter = seconds;
    return a;
}

// A store that failed: a 503 while the database cannot be reached (the
// game tries again later), a 500 otherwise.
Answer Failure(const std::string& cause) {
    Answer a{500, "Internal Server Error\n"};
    if (IsUnavailable(cause)) {
        a = {503, "Service Unavailable: try again later\n"};
        a.retryAfter = 5;
    }
    a.cause = cause;
    return a;
}

}  // namespace

Service::Service(ScoreStore& store, Passwords& passwords, HashWorkers& workers, LoginLimits& limits,
                 ServiceConfig config, std::function<double()> now)
    : store_(store), passwords_(passwords), workers_(workers), limits_(limits), config_(std::move(config)),
      now_(std::move(now)) {}

Answer Busy(int seconds) {
    Answer a{503, "Service Unavailable: busy, try again\n"};
    a.retryAfter = seconds;
    return a;
}

// The Reply moves into a shared pointer so the copied job can answer it on a worker thread; the
// caller's Reply is left moved-from. When the pool refuses, dropped runs before the 503 with
// retryAfter 1, so anything it returns to the limits happens first.
void Service::OnWorker(Reply& reply, std::function<Answer()> job, std::function<void()> dropped) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    if (workers_.Submit([shared, job] { (*shared)(job()); })) return;
    if (dropped) dropped();
    (*shared)(Busy(1));
}

// False only when the store lookup fails, with error filled in by the store; known tells the
// caller whether the hash belongs to a real account.
bool Service::HashToCheck(const std::string& user, std::string& hash, bool& known, std::string& error) {
    const ScoreStore::Found found = store_.HashOf(user, hash, error);
    if (found == ScoreStore::Found::Failed) return false;
    // An unknown name is checked against a stand-in hash: its refusal takes
    // as long as a known name's, so the time tells no names.
    known = found == ScoreStore::Found::Yes;
    if (!known) hash = passwords_.Dummy();
    return true;
}

// The order matters: cheap format checks first, then the per-user and per-address wait, and only
// then a database lookup. A known name has its password checked on a worker. An unknown name is
// signed up, limited per address; the address's sign-up is handed back with Unused whenever no
// account results.
void Service::LogIn(const Request& request, Reply& reply) {
    const ArgumentLookup& arg = request.arg;
    if (!WeekIs(arg("week"))) return reply(Bad("unknown week"));
    const char* input = arg("input");
    if (!input || std::string(input).size() > MaxLoginInput || !UpperHex(input)) return reply(Bad("input"));
    const std::string plain = Unscramble(input, "");
    std::string user, password, rest;
    if (plain == "XXX" || !Account(plain, user, password, rest) || !rest.empty()) return reply(Bad("account"));
    if (const int wait = limits_.Wait(user, request.address, now_())) return reply(Refused(wait));

    std::string hash, error;
    const ScoreStore::Found found = store_.HashOf(user, hash, error);
    if (found == ScoreStore::Found::Failed) return reply(Failure(error));
    // The jobs run after LogIn returns, so they capture copies of the user, password and address
    // instead of referring to the request.
    const std::string address = request.address;
    // Checks the password against the account's hash and counts a failure.
    auto check = [this, user, password, address](const std::string& stored) -> Answer {
        if (Passwords::Matches(stored, password)) {
            limits_.Succeeded(user);
            return {200, "Password Correct|" + MessageOfTheDay(config_)};
        }
        limits_.Failed(user, address, now_());
        return {200, "Wrong Password"};
    };
    // The hash was read here on the request thread, so the worker only runs the slow verify.
    if (found == ScoreStore::Found::Yes) return OnWorker(reply, [check, hash] { return check(hash); });

    // An unknown name becomes a new account with this password, once the address's sign-up
    // allowance permits.
    if (const int wait = limits_.SignUp(address, now_())) return reply(Refused(wait));
    OnWorker(
        reply,
        [this, check, user, password, address]() -> Answer {
            const std::string made = passwords_.Make(password);
            if (made.empty()) {
                limits_.Unused(address);
                return Failure("password hash: out of memory");
            }
            std::string error, theirs;
            // Making the hash on the worker keeps its cost off the request thread. AddUser reports
            // Taken when the name appeared between the lookup and this insert.
            switch (store_.AddUser(user, made, error)) {
                case ScoreStore::Created::Added: return {200, "Welcome!|" + MessageOfTheDay(config_)};
                case ScoreStore::Created::Failed: limits_.Unused(address); return Failure(error);
                case ScoreStore::Created::Taken: break;
            }
            // Someone registered the name a moment ago: theirs is the password.
            limits_.Unused(address);
            // The newer account's hash decides the answer, so this request logs in only if it sent
            // the same password.
            if (store_.HashOf(user, theirs, error) != ScoreStore::Found::Yes)
                return Failure(error.empty() ? "account vanished after its registration" : error);
            return check(theirs);
        },
        [this, address] { limits_.Unused(address); });
}

// Same checks as LogIn, except that the text after the account must be a valid record. It is
// parsed before the rate limit is asked, so a malformed record costs neither a wait check nor a
// hash.
void Service::Submit(const Request& request, Reply& reply) {
    const ArgumentLookup& arg = request.arg;
    if (!WeekIs(arg("Week"))) return reply(Bad("unknown week"));
    const char* input = arg("Input");
    if (!input || std::string(input).size() > MaxSubmissionInput || !UpperHex(input)) return reply(Bad("input"));
    const std::string plain = Unscramble(input, "");
    std::string user, password, rest;
    if (plain == "XXX" || !Account(plain, user, password, rest)) return reply(Bad("account"));
    StoredRecord r;
    if (!ParseRecord(rest, r)) return reply(Bad("record"));
    if (const int wait = limits_.Wait(user, request.address, now_())) return reply(Refused(wait));

    std::string hash, error;
    bool known = false;
    if (!HashToCheck(user, hash, known, error)) return reply(Failure(error));
    const std::string address = request.address;
    OnWorker(reply, [this, known, hash, user, password, address, r]() -> Answer {
        // Matches runs before known is tested, so an unknown name still costs a full verify
        // against the dummy hash, and both cases end in the same 403.
        if (!Passwords::Matches(hash, password) || !known) {
            limits_.Failed(user, address, now_());
            return {403, "Forbidden\n"};
        }
        limits_.Succeeded(user);
        std::string error;
        switch (store_.Add(user, r, error)) {
            case ScoreStore::Stored::Added:
                // The web side hears only of a newly stored record; a duplicate is answered
                // without notifying it.
                if (config_.web) config_.web->RecordStored();
                return {200, "Score Stored"};
            case ScoreStore::Stored::AlreadyThere: return {200, "Score Already Stored"};
            case ScoreStore::Stored::Failed: break;
        }
        return Failure(error);
    });
}

// For "12/3.txt" the week is "12" and the table is 3. A file name of at least 5 characters ensures
// the table text is not empty, and AllDigits refuses "-3" before Number limits it to 999999. A
// table with no rows is a 404, not an empty 200.
Answer Service::TableFile(const std::string& name, bool withReplays) {
    // name is "<week>/<table>.txt"
    const size_t slash = name.find('/');
    if (slash == std::string::npos) return {404, "Not Found\n"};
    const std::string week = name.substr(0, slash), file = name.substr(slash + 1);
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".txt") != 0) return {404, "Not Found\n"};
    const std::string table = file.substr(0, file.size() - 4);
    int64_t t = 0;
    if (!WeekIs(week.c_str()) || !AllDigits(table) || !Number(table, 0, 999999, t)) return {404, "Not Found\n"};
    std::vector<StoredRecord> rows;
    std::string error;
    if (!store_.Table(t, TableRows, config_.verifiedOnly, rows, error)) return Failure(error);
    if (rows.empty()) return {404, "Not Found\n"};
    std::string body;
    // Each row is two lines: the 8 record fields, or 9 with the replay id, then the 30 bests.
    for (const StoredRecord& r : rows) {
        body += std::to_string(r.score) + "|" + r.name + "|" + std::to_string(r.badges) + "|" +
                std::to_string(r.timestamp) + "|" + std::to_string(r.level) + "|" + std::to_string(r.mode) + "|" +
                std::to_string(r.flags) + "|" + std::to_string(r.quit);
        // The newer game asks for the replay ids too (0: not verified).
        if (withReplays) body += "|" + std::to_string(r.replayId);
        body += "\n" + r.bests + "\n";
    }
    return {200, body};
}

// Ids start at 1, so "0.rpl" and "-5.rpl" are 404s, the same as a missing replay.
Answer Service::Download(const std::string& name) {
    // name is "<id>.rpl"
    int64_t id = 0;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".rpl") != 0 ||
        !Number(name.substr(0, name.size() - 4), 1, 999999999999999999LL, id))
        return {404, "Not Found\n"};
    std::string bytes, error;
    switch (store_.ReplayOf(id, bytes, error)) {
        case ScoreStore::Found::No: return {404, "Not Found\n"};
        case ScoreStore::Found::Failed: return Failure(error);
        case ScoreStore::Found::Yes: break;
    }
    Answer a{200, std::move(bytes)};
    a.type = "application/octet-stream";
    // The bytes are sent as a download, and the nosniff header keeps browsers from guessing
    // another type for them.
    a.headers.push_back(
        {"Content-Disposition", "attachment; filename=\"mrdangleton-" + std::to_string(id) + ".rpl\""});
    a.headers.push_back({"X-Content-Type-Options", "nosniff"});
    return a;
}

Answer Service::Health() {
    std::string error;
    // The body of a healthy answer is plain "OK"; on failure the store's error goes into cause,
    // not the body.
    if (store_.Healthy(error)) return {200, "OK\n"};
    Answer a{503, "Service Unavailable: the database cannot be read\n"};
    a.cause = error;
    return a;
}

namespace {

// The path with one leading "/": the game's client puts one more in front
// of every path.
std::string PathOf(const std::string& path) {
    // "//enscore/x" gives "/enscore/x", and an empty path gives "/".
    size_t lead = 0;
    while (lead < path.size() && path[lead] == '/') ++lead;
    return "/" + path.substr(lead);
}

}  // namespace

bool Service::TakesBody(const std::string& method, const std::string& path) {
    // Only a POST to the upload path has its body taken; every other request is answered from its
    // head.
    return method == "POST" && PathOf(path) == UploadPath;
}

void Service::Handle(const Request& request, Reply reply) {
    const std::string url = PathOf(request.path);
    Answer page;
    // Web pages are tried before any game path, so a page the web side serves wins over the same
    // URL below.
    if (config_.web && config_.web->Serve(request.method, url, request.header, store_, config_, page))
        return reply(page);
    // The upload path answers every method but POST with 405 and an Allow header naming POST.
    if (url == UploadPath) {
        if (request.method == "POST") return Upload(request, reply);
        Answer a{405, "Method Not Allowed\n"};
        a.headers.push_back({"Allow", "POST"});
        return reply(a);
    }
    if (request.method != "GET") return reply({405, "Method Not Allowed\n"});
    if (url == "/enscore/login.php") return LogIn(request, reply);
    if (url == "/enscore/scores.php") return Submit(request, reply);
    const std::string tables = "/enscore/tables/", replays = "/enscore/replays/";
    if (url.compare(0, tables.size(), tables) == 0) {
        const char* withIds = request.arg("replays");
        // Replay ids are added to table rows only when the replays argument is exactly "1".
        return reply(TableFile(url.substr(tables.size()), withIds && std::string(withIds) == "1"));
    }
    if (url.compare(0, replays.size(), replays) == 0) return reply(Download(url.substr(replays.size())));
    if (url == "/health") return reply(Health());
    reply({404, "Not Found\n"});
}

// Returns true when the upload is refused, with answer set. The comma expressions set answer and
// return true in one statement. The input must hold only the account, with nothing after it.
bool Service::BadUpload(const Request& request, Answer& answer, std::string& user, std::string& password) {
    const ArgumentLookup& arg = request.arg;
    if (!WeekIs(arg("Week"))) return answer = Bad("unknown week"), true;
    const char* input = arg("Input");
    if (!input || std::string(input).size() > MaxLoginInput || !UpperHex(input)) return answer = Bad("input"), true;
    const std::string plain = Unscramble(input, "");
    std::string rest;
    if (plain == "XXX" || !Account(plain, user, password, rest) || !rest.empty()) return answer = Bad("account"), true;
    if (request.body.size() > MaxReplayBytes) return answer = {413, "Payload Too Large\n"}, true;
    return false;
}

// Runs on the request head, before any body is read. Content-Length must be present, plain
// decimal, not negative and no larger than MaxReplayBytes; the arguments are checked as for a full
// upload.
bool Service::RefusedOnItsHead(const Request& request, Answer& answer) {
    std::string user, password;
    if (BadUpload(request, answer, user, password)) return true;
    const char* length = request.header ? request.header("Content-Length") : nullptr;
    int64_t n = 0;
    // A body of unknown length (chunked) is not taken: the game always says.
    if (!length) return answer = {411, "Length Required\n"}, true;
    if (!Number(length, 0, 999999999999999999LL, n) || length[0] == '-') return answer = Bad("length"), true;
    if (uint64_t(n) > MaxReplayBytes) return answer = {413, "Payload Too Large\n"}, true;
    return false;
}

// Checks run cheapest first: arguments, decoding the replay, the rate limit and verifier presence
// all come before any hash lookup. The worker then checks the password, finds the record with the
// replay's timestamp and compares the replay's claims before passing it to the verifier.
void Service::Upload(const Request& request, Reply& reply) {
    std::string user, password;
    Answer refused;
    if (BadUpload(request, refused, user, password)) return reply(refused);
    auto replay = std::make_shared<Replay>();
    std::string why;
    if (!DecodeReplay(request.body, *replay, why)) return reply(Bad("replay: " + why));
    if (const int wait = limits_.Wait(user, request.address, now_())) return reply(Refused(wait));
    if (!config_.verifier) {
        Answer a{503, "Service Unavailable: replays are not verified here\n"};
        // With no verifier, the 503 asks the game to wait an hour instead of retrying soon.
        a.retryAfter = 3600;
        return reply(a);
    }

    std::string hash, error;
    bool known = false;
    if (!HashToCheck(user, hash, known, error)) return reply(Failure(error));
    const std::string address = request.address;
    auto answer = std::make_shared<Reply>(std::move(reply));
    // The body is copied into a shared string so that Verdict stores exactly the uploaded bytes
    // when the rerun ends, after this request has gone.
    auto bytes = std::make_shared<const std::string>(request.body);
    const bool queued = workers_.Submit([this, known, hash, user, password, address, replay, bytes, answer] {
        Reply& reply = *answer;
        // As in Submit, the verify runs before known is tested, so an unknown name takes the same
        // time to refuse.
        if (!Passwords::Matches(hash, password) || !known) {
            limits_.Failed(user, address, now_());
            return reply({403, "Forbidden\n"});
        }
        limits_.Succeeded(user);
        FoundRecord record;
        std::string error;
        switch (store_.FindRecord(user, replay->timestamp, record, error)) {
            case ScoreStore::Found::No: return reply({404, "No Such Record\n"});
            case ScoreStore::Found::Failed: return reply(Failure(error));
            case ScoreStore::Found::Yes: break;
        }
        // Verification is skipped when the record already has one, so replays sent again cost no
        // rerun.
        if (record.verified) return reply({200, "Replay Already Verified"});
        // What the replay claims must be the record's before its game is
        // worth playing again.
        const StoredRecord& r = record.record;
        std::string differs;
        if (replay->difficulty != r.mode)
            differs = "difficulty " + std::to_string(replay->difficulty) + ", the record's " + std::to_string(r.mode);
        else if (replay->score != r.score)
            differs = "score " + std::to_string(replay->score) + ", the record's " + std::to_string(r.score);
        else if (replay->quit != r.quit)
            differs = std::string(replay->quit ? "quit" : "ran out of time") + ", the record " +
                      (r.quit ? "quit" : "ran out of time");
        if (!differs.empty()) return reply({422, "Replay Refused: " + differs + "\n"});
        ReplayVerifier::Job job;
        job.replay = replay;
        // The verifier's callback answers through the same shared Reply, so it stays alive until
        // the rerun ends or is dropped.
        job.done = [this, record, bytes, answer](const RerunResult& result) {
            (*answer)(Verdict(record, *bytes, result));
        };
        job.dropped = [answer] {
            Answer a{503, "Service Unavailable: try again later\n"};
            a.retryAfter = 5;
            (*answer)(a);
        };
        // A full verifier queue gives a 503 with retryAfter 5, since reruns take longer to clear
        // than hash jobs.
        if (!config_.verifier->Submit(std::move(job))) reply(Busy(5));
    });
    // A full hash pool gives a 503 with retryAfter 1, and the worker job never runs.
    if (!queued) (*answer)(Busy(1));
}

// A rerun that does not reproduce the replay is a 422 carrying the rerun's reason. Otherwise
// MarkVerified stores the bytes against the record's id, and only a new verification notifies the
// web side.
Answer Service::Verdict(const FoundRecord& record, const std::string& bytes, const RerunResult& result) {
    if (!result.matches) return {422, "Replay Refused: " + result.why + "\n"};
    std::string error;
    switch (store_.MarkVerified(record.id, bytes, error)) {
        case ScoreStore::Stored::Added:
            if (config_.web) config_.web->RecordStored();
            return {200, "Replay Verified"};
        case ScoreStore::Stored::AlreadyThere: return {200, "Replay Already Verified"};
        case ScoreStore::Stored::Failed: break;
    }
    return Failure(error);
}
