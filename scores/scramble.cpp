// scramble.cpp — checksum stages, the key mix, hex form, the default key.
#include "scores/scramble.h"

#include <cstdint>

#include "core/fields.h"
#include "core/identity.h"

// Passed as a key to Scramble and Unscramble; its characters are used only as XOR bytes through
// KeyAt.
const std::string CredentialKey = "V8RJ2MQT";
ScrambleState ScrambleKeys;

// Unscramble returns this one text for every failure, so callers can test for failure by comparing
// against it.
static const std::string Damaged = "XXX";

// (sum of 3 x i x code(s_i)) mod 4096, i counting from 1.
static int64_t Checksum(const std::string& s) {
    uint64_t c = 0;
    // Reducing at every step keeps c below 4096, so the sum never nears overflow and always fits
    // the six digits ScrambleStage writes; for "abc" it is 291 + 588 + 891 = 1770.
    for (size_t i = 0; i < s.size(); ++i) c = (c + 3u * uint64_t(i + 1) * uint8_t(s[i])) % 4096u;
    return int64_t(c);
}

// Key character (i mod K) + 1 for the 1-based position i, as a byte; 0 without a key.
static uint8_t KeyAt(const std::string& key, size_t i) {
    // Callers pass 1-based positions, so the first character is mixed with key[1] and the key
    // wraps; with an 8-character key, position 8 uses key[0].
    return key.empty() ? 0 : uint8_t(key[i % key.size()]);
}

static const std::string& KeyOrDefault(const std::string& key) {
    return key.empty() ? ScrambleKeys.DefaultScrambleKey : key;
}

// Every character XOR the key, the key used from its second character on.
static std::string KeyMix(const std::string& s, const std::string& key) {
    std::string out = s;
    // XOR is its own inverse, so Unscramble undoes the mix by calling this same function with the
    // same key.
    for (size_t j = 0; j < out.size(); ++j) out[j] = char(uint8_t(out[j]) ^ KeyAt(key, j + 1));
    return out;
}

std::string ScrambleStage(const std::string& s) {
    const int64_t c = Checksum(s);
    const size_t n = s.size();
    std::string out;
    out.reserve(n + 6);
    // The rotation is the checksum modulo the length; for "abc" it is 1770 % 3 = 0, so the text
    // stays as it is and "001770" follows it.
    const size_t r = n ? size_t(c) % n : 0;
    for (size_t i = 0; i < n; ++i) out += s[(i + r) % n];
    std::string digits = "000000" + Str(c);
    return out + digits.substr(digits.size() - 6);
}

bool UnscrambleStage(const std::string& s, std::string& out) {
    out.clear();
    if (s.size() < 7) return false;  // six check digits and at least one character
    const int64_t n = int64_t(s.size()) - 6;
    const int64_t c = ReadInt64(s.substr(size_t(n)));
    if (c < 0 || c >= 4096) return false;  // no checksum can match
    const int64_t r = c % n;
    out.reserve(size_t(n));
    // Rotates back right by r; adding n before the last modulo keeps the index non-negative when i
    // < r.
    for (int64_t i = 0; i < n; ++i) out += s[size_t(((i - r) % n + n) % n)];
    // A mismatch rejects the text, and out is emptied so the caller never sees a partial result.
    if (Checksum(out) != c) {
        out.clear();
        return false;
    }
    return true;
}

std::string Scramble(const std::string& text, const std::string& key) {
    const std::string& k = KeyOrDefault(key);
    // The inner stage adds six digits and the outer six more, so d is 12 characters longer than
    // text; each byte is then XORed with the key once more and written as two hex digits.
    const std::string d = ScrambleStage(KeyMix(ScrambleStage(text), k));
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(d.size() * 2);
    for (size_t j = 0; j < d.size(); ++j) {
        const uint8_t v = uint8_t(uint8_t(d[j]) ^ KeyAt(k, j + 1));
        out += hex[v >> 4];
        out += hex[v & 15];
    }
    return out;
}

std::string Unscramble(const std::string& text, const std::string& key) {
    const std::string& k = KeyOrDefault(key);
    std::string decoded;
    decoded.reserve(text.size() / 2);
    // A trailing odd digit is ignored; each pair is XORed with the key position that Scramble used
    // for that byte.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        decoded += char(uint8_t(HexValue(text.substr(i, 2))) ^ KeyAt(k, i / 2 + 1));
    // Shorter than the 12 check digits plus one character, so Scramble cannot have made it.
    if (decoded.size() < 13) return Damaged;
    std::string inner, plain;
    if (!UnscrambleStage(decoded, inner)) return Damaged;
    // Undoes Scramble in reverse order: outer stage, key mix, inner stage.
    if (!UnscrambleStage(KeyMix(inner, k), plain)) return Damaged;
    return plain;
}

int HexValue(const std::string& text) {
    uint32_t v = 0;
    for (char ch : text) {
        uint32_t d = 0;
        // Only upper-case digits count, as Scramble writes them; any other character adds 0 but
        // still shifts the value one digit.
        if (ch >= '0' && ch <= '9') d = uint32_t(ch - '0');
        else if (ch >= 'A' && ch <= 'F') d = uint32_t(ch - 'A' + 10);
        v = v * 16u + d;
    }
    return int(int32_t(v));
}

void BuildDefaultKey() {
    const std::string t = TitleWord1 + " " + TitleWord2;
    const std::string& p = KeyPhrase;
    const int64_t n = WeekNumber;
    ScrambleKeys.DefaultScrambleKey.clear();
    if (t.empty() || p.empty()) return;
    // Each step appends two characters, so the key is 2 x (title length + phrase length) long;
    // starting at i = 1 begins at the second character of each text and wraps.
    for (int64_t i = 1; i <= int64_t(t.size() + p.size()); ++i) {
        int64_t a = uint8_t(t[size_t(i) % t.size()]);
        // With a non-negative WeekNumber, the two modulo steps keep these characters between codes
        // 31 and 105, and the phrase characters below between 36 and 106.
        a = (a + n + 7 * i) % 76 + 32;
        a = (a + n + 5 * i) % 75 + 31;
        ScrambleKeys.DefaultScrambleKey += char(a);
        int64_t b = uint8_t(p[size_t(i) % p.size()]);
        b = (b + n + 3 * i) % 74 + 34;
        b = (b + n + 11 * i) % 71 + 36;
        ScrambleKeys.DefaultScrambleKey += char(b);
    }
}

