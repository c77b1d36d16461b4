// The scramble encoding: stage examples, fixed vectors, round trips over
// every character code, output form, and damaged input.
#include <gtest/gtest.h>

#include <cctype>

#include "scores/scramble.h"

namespace {

// Pairs a label with one of the two keys that each round-trip test runs with.
struct KeyCase {
    const char* name;
    std::string key;
};

// Calls BuildDefaultKey before handing out the two key cases.
std::vector<KeyCase> Keys() {
    BuildDefaultKey();
    return {{"default", ""}, {"credential", CredentialKey}};
}

// True only if every character is 0-9 or A-F, so lower-case hex fails; an empty string passes.
bool AllUpperHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

// A three-character text keeps its order and a four-character text comes out with its halves
// swapped ("ab|cd" becomes "cdab"), each followed by trailing digits. Changing the last digit
// makes UnscrambleStage reject the text.
TEST(Scramble, KeylessStageExamples) {
    EXPECT_EQ(ScrambleStage("abc"), "abc001770");
    EXPECT_EQ(ScrambleStage("abcd"), "cdab002970");
    std::string back;
    ASSERT_TRUE(UnscrambleStage("cdab002970", back));
    EXPECT_EQ(back, "abcd");
    EXPECT_FALSE(UnscrambleStage("cdab002971", back));
}

// Vectors worked out by hand from the encoding's definition: they pin the
// key's derivation, the key offset and the stage order, which a round trip
// alone would not notice.
TEST(Scramble, FixedVectors) {
    BuildDefaultKey();
    // The default key must be exactly 70 characters long.
    ASSERT_EQ(ScrambleKeys.DefaultScrambleKey.size(), 70u);
    EXPECT_EQ(Scramble("|", CredentialKey), "46D7856CCB4A70CAB2EA633F49");
    EXPECT_EQ(Scramble("abc", ""), "1D3B0B0570583D1844117C02650F15");
    EXPECT_EQ(Unscramble("1E3E2B097D583D184B117C02650410", ""), "Ann");
}

TEST(Scramble, DefaultKeyCodesStayInTheirRanges) {
    BuildDefaultKey();
    for (size_t i = 0; i < ScrambleKeys.DefaultScrambleKey.size(); ++i) {
        const int c = uint8_t(ScrambleKeys.DefaultScrambleKey[i]);
        // Characters at even positions must lie in 31..105 and those at odd positions in 36..106.
        const int lo = i % 2 == 0 ? 31 : 36, hi = i % 2 == 0 ? 105 : 106;
        EXPECT_TRUE(c >= lo && c <= hi) << i << ": " << c;
    }
}

TEST(Scramble, RoundTripsEveryCodeWithBothKeys) {
    for (const KeyCase& k : Keys()) {
        // Every single code, then every code inside longer texts of many lengths.
        for (int c = 0; c < 256; ++c) {
            const std::string t(1, char(c));
            EXPECT_EQ(Unscramble(Scramble(t, k.key), k.key), t) << k.name << " code " << c;
        }
        std::string all;
        for (int c = 0; c < 256; ++c) all += char(c);
        for (size_t n = 2; n <= all.size(); n += 23) {
            // The text is the last n codes followed by the first n/3 codes. With n=2 the length is
            // 2; with n=255 it is 255+85=340.
            const std::string t = all.substr(256 - n) + all.substr(0, n / 3);
            const std::string s = Scramble(t, k.key);
            // Output is two hex digits per input byte plus 24 more. For example, "abc" gives
            // 2*(3+12)=30 digits, matching the fixed vector.
            EXPECT_EQ(s.size(), 2 * (t.size() + 12)) << k.name << " length " << t.size();
            EXPECT_TRUE(AllUpperHex(s)) << s;
            EXPECT_EQ(Unscramble(s, k.key), t) << k.name << " length " << t.size();
        }
    }
}

TEST(Scramble, DamagedInputGivesXXX) {
    BuildDefaultKey();
    const std::string good = Scramble("12|Ann|0|1|0|0|0|0", "");
    std::string flipped = good;
    // Index 10 becomes '1' if it was '0', and '0' otherwise, so this always changes exactly one
    // digit.
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    std::string lower = good;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    // Guards against a vacuous case: the output must contain at least one letter A-F for
    // lower-casing to change it.
    ASSERT_NE(lower, good);
    const struct {
        const char* what;
        std::string text, key;
    } cases[] = {
        {"empty", "", ""},
        {"two digits", "4F", ""},
        {"25 digits", good.substr(0, 25), ""},
        {"24 digits of a valid line", Scramble("|", "").substr(0, 24), ""},
        {"truncated", good.substr(0, good.size() - 2), ""},
        {"one digit changed", flipped, ""},
        {"lower-case hex", lower, ""},
        {"other key", good, CredentialKey},
        {"junk", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Unscramble(c.text, c.key), "XXX") << c.what;
    // A single extra digit past the last full pair is dropped rather than treated as damage.
    EXPECT_EQ(Unscramble(good + "7", ""), "12|Ann|0|1|0|0|0|0") << "a trailing odd digit is ignored";
}

// "1g" gives 16 and "ff" gives 0, so a character that is not 0-9 or A-F counts as a zero digit but
// still shifts the value.
TEST(Scramble, HexValue) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"", 0}, {"0", 0}, {"FF", 255}, {"1A", 26}, {"ff", 0}, {"1g", 16}, {"7FFFFFFF", 0x7FFFFFFF}};
    for (const auto& c : cases) EXPECT_EQ(HexValue(c.text), c.value) << c.text;
}
