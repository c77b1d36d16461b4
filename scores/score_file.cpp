// score_file.cpp — reading, merging and writing nuscores.dat.
//
// Every line is scrambled; damaged lines are skipped and the rest kept.
#include "scores/score_file.h"

#include <cstdint>

#include "core/fields.h"
#include "core/identity.h"
#include "core/log.h"
#include "core/setup_file.h"
#include "platform/platform.h"
#include "scores/replay.h"
#include "scores/scores.h"
#include "scores/scramble.h"

const std::string ScoreFileName = "nuscores.dat";
const std::string BestsSeparator = ";]*-\xA3?H38xA3%";
ScoreFileState ScoreFile;

std::string RecordText(const Scores& s) {
    std::string m = Str(s.Score) + "|" + s.Name + "|" + Str(s.Badges) + "|" + Str(s.Timestamp) + "|" +
                    Str(s.Level) + "|" + Str(s.GameMode) + "|" + Str(s.GameFlags) + "|" + Str(s.Quit);
    std::string b;
    for (int i = 1; i <= 30; ++i) b += (i > 1 ? "|" : "") + Str(s.Best[size_t(i)]);
    return m + BestsSeparator + b;
}

std::string RecordIdentity(const Scores& s) { return Str(s.Timestamp) + "|" + Str(s.Score) + "|" + s.Name; }

// A number field made non-negative. The one 32-bit value without a positive
// counterpart becomes the largest value instead of staying negative (a
// record with a negative mode would load as an online row and never be saved).
static int32_t Magnitude(const std::string& field) {
    const int32_t v = AbsInt(ReadInt(field));
    return v < 0 ? INT32_MAX : v;
}

// A record from an unscrambled line, or none when the line holds no fields.
static ScoreRef RecordFrom(const std::string& line) {
    const std::string m = GetField(line, BestsSeparator, 1);
    if (m.find('|') == std::string::npos) return nullptr;
    const std::string b = GetField(line, BestsSeparator, 2);
    auto s = std::make_shared<Scores>();
    s->Score = ReadInt64(GetField(m, "|", 1));
    s->Name = Trim(CutName(Trim(GetField(m, "|", 2))));  // cut, and no blank left at the cut
    s->Badges = Magnitude(GetField(m, "|", 3));
    s->Timestamp = ReadInt64(GetField(m, "|", 4));
    s->Level = Magnitude(GetField(m, "|", 5));
    s->GameMode = Magnitude(GetField(m, "|", 6));
    s->GameFlags = Magnitude(GetField(m, "|", 7));
    s->Quit = Magnitude(GetField(m, "|", 8));
    for (int i = 1; i <= 30; ++i) s->Best[size_t(i)] = Magnitude(GetField(b, "|", i));
    return s;
}

ScoreFileContent ParseScoreFile(const std::string& bytes) {
    ScoreFileContent out;
    const std::vector<std::string> lines = SplitLines(bytes);
    const std::string account = Unscramble(lines.empty() ? std::string() : lines[0], CredentialKey);
    out.user = GetField(account, "|", 1);
    out.password = GetField(account, "|", 2);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].size() <= 2) continue;  // an empty last line and the like
        if (ScoreRef s = RecordFrom(Unscramble(lines[i], ""))) {
            if (!out.first) out.first = s;
            out.records.push_back(s);
        }
    }
    // The file's own order among records of the same second is kept.
    SortNewestFirst(out.records);
    return out;
}

std::string ScoreFileText(const std::string& user, const std::string& password, const ScoreRefList& list) {
    std::string text = Scramble(user + "|" + password, CredentialKey) + "\r\n";
    for (const ScoreRef& s : list)
        if (s->GameMode >= 0) text += Scramble(RecordText(*s), "") + "\r\n";
    return text;
}

void LoadScores() {
    if (ScoreFile.ScoresLoaded) return;
    ScoreFile.ScoresLoaded = true;
    ScoreFile.LoadedRecordCount = 0;
    ScoreFile.ScoreFileUnreadable = false;
    std::string bytes;
    if (!plat::FileExists(ScoreFileName)) return;
    if (!plat::ReadFile(ScoreFileName, bytes)) {
        // Replacing a file we could not read would throw its records away.
        ScoreFile.ScoreFileUnreadable = true;
        LogLine("\tCould not read the scores in " + plat::CurrentDir() + ScoreFileName);
        return;
    }
    ScoreFileContent file = ParseScoreFile(bytes);
    ScoreBook.OnlineUser = file.user;
    ScoreBook.OnlinePassword = file.password;
    ScoreFile.ScoreFileAccount = ScoreBook.OnlineUser + "|" + ScoreBook.OnlinePassword;
    ScoreBook.ScoreList = std::move(file.records);
    ScoreFile.ScoreFileKnown.clear();
    for (const ScoreRef& s : ScoreBook.ScoreList) ScoreFile.ScoreFileKnown.insert(RecordIdentity(*s));
    ScoreFile.LoadedRecordCount = int(ScoreBook.ScoreList.size());
    if (file.first) Identity.PlayerName = file.first->Name;
}

// Brings in what another copy of the program saved since this run last
// read or wrote the file. False when the file is there but cannot be read.
static bool MergeFileOnDisk() {
    if (!plat::FileExists(ScoreFileName)) return true;
    std::string bytes;
    if (!plat::ReadFile(ScoreFileName, bytes)) return false;
    ScoreFileContent file = ParseScoreFile(bytes);
    std::set<std::string> ours;
    for (const ScoreRef& s : ScoreBook.ScoreList) ours.insert(RecordIdentity(*s));
    for (const ScoreRef& s : file.records) {
        const std::string id = RecordIdentity(*s);
        // Known but no longer ours: this run dropped it from the table.
        if (ours.count(id) || ScoreFile.ScoreFileKnown.count(id)) continue;
        ScoreBook.ScoreList.push_back(s);
        ours.insert(id);
    }
    if (ScoreBook.OnlineUser + "|" + ScoreBook.OnlinePassword == ScoreFile.ScoreFileAccount) {
        ScoreBook.OnlineUser = file.user;
        ScoreBook.OnlinePassword = file.password;
    }
    return true;
}

bool SaveScores() {
    const std::string where = plat::CurrentDir() + ScoreFileName;
    if (ScoreFile.ScoreFileUnreadable) {
        LogLine("\tNot saving the scores: " + where + " could not be read, so it is kept");
        return false;
    }
    // Read, merge and write as one step: two copies saving at once take turns.
    const int lock = plat::LockFolder("./");
    if (!lock) LogLine("\tCould not lock the folder of " + where + "; saving without the lock");
    bool ok = MergeFileOnDisk();
    if (!ok) {
        LogLine("\tNot saving the scores: " + where + " could not be read, so it is kept");
    } else {
        SortNewestFirst(ScoreBook.ScoreList);
        ok = plat::WriteFileAtomic(ScoreFileName, ScoreFileText(ScoreBook.OnlineUser, ScoreBook.OnlinePassword, ScoreBook.ScoreList));
        if (ok) {
            ScoreFile.ScoreFileKnown.clear();
            for (const ScoreRef& s : ScoreBook.ScoreList)
                if (s->GameMode >= 0) ScoreFile.ScoreFileKnown.insert(RecordIdentity(*s));
            ScoreFile.ScoreFileAccount = ScoreBook.OnlineUser + "|" + ScoreBook.OnlinePassword;
            // A replay lives as long as its record is in the file.
            PruneReplays(ScoreBook.ScoreList);
        } else {
            LogLine("\tCould not save the scores to " + where);
        }
    }
    if (lock) plat::UnlockFolder(lock);
    return ok;
}
