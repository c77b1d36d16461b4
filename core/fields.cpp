// fields.cpp — text helpers: fields, trimming, number reading.
#include "core/fields.h"

const std::string MissingField = "-+-";

std::string Trim(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && uint8_t(text[a]) <= 32) ++a;
    while (b > a && uint8_t(text[b - 1]) <= 32) --b;
    return text.substr(a, b - a);
}

std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string GetField(const std::string& text, const std::string& sep, int n) {
    const std::string t = Trim(text);
    if (n < 1) n = 1;
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        // With an empty sep nothing is split, so field 1 is the whole trimmed text and any later
        // field is MissingField.
        size_t at = sep.empty() ? std::string::npos : t.find(sep, start);
        // Fewer separators than n - 1 mean the field is absent, e.g. GetField("a,b", ",", 3) gives
        // "-+-".
        if (at == std::string::npos) return MissingField;
        start = at + sep.size();
    }
    size_t at = sep.empty() ? std::string::npos : t.find(sep, start);
    if (at == std::string::npos) return t.substr(start);
    return t.substr(start, at - start);
}

int64_t ReadInt64(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') { base = 16; ++i; }
    else if (i < text.size() && text[i] == '%') { base = 2; ++i; }
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        int c = uint8_t(text[i]), d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        // A digit at or above the base ends the number, so "%102" reads binary 10, giving 2.
        if (d >= base) break;
        v = v * uint64_t(base) + uint64_t(d);
    }
    // Negating in unsigned arithmetic makes overflow wrap instead of being undefined.
    return int64_t(neg ? uint64_t(0) - v : v);
}

// Only the low 32 bits are kept, so "4294967297" reads as 1.
int32_t ReadInt(const std::string& text) { return int32_t(uint32_t(uint64_t(ReadInt64(text)))); }

std::string Str(int64_t v) { return std::to_string(v); }

std::string Pad3(int n) {
    // Only the last three characters are kept, so Pad3(1234) gives "234".
    std::string s = "000" + std::to_string(n);
    return s.substr(s.size() - 3);
}

// The negation wraps, so the most negative 32-bit value comes back unchanged.
int32_t AbsInt(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }
