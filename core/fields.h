// fields.h — small text helpers shared by every subsystem.
//
// GetField takes delimited text apart; the number reader follows the
// program's one rule for numbers in text; the rest are tiny conversions.
// Text is 8-bit: each char holds one character code 0..255.
#pragma once

#include <cstdint>
#include <string>

// The marker GetField answers for a field that is not there.
extern const std::string MissingField;  // "-+-"

// Field n (from 1) of text split at sep, on a copy trimmed of codes <= 32.
std::string GetField(const std::string& text, const std::string& sep, int n);
// Text without leading and trailing characters of code 32 or below.
std::string Trim(const std::string& text);
// Upper-cases ASCII letters.
std::string Upper(const std::string& text);
// Reads a number: blanks, optional sign, decimal digits ("$" hex, "%" binary);
// no digits give 0. Wraps like a 64-bit integer on overflow.
int64_t ReadInt64(const std::string& text);
// The same, truncated to a 32-bit integer (wrapping).
int32_t ReadInt(const std::string& text);
// Decimal text of an integer.
std::string Str(int64_t v);
// The last three characters of "000" + n ("005", "275").
std::string Pad3(int n);
// Absolute value of a 32-bit integer, wrapping like the machine does.
int32_t AbsInt(int32_t v);
