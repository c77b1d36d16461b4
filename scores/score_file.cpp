// score_file.cpp — reading and writing nuscores.dat.
//
// Every line is scrambled; damaged lines are skipped and the rest kept.
#include "scores/score_file.h"

#include "core/fields.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/setup_file.h"
#include "platform/platform.h"
#include "scores/scramble.h"

const std::string ScoreFileName = "nuscores.dat";
const std::string BestsSeparator = ";]*-\xA3?H38xA3%";
int LoadedRecordCount = 0;
bool ScoreFileUnreadable = false;

bool ScoresLoaded = false;

std::string RecordText(const Scores& s) {
    std::string m = Str(s.Score) + "|" + s.Name + "|" + Str(s.Badges) + "|" + Str(s.Timestamp) + "|" +
                    Str(s.Level) + "|" + Str(s.GameMode) + "|" + Str(s.GameFlags) + "|" + Str(s.Quit);
    std::string b;
    for (int i = 1; i <= 30; ++i) b += (i > 1 ? "|" : "") + Str(s.Best[size_t(i)]);
    return m + BestsSeparator + b;
}

// A record from an unscrambled line, or none when the line holds no fields.
static ScoreRef RecordFrom(const std::string& line) {
    const std::string m = GetField(line, BestsSeparator, 1);
    const std::string b = GetField(line, BestsSeparator, 2);
    if (m.find('|') == std::string::npos) return nullptr;
    auto s = std::make_shared<Scores>();
    s->Score = ReadInt64(GetField(m, "|", 1));
    s->Name = Trim(GetField(m, "|", 2));
    s->Badges = AbsInt(ReadInt(GetField(m, "|", 3)));
    s->Timestamp = ReadInt64(GetField(m, "|", 4));
    s->Level = AbsInt(ReadInt(GetField(m, "|", 5)));
    s->GameMode = AbsInt(ReadInt(GetField(m, "|", 6)));
    s->GameFlags = AbsInt(ReadInt(GetField(m, "|", 7)));
    s->Quit = AbsInt(ReadInt(GetField(m, "|", 8)));
    for (int i = 1; i <= 30; ++i) s->Best[size_t(i)] = AbsInt(ReadInt(GetField(b, "|", i)));
    return s;
}

void LoadScores() {
    if (ScoresLoaded) return;
    ScoresLoaded = true;
    LoadedRecordCount = 0;
    ScoreFileUnreadable = false;
    std::string bytes;
    if (!plat::FileExists(ScoreFileName)) return;
    if (!plat::ReadFile(ScoreFileName, bytes)) {
        // Replacing a file we could not read would throw its records away.
        ScoreFileUnreadable = true;
        LogLine("\tCould not read the scores in " + plat::CurrentDir() + ScoreFileName);
        return;
    }
    const std::vector<std::string> lines = SplitLines(bytes);
    const std::string account = Unscramble(lines.empty() ? std::string() : lines[0], CredentialKey);
    OnlineUser = GetField(account, "|", 1);
    OnlinePassword = GetField(account, "|", 2);
    ScoreList.clear();
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].size() <= 2) continue;  // an empty last line and the like
        ScoreRef s = RecordFrom(Unscramble(lines[i], ""));
        if (!s) continue;
        if (++LoadedRecordCount == 1) PlayerName = s->Name;
        ScoreList.push_back(s);
    }
    SortNewestFirst(ScoreList);
}

void ResetScoreFileState() {
    ScoresLoaded = false;
    ScoreFileUnreadable = false;
    LoadedRecordCount = 0;
}

bool SaveScores() {
    if (ScoreFileUnreadable) {
        LogLine("\tNot saving the scores: " + plat::CurrentDir() + ScoreFileName + " could not be read, so it is kept");
        return false;
    }
    SortNewestFirst(ScoreList);
    std::string text = Scramble(OnlineUser + "|" + OnlinePassword, CredentialKey) + "\r\n";
    for (const ScoreRef& s : ScoreList)
        if (s->GameMode >= 0) text += Scramble(RecordText(*s), "") + "\r\n";
    if (plat::WriteFileAtomic(ScoreFileName, text)) return true;
    LogLine("\tCould not save the scores to " + plat::CurrentDir() + ScoreFileName);
    return false;
}
