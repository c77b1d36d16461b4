// fuzz_score_file — the score file reader and Unscramble on any bytes.
//
// The records read from any file have names of at most 24 characters;
// writing them and reading that back gives the same records; a text that
// unscrambles scrambles back to something that unscrambles to it again.
// Input: byte 0 picks raw file bytes (even) or plain lines (odd), then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fields.h"
#include "core/identity.h"
#include "scores/score_file.h"
#include "scores/scramble.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuildIdentity();
    BuildDefaultKey();
    return 0;
}

static std::string Records(const ScoreFileContent& f) {
    std::string out;
    for (const ScoreRef& s : f.records) out += RecordText(*s) + "\n";
    return out;
}

// The checksums keep random bytes from ever unscrambling, so half of the
// inputs are taken as plain lines and scrambled first (line 1 with the
// account key): that lets the fuzzer reach the record reader.
static std::string ScrambledLines(const std::string& plain) {
    std::string out;
    size_t at = 0;
    for (int line = 0; at <= plain.size(); ++line) {
        size_t end = plain.find('\n', at);
        if (end == std::string::npos) end = plain.size();
        const std::string text = plain.substr(at, end - at);
        out += (text.empty() ? std::string() : Scramble(text, line == 0 ? CredentialKey : std::string())) + "\r\n";
        at = end + 1;
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string bytes = data[0] & 1 ? ScrambledLines(raw) : raw;
    const ScoreFileContent file = ParseScoreFile(bytes);
    for (const ScoreRef& s : file.records)
        if (s->Name.size() > NameMaxLength) std::abort();

    // Records survive a save and a load; so does the account, unless it holds
    // "|" or starts or ends in blanks (the format cannot keep those).
    const ScoreFileContent again = ParseScoreFile(ScoreFileText(file.user, file.password, file.records));
    if (Records(again) != Records(file)) std::abort();
    const std::string account = file.user + "|" + file.password;
    const bool keepable = file.password.find('|') == std::string::npos && Trim(account) == account;
    if (keepable && (again.user != file.user || again.password != file.password)) std::abort();

    // Unscramble on the raw bytes, with both keys.
    for (const std::string& key : {std::string(), CredentialKey}) {
        const std::string plain = Unscramble(bytes, key);
        if (plain != "XXX" && !plain.empty() && Unscramble(Scramble(plain, key), key) != plain) std::abort();
    }
    return 0;
}
