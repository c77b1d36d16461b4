// scores.h — the score record, the local score list and the timestamp.
//
// One Scores record per finished game, shared by reference between the lists
// and the table screen. ScoreList is kept newest first.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

// One finished game.
struct Scores {
    int64_t Score = 0;              // points scored
    int64_t Timestamp = 0;          // when it was made, see MakeTimestamp
    int32_t Badges = 0;             // badge n (1..16) is bit n-1
    std::string Name;               // player name, 8-bit characters
    std::array<int32_t, 31> Best{}; // per-slot results 1..30 (slot 0 unused); Best[30] == 1: completed
    int32_t Level = 0;              // table selector (0 in this game)
    int32_t GameMode = 0;           // Difficulty 0..2; rows from the score server carry -(mode+1)
    int32_t GameFlags = 0;          // table selector (0 in this game)
    int32_t Quit = 0;               // 1 when the game was abandoned
    int64_t ReplayId = 0;           // online rows only: the server's verified replay of it (0: none); never in the score file

    // other.Timestamp - Timestamp as a 32-bit value (saturated, so the sign
    // is always right); 1 when there is no other record.
    int Compare(const Scores* other) const;
};

// The table shows this many characters of a name; longer names are cut
// when loaded and when typed, so no file can make drawing a name slow.
constexpr size_t NameMaxLength = 24;
// The first NameMaxLength characters of a name.
std::string CutName(const std::string& name);

using ScoreRef = std::shared_ptr<Scores>;
using ScoreRefList = std::list<ScoreRef>;

// The local records and the online account.
struct ScoreState {
    ScoreRefList ScoreList;      // the local records, newest first
    std::string OnlineUser;      // online account name (line 1 of the score file)
    std::string OnlinePassword;  // online account password
};
extern ScoreState ScoreBook;

// Sorts a list newest first; records made in the same second keep their order.
void SortNewestFirst(ScoreRefList& list);
// The current local date and time, encoded as a growing number of "seconds".
int64_t MakeTimestamp();
// The encoding of a date text like "09 Dec 2009" and a time text like "07:05:09".
int64_t TimestampFrom(const std::string& date, const std::string& time);
