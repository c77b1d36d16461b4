// fuzz_get_field — GetField against a plain restatement of its rule.
//
// Input: byte 0 the field number (as a signed byte), byte 1 the separator
// length (1..4), then the separator, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fields.h"

// The rule, written again the slow way: trim codes <= 32, skip n - 1
// separators, take up to the next one.
static std::string Reference(const std::string& text, const std::string& sep, int n) {
    size_t a = 0, b = text.size();
    while (a < b && (unsigned char)text[a] <= 32) ++a;
    while (b > a && (unsigned char)text[b - 1] <= 32) --b;
    const std::string t = text.substr(a, b - a);
    size_t start = 0;
    for (int i = 1; i < (n < 1 ? 1 : n); ++i) {
        size_t found = std::string::npos;
        for (size_t p = start; p + sep.size() <= t.size(); ++p)
            if (t.compare(p, sep.size(), sep) == 0) { found = p; break; }
        if (found == std::string::npos) return "-+-";
        start = found + sep.size();
    }
    for (size_t p = start; p + sep.size() <= t.size(); ++p)
        if (t.compare(p, sep.size(), sep) == 0) return t.substr(start, p - start);
    return t.substr(start);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int n = int(int8_t(data[0]));
    const size_t sepLen = 1 + data[1] % 4;
    if (size < 2 + sepLen) return 0;
    const std::string sep(reinterpret_cast<const char*>(data + 2), sepLen);
    const std::string text(reinterpret_cast<const char*>(data + 2 + sepLen), size - 2 - sepLen);
    const std::string got = GetField(text, sep, n);
    if (got != Reference(text, sep, n)) std::abort();
    // The number reader takes any text.
    (void)ReadInt64(text);
    (void)ReadInt(got);
    return 0;
}
