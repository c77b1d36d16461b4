// Text helpers: fields, trimming and the number rule.
#include <gtest/gtest.h>

#include "core/fields.h"

// Fields are numbered from 1. A number past the last field gives the marker "-+-", and a number
// below 1 acts as 1. The text loses its outer whitespace before it is split, but spaces inside a
// field stay. A separator may be several bytes long.
TEST(GetField, Cases) {
    // A separator of several bytes, two of them above 127, so splitting is checked on raw bytes
    // and not just on one ASCII character.
    const std::string sep13 = std::string("-=") + char(163) + "=-=-=-=-=" + char(163) + "=";
    struct Case { std::string text, sep; int n; std::string want; };
    const Case cases[] = {
        {"a|b|c", "|", 2, "b"},
        {"a|b|c", "|", 3, "c"},
        {"a|b|c", "|", 4, "-+-"},
        {"abc", "|", 1, "abc"},
        {"abc", "|", 2, "-+-"},
        {"a|", "|", 2, ""},
        {"a|", "|", 3, "-+-"},
        {"  x|y  ", "|", 1, "x"},
        {"  x|y  ", "|", 2, "y"},
        {"a | b", "|", 2, " b"},
        {"a|b", "|", 0, "a"},
        {"a|b", "|", -5, "a"},
        {"", "|", 1, ""},
        {"   ", "|", 1, ""},
        {"", "|", 2, "-+-"},
        {"\t\r\n", "|", 2, "-+-"},
        {"one" + sep13 + "two", sep13, 2, "two"},
        {"k=v=w", "=", 2, "v"},
        {"a::b::c", "::", 3, "c"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetField(c.text, c.sep, c.n), c.want) << c.text << " #" << c.n;
}

TEST(ReadInt, NumberRule) {
    struct Case { std::string text; int64_t want; };
    // Twenty nines overflow 64 bits and wrap: 99999999999999999999 − 5 × 2^64 =
    // 7766279631452241919.
    const Case cases[] = {
        {"1024x768", 1024}, {"-1024", -1024}, {"abc", 0}, {"", 0}, {"  42", 42}, {"+7", 7},
        {"$ff", 255}, {"$FF", 255}, {"%101", 5}, {"-$10", -16}, {"12 34", 12}, {"%102", 2},
        {"99999999999999999999", int64_t(uint64_t(7766279631452241919ull))},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadInt64(c.text), c.want) << c.text;
    // 4294967297 is 2^32 + 1, so the 32-bit reader keeps only the low 32 bits and gives 1.
    EXPECT_EQ(ReadInt("4294967297"), 1) << "32-bit reads wrap";
}
