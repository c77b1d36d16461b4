// table.cpp — DrawScoreTable.
#include "scores/table.h"

#include <limits>
#include <vector>

#include "core/assets.h"
#include "core/display.h"
#include "core/fields.h"
#include "platform/platform.h"
#include "present/draw.h"

TableState TableView;

// A record belongs to one table, named by its mode, level and flags; rows from the score server
// carry negative modes, so they never share a table with local records.
static bool InTable(const Scores& s, int mode, int level, int flags) {
    return s.GameMode == mode && s.Level == level && s.GameFlags == flags;
}

Ranking RankTable(const ScoreRefList& list, int mode, int level, int flags) {
    Ranking k;
    k.maximum = 0;
    for (const ScoreRef& s : list) {
        if (!InTable(*s, mode, level, flags)) continue;
        if (s->Score > k.maximum) k.maximum = s->Score;
        int r = 1;
        while (r <= 25 && k.rows[size_t(r)] && k.rows[size_t(r)]->Score >= s->Score) ++r;
        if (r > 25) continue;  // below all 25 rows
        // Shifts the rows down one place; the record that was in row 25 falls out.
        for (int i = 25; i > r; --i) k.rows[size_t(i)] = k.rows[size_t(i - 1)];
        k.rows[size_t(r)] = s;
    }
    // maximum covers every record of the table, ranked or not; forcing it to at least 1 keeps
    // GraphHeight from dividing by zero when all scores are zero or negative.
    if (k.maximum == 0) k.maximum = 1;
    return k;
}

// Height of a score in the graph, 0..150 (score x 150 / maximum, kept inside
// the graph for negative scores and safe from overflow for huge ones).
static int GraphHeight(int64_t score, int64_t maximum) {
    if (score <= 0 || maximum <= 0) return 0;
    int64_t h;
    // A score of 500 with maximum 1000 gives 500 x 150 / 1000 = 75; above int64 max / 150 the
    // product would overflow, so the branch below uses long double.
    if (score <= std::numeric_limits<int64_t>::max() / 150) h = score * 150 / maximum;
    else h = int64_t(static_cast<long double>(score) * 150 / static_cast<long double>(maximum));
    return h > 150 ? 150 : int(h);
}

bool BitSet(int64_t value, int n) {
    if (n < 1 || n > 64) return false;
    // value 5 (binary 101) with n = 3 tests bit 2 and gives true.
    return (uint64_t(value) >> (n - 1)) & 1u;
}

void MoveKeyRow(const ScoreRefList& list, int mode, int level, int flags, int step) {
    const Ranking k = RankTable(list, mode, level, flags);
    int filled = 0;
    while (filled < 25 && k.rows[size_t(filled + 1)]) ++filled;
    if (filled == 0) {
        TableView.KeyRow = 0;
        return;
    }
    // From none, down picks row 1 and up picks the last filled row; otherwise the row moves by
    // step and wraps, so with 4 filled rows, row 4 plus 1 becomes row 1.
    TableView.KeyRow = TableView.KeyRow == 0 ? (step > 0 ? 1 : filled) : TableView.KeyRow + step;
    if (TableView.KeyRow < 1) TableView.KeyRow = filled;
    if (TableView.KeyRow > filled) TableView.KeyRow = 1;
}

ScoreRef KeyRowRecord(const ScoreRefList& list, int mode, int level, int flags) {
    if (TableView.KeyRow < 1 || TableView.KeyRow > 25) return nullptr;
    // The table is ranked again, so the row matches the list as it is now.
    return RankTable(list, mode, level, flags).rows[size_t(TableView.KeyRow)];
}

static bool Ranked(const Ranking& k, const ScoreRef& s) {
    for (int r = 1; r <= 25; ++r)
        if (k.rows[size_t(r)] == s) return true;
    return false;
}

// The graph of the table's records, newest at the right; returns the hovered record.
static ScoreRef DrawGraph(ScoreRefList& list, const Ranking& k, int X, int Wp, int mode, int level, int flags) {
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    ScoreRef hovered;
    std::vector<ScoreRefList::iterator> surplus;
    // Starts at the right edge and steps 18 left per record, newest first; GraphScroll pushes the
    // start right so that older records come into view.
    int x = W - 24 + TableView.GraphScroll;
    bool havePrevious = false;
    int px = 0, py = 0;
    int n = 0;
    for (auto it = list.begin(); it != list.end(); ++it) {
        const ScoreRef& s = *it;
        if (!InTable(*s, mode, level, flags)) continue;
        ++n;
        // n numbers the table's records newest first, including those off screen, so SelectedEntry
        // keeps pointing at the same record while the graph scrolls.
        if (n == TableView.SelectedEntry && !hovered) hovered = s;
        // Iterators are collected and erased after the loop, because erasing inside it would
        // invalidate the loop's iterator; erasing from a std::list leaves the other iterators
        // valid.
        if (n > 50 && !Ranked(k, s)) surplus.push_back(it);
        // Only columns right of the pane's edge are drawn; older records are still counted and can
        // still be selected.
        if (x > X + 1) {
            const int h = GraphHeight(s->Score, k.maximum);
            const int y = (H - 10) - h;
            SetInk(255 - h, 255, 80, 1);
            DrawSprite(Assets.IconStrip, x - 8, y - 8, 7, 1);
            if (havePrevious) {
                SetInk(255, 80 + h, 80, 1);
                plat::DrawLine(float(x), float(y), float(px), float(py));
            }
            SetInk(0, 0, 0, 0.3);
            plat::DrawLine(float(x - 9), float(H - 160), float(x - 9), float(H - 11));
            px = x;
            py = y;
            havePrevious = true;
            if (MouseOver(x - 9, H - 160, 19, 150)) {
                hovered = s;
                if (plat::MouseDown(1)) TableView.SelectedEntry = n;
            }
            if (hovered == s) {
                SetInk(255, 255, 255, 0.3);
                plat::DrawRect(float(x - 9), float(H - 160), 19, 150);
            }
            x -= 18;
        }
        if (hovered == s && plat::MouseDown(1)) TableView.SelectedEntry = n;
    }
    // The erase changes the caller's list; k holds its own references, and no ranked record is
    // erased.
    for (auto it : surplus) list.erase(it);
    // Hovering at the left end of the graph scrolls toward older records, in steps of 8 up to
    // 1000.
    if (MouseOver(W - Wp - 32, H - 160, 64, 150) && TableView.GraphScroll < 1000) TableView.GraphScroll += 8;
    // Hovering at the right end scrolls back toward the newest records, down to 0.
    if (MouseOver(W - 32, H - 160, 62, 150) && TableView.GraphScroll > 0) TableView.GraphScroll -= 8;
    return hovered;
}

// The sign of a game the score server has verified and keeps to watch: a
// small green disc with a white "play" triangle, 13 units across, its left
// edge at x, on a line of text whose top is y.
static void DrawReplayMark(int x, int y) {
    SetInk(40, 190, 90, 1);
    plat::DrawOval(float(x), float(y + 2), 13, 13);
    SetInk(255, 255, 255, 1);
    const float cy = float(y) + 8.5f;
    for (int c = 0; c < 6; ++c) {
        // The half height shrinks from 3.6 to 0.6 across six one-unit columns, which draws a
        // triangle pointing right.
        const float half = 3.6f - 0.6f * float(c);
        plat::DrawLine(float(x + 4 + c), cy - half, float(x + 4 + c), cy + half);
    }
}

// The ranking list; the hovered record may change.
static void DrawRows(const Ranking& k, int X, int Wp, ScoreRef& hovered) {
    const int H = Screen.VirtualHeight;
    UseFontHandle(Assets.ExtraFonts[3]);
    for (int r = 1; r <= 25; ++r) {
        const ScoreRef& s = k.rows[size_t(r)];
        if (!s) continue;
        const int y = H - 589 + 17 * (r - 1);
        // Precedence for hovered: the graph's choice comes in first, a keyboard row replaces it, a
        // selected ranking row only fills an empty choice, and the pointer over a row overrides
        // them all.
        if (TableView.KeyRow == r) hovered = s;
        if (TableView.SelectedEntry == 1000 + r && !hovered) hovered = s;
        SetInk(255, 255, 255, 1);
        if (MouseOver(X + 9, y, Wp, 18)) {
            hovered = s;
            if (plat::MouseDown(1)) TableView.SelectedEntry = 1000 + r;
            // A click on a row asks for its replay.
            if (Drawing.ClickLeft == 1) TableView.WatchRequest = s;
        }
        if (TableView.KeyRow == r) {
            SetInk(255, 60, 60, 1);
            PrintAt(X + 2, y, ">", 0, 0);
            SetInk(255, 255, 255, 1);
        }
        PrintAt(X + 9, y, s->Name.substr(0, 24), 0, 0);
        const std::string score = LastDigits(s->Score, 12);
        if (s->ReplayId > 0) {
            // A verified game: its score on a green bar. Every row has its
            // score there, so a name of any length leaves the mark in sight.
            const int w = plat::TextWidth(score);
            SetInk(40, 190, 90, 0.55);
            // The bar spans the score text's width and ends just right of X + Wp, where the score
            // is printed.
            plat::DrawRect(float(X + Wp - w - 2), float(y + 1), float(w + 5), 16);
            SetInk(200, 255, 210, 1);
        }
        PrintAt(X + Wp + 1, y, score, 2, 0);
        SetInk(255, 255, 255, 1);
        if (hovered == s) {
            SetInk(255, 255, 255, 0.3);
            plat::DrawRect(float(X + 9), float(y), float(Wp), 17);
        }
    }
}

// The box above the list with the whole name, score, date, time and badges.
static void DrawDetail(const Scores& s, int X, int Wp, int mode) {
    const int H = Screen.VirtualHeight;
    // Rows from the score server (negative mode) get a green box, local records a pale one.
    if (mode < 0) SetInk(125, 180, 125, 1);
    else SetInk(255, 255, 255, 0.6);
    plat::DrawRect(float(X + 3), float(H - 729), float(Wp), 140);
    UseFontHandle(Assets.ExtraFonts[1]);
    SetInk(80, 80, 0, 1);
    PrintAt(X + 9, H - 725, s.Name, 0, 0);
    SetInk(0, 0, 80, 1);
    PrintAt(X + Wp + 1, H - 704, Str(s.Score), 2, 0);
    if (s.Best[30] == 1) {
        UseFontHandle(Assets.ExtraFonts[4]);
        SetInk(0, 80, 0, 1);
        PrintAt(X + 9, H - 679, "Complete!", 0, 1);
    }
    if (s.ReplayId > 0) {
        UseFontHandle(Assets.ExtraFonts[3]);
        SetInk(0, 60, 20, 1);
        PrintAt(X + Wp + 1, H - 660, "Verified: click to watch", 2, 1);
        // The mark is placed the text's width plus 18 units left of X + Wp + 1, which leaves a
        // 5-unit gap after its 13-unit width.
        DrawReplayMark(X + Wp + 1 - plat::TextWidth("Verified: click to watch") - 18, H - 668);
    }
    UseFontHandle(Assets.ExtraFonts[3]);
    SetInk(0, 0, 0, 1);
    PrintAt(X + 9, H - 593, FormatDate(s.Timestamp) + ", " + FormatTime(s.Timestamp), 0, 2);
    // Badges are drawn at 0.28 scale, 20 units apart; the scale goes back to 1 afterwards so that
    // later drawing is full size.
    DrawScale(0.28);
    SetInk(255, 255, 255, 1);
    for (int b = 1; b <= 16; ++b)
        if (BitSet(s.Badges, b)) DrawSprite(Assets.BadgeStrip, X + 11 + 20 * (b - 1), H - 639, b - 1, 1);
    DrawScale(1);
}

void DrawScoreTable(ScoreRefList& list, int X, int Wp, int mode, int level, int flags, int draw) {
    const Ranking k = RankTable(list, mode, level, flags);
    // This is set on every call, drawn or not, but only for local tables, so an online table shown
    // later keeps the last local candidate.
    if (mode >= 0) TableView.SubmissionCandidate = k.rows[1];  // none for an empty table
    if (draw != 1) return;
    const int W = Screen.VirtualWidth, H = Screen.VirtualHeight;
    DrawScale(1);
    ResetDrawState();
    SetInk(0, 0, 0, 0.6);
    plat::DrawRect(float(X + 7), float(H - 585), float(Wp + 2), 575);
    SetInk(0, 0, 80, 1);
    plat::DrawLine(float(X + 7), float(H - 160), float(W - 8), float(H - 160));
    // The graph runs first because it may drop records and it picks a hovered record, which the
    // rows may then override; the detail box shows the final choice.
    ScoreRef hovered = DrawGraph(list, k, X, Wp, mode, level, flags);
    DrawRows(k, X, Wp, hovered);
    if (hovered) DrawDetail(*hovered, X, Wp, mode);
    ResetDrawState();
}
