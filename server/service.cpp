// service.cpp — the three paths of the score service.
//
// The account and the record arrive scrambled with the game's own encoding
// (scores/scramble), so the server builds the same default key at start.
#include "server/service.h"

#include <fstream>
#include <sstream>

#include <sodium.h>

#include "core/fields.h"
#include "core/identity.h"
#include "scores/scramble.h"

namespace {

const std::string SubmissionSeparator = "|;]*-\xA3?U82xJ5%|";
const size_t MaxLoginInput = 2 * (1 + 64 + 1 + 2 * (64 + 64 + 1 + 12) + 12);
const size_t MaxSubmissionInput = 8192;
const size_t MaxMotd = 4096;
const int TableRows = 30;

Answer Bad(const std::string& why) { return {400, "Bad Request: " + why + "\n"}; }

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number from min to max, written in plain decimal (a leading "-"
// allowed), nothing else around it.
bool Number(const std::string& text, int64_t min, int64_t max, int64_t& out) {
    std::string digits = text;
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        negative = true;
        digits.erase(0, 1);
    }
    if (!AllDigits(digits) || digits.size() > 18) return false;
    int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    if (negative) v = -v;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

bool UpperHex(const std::string& s) {
    if (s.empty() || s.size() % 2 != 0) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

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
    return GoodAccountText(user) && GoodAccountText(password);
}

std::string Motd(const ServiceConfig& config) {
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

bool WeekIs(const char* week) {
    int64_t w = 0;
    return week && Number(week, 0, 99999, w) && w == WeekNumber && week[0] != '-';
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

bool Matches(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

Answer LogIn(const ArgumentLookup& arg, ScoreStore& store, const ServiceConfig& config) {
    if (!WeekIs(arg("week"))) return Bad("unknown week");
    const char* input = arg("input");
    if (!input || std::string(input).size() > MaxLoginInput || !UpperHex(input)) return Bad("input");
    const std::string plain = Unscramble(input, "");
    std::string user, password, rest;
    if (plain == "XXX" || !Account(plain, user, password, rest) || !rest.empty()) return Bad("account");
    std::string hash, error;
    ScoreStore::Found found = store.HashOf(user, hash, error);
    if (found == ScoreStore::Found::Failed) return Failure(error);
    if (found == ScoreStore::Found::No) {
        char made[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(made, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            return Failure("password hash: out of memory");
        switch (store.AddUser(user, made, error)) {
            case ScoreStore::Created::Added: return {200, "Welcome!|" + Motd(config)};
            case ScoreStore::Created::Failed: return Failure(error);
            case ScoreStore::Created::Taken: break;
        }
        // Someone registered the name a moment ago: theirs is the password.
        found = store.HashOf(user, hash, error);
        if (found != ScoreStore::Found::Yes)
            return Failure(error.empty() ? "account vanished after its registration" : error);
    }
    if (Matches(hash, password)) return {200, "Password Correct|" + Motd(config)};
    return {200, "Wrong Password"};
}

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
    r.bests.clear();
    for (size_t i = 0; i < b.size(); ++i) {
        int64_t v = 0;
        if (!Number(b[i], 0, Int32Max, v)) return false;
        r.bests += (i ? "|" : "") + std::to_string(v);
    }
    return true;
}

Answer Submit(const ArgumentLookup& arg, ScoreStore& store) {
    if (!WeekIs(arg("Week"))) return Bad("unknown week");
    const char* input = arg("Input");
    if (!input || std::string(input).size() > MaxSubmissionInput || !UpperHex(input)) return Bad("input");
    const std::string plain = Unscramble(input, "");
    std::string user, password, rest;
    if (plain == "XXX" || !Account(plain, user, password, rest)) return Bad("account");
    StoredRecord r;
    if (!ParseRecord(rest, r)) return Bad("record");
    std::string hash, error;
    const ScoreStore::Found found = store.HashOf(user, hash, error);
    if (found == ScoreStore::Found::Failed) return Failure(error);
    if (found == ScoreStore::Found::No || !Matches(hash, password)) return {403, "Forbidden\n"};
    switch (store.Add(user, r, error)) {
        case ScoreStore::Stored::Added: return {200, "Score Stored"};
        case ScoreStore::Stored::AlreadyThere: return {200, "Score Already Stored"};
        case ScoreStore::Stored::Failed: break;
    }
    return Failure(error);
}

Answer TableFile(const std::string& name, ScoreStore& store) {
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
    if (!store.Table(t, TableRows, rows, error)) return Failure(error);
    if (rows.empty()) return {404, "Not Found\n"};
    std::string body;
    for (const StoredRecord& r : rows) {
        body += std::to_string(r.score) + "|" + r.name + "|" + std::to_string(r.badges) + "|" +
                std::to_string(r.timestamp) + "|" + std::to_string(r.level) + "|" + std::to_string(r.mode) + "|" +
                std::to_string(r.flags) + "|" + std::to_string(r.quit) + "\n" + r.bests + "\n";
    }
    return {200, body};
}

}  // namespace

Answer Serve(const std::string& method, const std::string& rawUrl, const ArgumentLookup& arg, ScoreStore& store,
             const ServiceConfig& config) {
    if (method != "GET") return {405, "Method Not Allowed\n"};
    // The game's client puts one more "/" in front of every path.
    size_t lead = 0;
    while (lead < rawUrl.size() && rawUrl[lead] == '/') ++lead;
    const std::string url = "/" + rawUrl.substr(lead);
    if (url == "/enscore/login.php") return LogIn(arg, store, config);
    if (url == "/enscore/scores.php") return Submit(arg, store);
    const std::string tables = "/enscore/tables/";
    if (url.compare(0, tables.size(), tables) == 0) return TableFile(url.substr(tables.size()), store);
    return {404, "Not Found\n"};
}
