// dates.h — the texts of a record's timestamp, as the table shows them.
//
// Kept apart from the table screen so the score server can print the same
// dates without the drawing code.
#pragma once

#include <cstdint>
#include <string>

// "hh:mm:ss" of a timestamp.
std::string FormatTime(int64_t t);
// "dd-mm-yyyy" of a timestamp.
std::string FormatDate(int64_t t);
// The last n decimal digits of v, zero-padded to n.
std::string LastDigits(int64_t v, int n);
