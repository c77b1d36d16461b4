// The high-score table: ranking, date and time forms, badges bits, and the
// drawn pane (surplus removal, selection, scrolling, the detail box).
#include <gtest/gtest.h>

#include "core/display.h"
#include "program/startup.h"
#include "present/draw.h"
#include "scores/scores.h"
#include "scores/table.h"
#include "tests/harness.h"

namespace {

// Builds a record of the given score, time and mode. When no name is given, the name is "R"
// followed by the timestamp, which keeps failure messages readable.
ScoreRef Rec(int64_t score, int64_t when, int mode = 0, const std::string& name = "") {
    auto s = std::make_shared<Scores>();
    s->Score = score;
    s->Timestamp = when;
    s->GameMode = mode;
    s->Name = name.empty() ? "R" + std::to_string(when) : name;
    return s;
}

// Rows of a ranking as names, for readable failures.
std::vector<std::string> RowNames(const Ranking& k) {
    // Reads ranking slots 1..25 and skips empty slots; slot 0 is not read.
    std::vector<std::string> names;
    for (int r = 1; r <= 25; ++r)
        if (k.rows[size_t(r)]) names.push_back(k.rows[size_t(r)]->Name);
    return names;
}

}  // namespace

// Only mode 0, level 0 records belong to this table. Those records are tie-new, best, tie-old, 22
// threes and 26th, which is 26 in all, and only 25 rows exist. Among equal scores the newer record
// ranks first.
TEST(ScoreTable, RanksBestFirstNewerFirstAmongTiesAndOnlyItsTable) {
    ScoreRefList list;
    // Newest first, as ScoreList is kept.
    list.push_back(Rec(5, 900, 0, "tie-new"));
    list.push_back(Rec(50, 800, 1, "other-mode"));
    auto otherLevel = Rec(60, 790, 0, "other-level");
    otherLevel->Level = 1;
    list.push_back(otherLevel);
    list.push_back(Rec(7, 700, 0, "best"));
    list.push_back(Rec(5, 600, 0, "tie-old"));
    // These scores of 3 have timestamps 500 down to 479, so three0 is the newest of them and ranks
    // first among them.
    for (int i = 0; i < 22; ++i) list.push_back(Rec(3, 500 - i, 0, "three" + std::to_string(i)));
    list.push_back(Rec(2, 10, 0, "26th"));
    const Ranking k = RankTable(list, 0, 0, 0);
    const std::vector<std::string> names = RowNames(k);
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names[0], "best");
    EXPECT_EQ(names[1], "tie-new");
    EXPECT_EQ(names[2], "tie-old");
    EXPECT_EQ(names[3], "three0");
    EXPECT_EQ(names[24], "three21");
    for (const std::string& n : names) {
        EXPECT_NE(n, "26th");
        EXPECT_NE(n, "other-mode");
        EXPECT_NE(n, "other-level");
    }
    // The maximum comes only from ranked rows, so other-level's 60 and other-mode's 50 do not
    // raise it above 7.
    EXPECT_EQ(k.maximum, 7);
}

// Scores of 0 and -4, or no records at all, still give a maximum of 1.
TEST(ScoreTable, MaximumIsAtLeastOne) {
    ScoreRefList list = {Rec(0, 2), Rec(-4, 1)};
    EXPECT_EQ(RankTable(list, 0, 0, 0).maximum, 1);
    EXPECT_EQ(RankTable(ScoreRefList{}, 0, 0, 0).maximum, 1);
}

TEST(ScoreTable, DateAndTimeOfATimestamp) {
    const struct {
        const char* date;
        const char* time;
        const char* shownDate;
        const char* shownTime;
    } cases[] = {
        {"31 Jan 2024", "07:05:09", "31-01-2024", "07:05:09"},
        {"15 Dec 2023", "23:59:59", "15-12-2023", "23:59:59"},
        {"31 Dec 0999", "00:00:00", "31-12-0999", "00:00:00"},
        {"01 Mar 2026", "12:30:00", "01-03-2026", "12:30:00"},
    };
    for (const auto& c : cases) {
        // TimestampFrom parses "DD Mon YYYY" and "HH:MM:SS". FormatDate returns the date as
        // DD-MM-YYYY, with the year padded to four digits, as in 0999.
        const int64_t t = TimestampFrom(c.date, c.time);
        EXPECT_EQ(FormatDate(t), c.shownDate) << c.date;
        EXPECT_EQ(FormatTime(t), c.shownTime) << c.time;
    }
}

// Bits are numbered from 1: bit 1 is value 1 and bit 16 is 0x8000. Bits 0 and 65 are out of range
// and are false even for -1.
TEST(ScoreTable, BitSet) {
    EXPECT_TRUE(BitSet(1, 1));
    EXPECT_FALSE(BitSet(1, 2));
    EXPECT_TRUE(BitSet(0x8000, 16));
    EXPECT_FALSE(BitSet(0x7FFF, 16));
    EXPECT_FALSE(BitSet(-1, 0));
    EXPECT_FALSE(BitSet(-1, 65));
}

// The fourth argument selects the table. For table 0 the candidate is its best record, 9; the mode
// 1 record is ignored. The online table (-1) keeps the previous candidate, and table 2, which has
// no records, clears it.
TEST(ScoreTable, CandidateIsTheLocalBestAndNoneForAnEmptyTable) {
    ScoreRefList list = {Rec(4, 3), Rec(9, 2), Rec(1, 1, 1)};
    DrawScoreTable(list, 900, 335, 0, 0, 0, 0);
    ASSERT_TRUE(TableView.SubmissionCandidate);
    EXPECT_EQ(TableView.SubmissionCandidate->Score, 9);
    DrawScoreTable(list, 900, 335, -1, 0, 0, 0);
    EXPECT_EQ(TableView.SubmissionCandidate->Score, 9) << "the online table does not change it";
    DrawScoreTable(list, 900, 335, 2, 0, 0, 0);
    EXPECT_FALSE(TableView.SubmissionCandidate) << "no record of another difficulty is offered";
}

class DrawnTable : public ::testing::Test {
protected:
    TempProgramDir dir;
    VirtualMachine vm;
    void SetUp() override { ASSERT_TRUE(StartUp()); }
    // Places the pane 340 units left of the virtual screen's right edge.
    int X() const { return Screen.VirtualWidth - 340; }
};

// Only a call whose last argument is 1 prunes. For mode 0, the 50 newest records stay. Of the ten
// oldest (n=51..60), only n=55 and n=58, which rank in the top 25, survive. That removes 8
// records, so 61 becomes 53.
TEST_F(DrawnTable, DropsSurplusOldRecordsButKeepsTheNewest50AndTheRanked) {
    ScoreRefList list;
    // 60 records of one table, newest first; two of the 10 oldest are among the best.
    for (int n = 1; n <= 60; ++n)
        list.push_back(Rec(n == 55 || n == 58 ? 1000 + n : n <= 50 ? 10 + n % 7 : 0, 1000 - n));
    list.push_back(Rec(1, 1, 1, "other table"));
    DrawScoreTable(list, X(), 335, 0, 0, 0, 0);
    EXPECT_EQ(list.size(), 61u) << "undrawn calls remove nothing";
    DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    ASSERT_EQ(list.size(), 53u);
    int n = 0;
    for (const ScoreRef& s : list) {
        if (s->GameMode != 0) continue;
        ++n;
        if (n <= 50) {
            EXPECT_EQ(s->Timestamp, 1000 - n);
        }
    }
    EXPECT_EQ(list.back()->Name, "other table");
    // The two surviving old records follow the 50 newest and keep their original order.
    auto at = std::next(list.begin(), 50);
    EXPECT_EQ((*at)->Score, 1055);
    EXPECT_EQ((*std::next(at))->Score, 1058);
}

TEST_F(DrawnTable, PointerSelectsRowsAndPointsAndScrollsTheGraph) {
    // Rows are 17 units tall from H-589, so row 2 spans H-572 to H-555 and the pointer sits 5
    // below its top. With the button held, row 2 selects 1002, while the graph's second newest
    // point selects 2.
    ScoreRefList list = {Rec(3, 30, 0, "Cy"), Rec(9, 20, 0, "Bo"), Rec(5, 10, 0, "Al")};
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    plat::Input().mouseHeld[1] = true;
    // The ranking is Bo 9, Al 5, Cy 3; row 2 lies at H - 589 + 17.
    Drawing.PointerX = X() + 20;
    Drawing.PointerY = H - 589 + 17 + 5;
    DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    EXPECT_EQ(TableView.SelectedEntry, 1002);
    // The second newest point of the graph: pen W - 24, then 18 further left.
    Drawing.PointerX = W - 24 - 18;
    Drawing.PointerY = H - 100;
    DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    EXPECT_EQ(TableView.SelectedEntry, 2);
    plat::Input().mouseHeld[1] = false;
    // Left scroll zone: +8 a frame up to 1000; right zone: back down to 0.
    Drawing.PointerX = W - 335 - 32 + 10;
    for (int i = 0; i < 130; ++i) DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    EXPECT_EQ(TableView.GraphScroll, 1000);
    Drawing.PointerX = W - 20;
    DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    EXPECT_EQ(TableView.GraphScroll, 992);
    for (int i = 0; i < 130; ++i) DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    EXPECT_EQ(TableView.GraphScroll, 0);
}

TEST_F(DrawnTable, DetailBoxShowsForTheHoveredRecordOnly) {
    ScoreRefList list = {Rec(3, TimestampFrom("31 Jan 2024", "07:05:09"), 0, "Ann")};
    list.front()->Badges = 1;
    const int H = Screen.VirtualHeight;
    // A spot of the detail box away from its text.
    const int bx = X() + 300, by = H - 600;
    // Maps the virtual spot to the read-back buffer's size and returns the lowest channel, so only
    // a light grey or white pixel scores high.
    auto brightness = [&]() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadPixels(px, w, h));
        const int rx = bx * w / Screen.VirtualWidth, ry = by * h / Screen.VirtualHeight;
        const uint32_t p = px[size_t(ry * w + rx)];
        return std::min({int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)});
    };
    Drawing.PointerX = Drawing.PointerY = 0;
    // Each draw gets a fresh frame, so the pixels read back come from this draw alone.
    BeginFrame(1);
    DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    EXPECT_LT(brightness(), 100);
    Drawing.PointerX = X() + 20;
    // The pointer lies 5 units into row 1, over Ann's record, which makes the detail box appear at
    // the sampled spot.
    Drawing.PointerY = H - 589 + 5;
    BeginFrame(1);
    DrawScoreTable(list, X(), 335, 0, 0, 0, 1);
    EXPECT_GE(brightness(), 150) << "white at 0.6 over a dark panel";
}

// An online row whose game the server verified stands out (its score on a
// green bar) whatever the length of its name; the others do not.
TEST_F(DrawnTable, VerifiedOnlineRowsAreMarked) {
    const std::string longest(24, 'W');
    ScoreRefList list = {Rec(900, 30, -1, longest), Rec(800, 20, -1, "Plain"), Rec(700, 10, -1, "Al")};
    // Scores 900, 800 and 700 rank in list order. The records with a ReplayId are therefore rows 1
    // and 3, and Plain, which has none, is row 2.
    list.front()->ReplayId = 12;
    list.back()->ReplayId = 3;
    const int H = Screen.VirtualHeight;
    Drawing.PointerX = Drawing.PointerY = 0;
    BeginFrame(1);
    DrawScoreTable(list, X(), 335, -1, 0, 0, 1);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ReadPixels(px, w, h));
    // Green pixels in ranking row r (best first).
    auto green = [&](int r) {
        const int top = H - 589 + 17 * (r - 1);
        int n = 0;
        // Scans each row from top+3 to top+15 across the pane from X+9 to X+335, scaled to the
        // buffer. A pixel counts when its green exceeds both red and blue by more than 40.
        for (int y = (top + 3) * h / H; y < (top + 15) * h / H; ++y)
            for (int x = (X() + 9) * w / Screen.VirtualWidth; x < (X() + 335) * w / Screen.VirtualWidth; ++x) {
                const uint32_t p = px[size_t(y * w + x)];
                const int R = p >> 16 & 255, G = p >> 8 & 255, B = p & 255;
                n += G > R + 40 && G > B + 40;
            }
        return n;
    };
    EXPECT_GT(green(1), 100) << "verified, under the longest name";
    EXPECT_EQ(green(2), 0);
    EXPECT_GT(green(3), 100);
}
