// scores.cpp — the Scores record, ScoreList, ordering and timestamps.
#include "scores/scores.h"

#include <limits>

#include "core/fields.h"
#include "core/identity.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#include "scores/table.h"

ScoreState ScoreBook;

int Scores::Compare(const Scores* other) const {
    if (!other) return 1;
    // Saturated rather than wrapped: a wrapped difference could flip its sign
    // (a record with a damaged timestamp) and make the order inconsistent.
    const int64_t a = Timestamp, b = other->Timestamp;
    if (b >= a) {
        const uint64_t d = uint64_t(b) - uint64_t(a);
        return d > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int(d);
    }
    const uint64_t d = uint64_t(a) - uint64_t(b);
    return d >= uint64_t(1) << 31 ? std::numeric_limits<int32_t>::min() : -int(d);
}

std::string CutName(const std::string& name) { return name.substr(0, NameMaxLength); }

void SortNewestFirst(ScoreRefList& list) {
    list.sort([](const ScoreRef& a, const ScoreRef& b) { return a->Compare(b.get()) < 0; });
}

// Characters a..b (from 1) of a text, as far as they exist.
static std::string Mid(const std::string& s, size_t a, size_t b) {
    if (a < 1 || a > s.size()) return "";
    return s.substr(a - 1, b - a + 1);
}

int64_t TimestampFrom(const std::string& dateText, const std::string& timeText) {
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string date = Upper(dateText);
    const int64_t year = AbsInt(ReadInt(Mid(date, 8, 11)));
    const int64_t day = AbsInt(ReadInt(Mid(date, 1, 2)));
    int64_t month = 0;
    for (int m = 0; m < 12; ++m)
        if (Mid(date, 4, 6) == months[m]) month = m + 1;
    const int64_t hour = AbsInt(ReadInt(Mid(timeText, 1, 2)));
    const int64_t minute = AbsInt(ReadInt(Mid(timeText, 4, 5)));
    const int64_t second = AbsInt(ReadInt(Mid(timeText, 7, 8)));
    return ((year * 12 + month) * 31 + day) * 86400 + hour * 3600 + minute * 60 + second;
}

int64_t MakeTimestamp() {
    // Date and time from one reading of the clock, so midnight cannot fall between them.
    const std::string both = plat::DateText("%d %b %Y|%H:%M:%S");
    const size_t bar = both.find('|');
    if (bar == std::string::npos) return TimestampFrom(both, "");
    return TimestampFrom(both.substr(0, bar), both.substr(bar + 1));
}

