// The score file: record lines, loading (damage, signs, names), saving
// byte for byte and atomically, loading once per run, RecordScore and the
// timestamp.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "core/fields.h"
#include "core/identity.h"
#include "core/program.h"
#include "scores/record.h"
#include "scores/score_file.h"
#include "scores/scores.h"
#include "scores/scramble.h"
#include "tests/harness.h"

namespace {

// A private game folder as the current folder, and fresh score state.
struct ScoreFolder {
    TempProgramDir dir{false};
    std::string previous = plat::CurrentDir();
    ScoreFolder() {
        plat::ChangeDir(dir.files + "275/");
        BuildDefaultKey();
        ResetScoreState();
    }
    ~ScoreFolder() { plat::ChangeDir(previous); }
    void WriteFile(const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& l : lines) bytes += l + "\r\n";
        dir.Write("275/nuscores.dat", bytes);
    }
    std::string ReadFile() const { return dir.Read("275/nuscores.dat"); }
};

std::string Bests(const std::string& first, const std::string& last) {
    std::string b = first;
    for (int i = 2; i <= 29; ++i) b += "|0";
    return b + "|" + last;
}

std::string Line(const std::string& fields, const std::string& bests) {
    return Scramble(fields + BestsSeparator + bests, "");
}

std::vector<ScoreRef> AsVector() { return std::vector<ScoreRef>(ScoreList.begin(), ScoreList.end()); }

}  // namespace

TEST(ScoreFile, RecordTextLayout) {
    Scores s;
    s.Score = 12;
    s.Name = "Ann";
    s.Badges = 3;
    s.Timestamp = 777;
    s.GameMode = 1;
    s.Best[1] = 1;
    s.Best[2] = 2;
    s.Best[30] = 1;
    std::string bests = "1|2";
    for (int i = 3; i <= 29; ++i) bests += "|0";
    bests += "|1";
    EXPECT_EQ(RecordText(s), "12|Ann|3|777|0|1|0|0;]*-\xA3?H38xA3%" + bests);
    EXPECT_EQ(BestsSeparator.size(), 13u);
}

TEST(ScoreFile, OnlyTheAccountLine) {
    ScoreFolder f;
    f.WriteFile({Scramble("bob|pw", CredentialKey)});
    PlayerName = "Keep";
    ScoreList.push_back(std::make_shared<Scores>());
    LoadScores();
    EXPECT_TRUE(ScoreList.empty());
    EXPECT_EQ(PlayerName, "Keep");
    EXPECT_EQ(OnlineUser, "bob");
    EXPECT_EQ(OnlinePassword, "pw");
    EXPECT_EQ(LoadedRecordCount, 0);
}

TEST(ScoreFile, NoFileLeavesEverythingAsItWas) {
    ScoreFolder f;
    PlayerName = "Keep";
    LoadScores();
    EXPECT_TRUE(ScoreList.empty());
    EXPECT_EQ(PlayerName, "Keep");
    EXPECT_EQ(OnlineUser, "");
}

TEST(ScoreFile, LoadsFieldsAndSkipsDamagedLines) {
    ScoreFolder f;
    const std::string newest = Line("  7|  Zo\xEB Q  |-5|5000|-1|-2|-3|-1", Bests("-4", "1"));
    const std::string older = Line("-3|Bob|0|4000|0|0|0|0", Bests("0", "0"));
    const std::string oldest = Line("9|Cy|0|-10|0|1|0|0", Bests("0", "0"));
    std::string lower = older;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    f.WriteFile({"junk account line",
                 newest,
                 "hello world, not a record",
                 older.substr(0, older.size() - 6),
                 lower,
                 Scramble("no fields here", ""),
                 "",
                 "|",
                 "a|",
                 oldest,
                 older});
    LoadScores();
    EXPECT_EQ(OnlineUser, "XXX");
    EXPECT_EQ(OnlinePassword, MissingField);
    ASSERT_EQ(ScoreList.size(), 3u);
    EXPECT_EQ(LoadedRecordCount, 3);
    const std::vector<ScoreRef> v = AsVector();
    const Scores& a = *v[0];
    EXPECT_EQ(a.Score, 7);
    EXPECT_EQ(a.Name, "Zo\xEB Q");
    EXPECT_EQ(a.Badges, 5);
    EXPECT_EQ(a.Timestamp, 5000);
    EXPECT_EQ(a.Level, 1);
    EXPECT_EQ(a.GameMode, 2);
    EXPECT_EQ(a.GameFlags, 3);
    EXPECT_EQ(a.Quit, 1);
    EXPECT_EQ(a.Best[1], 4);
    EXPECT_EQ(a.Best[30], 1);
    EXPECT_EQ(v[1]->Name, "Bob");
    EXPECT_EQ(v[1]->Score, -3) << "the score keeps its sign";
    EXPECT_EQ(v[2]->Timestamp, -10) << "the timestamp keeps its sign";
    EXPECT_EQ(PlayerName, "Zo\xEB Q") << "the name of the newest record";
}

TEST(ScoreFile, HugeAndBinaryFilesLoadWithoutTrouble) {
    ScoreFolder f;
    std::string bytes = Scramble("u|p", CredentialKey) + "\r\n";
    bytes += std::string(6 << 20, 'A') + "\n";
    for (int i = 0; i < 2000; ++i) bytes += std::string(40, char(i * 37)) + "\n";
    bytes += std::string("\0\0\r\r\n", 5);
    bytes += Line("5|Last|0|100|0|0|0|0", Bests("0", "0"));  // no line end
    f.dir.Write("275/nuscores.dat", bytes);
    LoadScores();
    ASSERT_EQ(ScoreList.size(), 1u);
    EXPECT_EQ(ScoreList.front()->Name, "Last");
    EXPECT_EQ(OnlineUser, "u");
}

TEST(ScoreFile, SavesNewestFirstByteForByteAndReadsBack) {
    ScoreFolder f;
    OnlineUser = "me";
    OnlinePassword = "secret";
    auto make = [](int64_t score, const std::string& name, int64_t when, int mode) {
        auto s = std::make_shared<Scores>();
        s->Score = score;
        s->Name = name;
        s->Timestamp = when;
        s->GameMode = mode;
        s->Best[30] = 1;
        s->Badges = 9;
        return s;
    };
    ScoreList = {make(3, "Old", 100, 0), make(8, "New \xE9", 300, 2), make(99, "Server", 200, -1),
                 make(5, "Mid", 200, 1)};
    ASSERT_TRUE(SaveScores());
    const std::string want = Scramble("me|secret", CredentialKey) + "\r\n" +
                             Scramble(RecordText(*make(8, "New \xE9", 300, 2)), "") + "\r\n" +
                             Scramble(RecordText(*make(5, "Mid", 200, 1)), "") + "\r\n" +
                             Scramble(RecordText(*make(3, "Old", 100, 0)), "") + "\r\n";
    EXPECT_EQ(f.ReadFile(), want);
    EXPECT_FALSE(f.dir.Exists("275/nuscores.dat.tmp"));

    ResetScoreState();
    ResetScoreFileState();  // as a new run: the file is read again
    LoadScores();
    ASSERT_EQ(ScoreList.size(), 3u);
    const std::vector<ScoreRef> v = AsVector();
    EXPECT_EQ(v[0]->Name, "New \xE9");
    EXPECT_EQ(v[0]->GameMode, 2);
    EXPECT_EQ(v[0]->Badges, 9);
    EXPECT_EQ(v[0]->Best[30], 1);
    EXPECT_EQ(v[2]->Name, "Old");
    EXPECT_EQ(OnlineUser, "me");
    EXPECT_EQ(OnlinePassword, "secret");
    EXPECT_EQ(PlayerName, "New \xE9");
}

TEST(ScoreFile, EmptyAccountIsStillWritten) {
    ScoreFolder f;
    ASSERT_TRUE(SaveScores());
    const std::string bytes = f.ReadFile();
    EXPECT_EQ(bytes.size(), 26u + 2u);
    EXPECT_EQ(Unscramble(bytes.substr(0, 26), CredentialKey), "|");
}

TEST(ScoreFile, FailedSaveLeavesThePreviousFileWhole) {
    ScoreFolder f;
    f.WriteFile({"previous"});
    // The temporary file cannot be created where a folder of its name stands.
    std::filesystem::create_directory(f.dir.files + "275/nuscores.dat.tmp");
    ScoreList.push_back(std::make_shared<Scores>());
    EXPECT_FALSE(SaveScores());
    EXPECT_EQ(f.ReadFile(), "previous\r\n");
}

TEST(ScoreFile, AFileThatCouldNotBeReadIsNeverReplaced) {
    ScoreFolder f;
    // A score file whose bytes cannot be read, even by root: reading
    // /proc/self/mem from offset 0 fails.
    const std::string path = f.dir.files + "275/nuscores.dat";
    std::filesystem::create_symlink("/proc/self/mem", path);
    LoadScores();
    EXPECT_TRUE(ScoreList.empty());
    RecordScore(12, 0, 0);
    EXPECT_FALSE(SaveScores()) << "saving would replace records that were never read";
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_FALSE(f.dir.Exists("275/nuscores.dat.tmp"));
}

TEST(ScoreFile, RecordsMadeDuringARunSurviveAReloadOfTheAssets) {
    ScoreFolder f;
    f.WriteFile({Scramble("|", CredentialKey), Line("4|Ann|0|100|0|0|0|0", Bests("0", "0"))});
    LoadScores();
    ASSERT_EQ(ScoreList.size(), 1u);
    RecordScore(12, 0, 0);
    LoadScores();  // "Apply" in the settings panel reloads every asset
    EXPECT_EQ(ScoreList.size(), 2u);
    ResetScoreFileState();  // a new run reads the file again
    LoadScores();
    EXPECT_EQ(ScoreList.size(), 1u);
}

TEST(RecordScore, MakesTheNewestRecordOfTheGame) {
    ScoreFolder f;
    auto old = std::make_shared<Scores>();
    old->Timestamp = 100;
    ScoreList.push_back(old);
    PlayerName = "Ann";
    Difficulty = 2;
    BestTable[1] = 6;
    BestTable[30] = 1;
    const int64_t before = MakeTimestamp();
    RecordScore(42, 5, 1);
    ASSERT_EQ(ScoreList.size(), 2u);
    const Scores& s = *ScoreList.front();
    EXPECT_EQ(s.Score, 42);
    EXPECT_EQ(s.Badges, 5);
    EXPECT_EQ(s.Quit, 1);
    EXPECT_EQ(s.Name, "Ann");
    EXPECT_EQ(s.GameMode, 2);
    EXPECT_EQ(s.Level, 0);
    EXPECT_EQ(s.GameFlags, 0);
    EXPECT_EQ(s.Best[1], 6);
    EXPECT_EQ(s.Best[30], 1);
    EXPECT_GE(s.Timestamp, before);
    EXPECT_LE(s.Timestamp, before + 2);
}

TEST(Timestamp, EncodesDateAndTime) {
    const int64_t newYear = TimestampFrom("01 Jan 2010", "00:00:00");
    const int64_t lastSecond = TimestampFrom("31 Dec 2009", "23:59:59");
    EXPECT_GT(newYear, lastSecond);
    EXPECT_EQ(TimestampFrom("09 Dec 2009", "07:05:09"), ((2009 * 12 + 12) * 31 + 9) * 86400LL + 7 * 3600 + 5 * 60 + 9);
    EXPECT_EQ(TimestampFrom("09 Foo 2009", "00:00:00"), ((2009 * 12 + 0) * 31 + 9) * 86400LL);
    Scores a, b;
    a.Timestamp = b.Timestamp = TimestampFrom("15 Mar 2024", "12:00:00");
    EXPECT_EQ(a.Compare(&b), 0) << "two records of the same second compare equal";
}

TEST(Timestamp, NewestFirstEvenWithDamagedTimestamps) {
    ScoreFolder f;
    const int64_t when[] = {0, TimestampFrom("15 Mar 2024", "12:00:00"), -5, INT64_MAX, INT64_MIN,
                            TimestampFrom("15 Mar 2024", "12:00:01")};
    for (int64_t t : when) {
        auto s = std::make_shared<Scores>();
        s->Timestamp = t;
        ScoreList.push_back(s);
    }
    SortNewestFirst(ScoreList);
    const std::vector<ScoreRef> v = AsVector();
    for (size_t i = 1; i < v.size(); ++i) EXPECT_GE(v[i - 1]->Timestamp, v[i]->Timestamp) << i;
    EXPECT_EQ(v[0]->Compare(nullptr), 1);
}
