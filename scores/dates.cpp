// dates.cpp — FormatDate and FormatTime (see MakeTimestamp for the encoding).
#include "scores/dates.h"

#include "core/fields.h"

// Prepends n zeros and keeps the last n characters, so short numbers are padded and long ones lose
// leading digits: v=7, n=2 gives "007" then "07", and v=2024, n=2 gives "24".
std::string LastDigits(int64_t v, int n) {
    const std::string s = std::string(size_t(n), '0') + Str(v);
    return s.substr(s.size() - size_t(n));
}

std::string FormatTime(int64_t t) {
    return LastDigits((t / 3600) % 24, 2) + ":" + LastDigits((t / 60) % 60, 2) + ":" + LastDigits(t % 60, 2);
}

std::string FormatDate(int64_t t) {
    const int64_t d = t / 86400;
    // Days split into 31-day months, then 12-month years: d=32 gives day 1 and q=1, so month 1 and
    // year 0.
    const int64_t day = (d - 1) % 31 + 1;
    const int64_t q = (d - 1) / 31;
    const int64_t month = (q - 1) % 12 + 1;
    const int64_t year = (q - 1) / 12;
    return LastDigits(day, 2) + "-" + LastDigits(month, 2) + "-" + LastDigits(year, 4);
}
