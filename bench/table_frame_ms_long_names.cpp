// table_frame_ms_long_names — a high-score table frame when the score file
// holds a 1 MB name and 24 names of 200 characters, the long one hovered
// (its detail box shown), presented unpaced.
//
// The file is read by LoadScores, as at start-up, so the figure shows what
// a hostile file costs a frame once names are cut to 24 characters. Real
// window at 800 x 600, 1280 x 960 virtual screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/assets.h"
#include "core/display.h"
#include "core/identity.h"
#include "platform/platform.h"
#include "present/draw.h"
#include "scores/score_file.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "scores/table.h"

static void LoadTableFonts() {
    const std::string main = std::string(MRD_SOURCE_DIR) + "/Files/Common/SVBasicManual.ttf";
    if (!Assets.ExtraFonts[1]) Assets.ExtraFonts[1] = plat::LoadFont(main, 28);
    if (!Assets.ExtraFonts[3]) Assets.ExtraFonts[3] = plat::LoadFont(main, 22);
    if (!Assets.ExtraFonts[4]) Assets.ExtraFonts[4] = plat::LoadFont(main, 24);
}

static std::string RecordLine(int64_t score, const std::string& name, int64_t timestamp) {
    Scores s;
    s.Score = score;
    s.Name = name;
    s.Timestamp = timestamp;
    return Scramble(RecordText(s), "") + "\r\n";
}

// Median milliseconds of a table frame over n frames.
static double TableFrameMs(int n) {
    const int X = 680, Wp = 560;
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        BeginFrame(1);
        Drawing.PointerX = X + 20;  // over ranking row 1: the 1 MB name, hovered
        Drawing.PointerY = Screen.VirtualHeight - 589 + 5;
        DrawScoreTable(ScoreBook.ScoreList, X, Wp, 0, 0, 0, 1);
        plat::Present(false);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

MRD_FIGURE(table_frame_ms_long_names, "ms") {
    if (!OpenBenchWindow()) {
        Note("no window could be opened");
        return -1;
    }
    LoadTableFonts();
    BuildIdentity();
    BuildDefaultKey();
    BenchProgramFolder folder("longnames");
    const std::string& root = folder.root;
    std::string file = Scramble("|", CredentialKey) + "\r\n";
    file += RecordLine(1000000, std::string(1 << 20, 'W'), 999999);  // the best score: row 1
    for (int i = 0; i < 24; ++i) file += RecordLine(1000 + i, std::string(200, char('a' + i % 26)), 1000 + i);
    const std::string start = plat::CurrentDir();
    plat::ChangeDir(root + "Files/275/");
    plat::WriteFileAtomic(ScoreFileName, file);
    ScoreBook = {};
    ScoreFile = {};
    const auto l0 = std::chrono::steady_clock::now();
    LoadScores();
    const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0).count();
    plat::ChangeDir(start);
    for (int i = 0; i < 10; ++i) TableFrameMs(1);
    const double ms = TableFrameMs(120);
    char line[240];
    std::snprintf(line, sizeof line, "%zu records, longest name now %zu characters; the 2 MB file loads in %.0f ms",
                  ScoreBook.ScoreList.size(), ScoreBook.ScoreList.empty() ? size_t(0) : ScoreBook.ScoreList.front()->Name.size(), loadMs);
    Note(line);
    // For comparison: the same frame with the name left whole, as a loader
    // that did not cut names would have it (a few frames only: it is slow).
    ScoreBook.ScoreList.front()->Name = std::string(1 << 20, 'W');
    const double uncut = TableFrameMs(3);
    std::snprintf(line, sizeof line, "reference: %.0f ms a frame with the 1 MB name left whole", uncut);
    Note(line);
    ScoreBook = {};
    ScoreFile = {};
    return ms;
}
