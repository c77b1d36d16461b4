// The score file: record lines, loading (damage, signs, names), saving
// byte for byte and atomically, loading once per run, RecordScore and the
// timestamp.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iterator>
#include <set>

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
    // Member order matters here. The temporary folder exists, and the old current folder is saved,
    // before the constructor moves into files/275/. Relative score file paths therefore land in
    // the temporary folder.
    TempProgramDir dir{false};
    std::string previous = plat::CurrentDir();
    ScoreFolder() {
        plat::ChangeDir(dir.files + "275/");
        BuildDefaultKey();
        // ScoreBook is reset, but ScoreFile is left as it is; tests that need a fresh read reset
        // it themselves.
        ScoreBook = {};
    }
    ~ScoreFolder() { plat::ChangeDir(previous); }
    // Each line ends in CRLF.
    void WriteFile(const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& l : lines) bytes += l + "\r\n";
        dir.Write("275/nuscores.dat", bytes);
    }
    std::string ReadFile() const { return dir.Read("275/nuscores.dat"); }
};

// Thirty values: the first, zeros for 2 to 29, and the last. Bests("-4", "1") gives -4, then 28
// zeros, then 1.
std::string Bests(const std::string& first, const std::string& last) {
    std::string b = first;
    for (int i = 2; i <= 29; ++i) b += "|0";
    return b + "|" + last;
}

// A record line as the file holds it: the fields, the separator and the bests, scrambled with an
// empty key.
std::string Line(const std::string& fields, const std::string& bests) {
    return Scramble(fields + BestsSeparator + bests, "");
}

// Copies the list in its order so tests can index it.
std::vector<ScoreRef> AsVector() { return std::vector<ScoreRef>(ScoreBook.ScoreList.begin(), ScoreBook.ScoreList.end()); }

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
    // The fields go score, name, badges, timestamp, level, mode, flags and quit, then the
    // separator, then Best[1] to Best[30].
    EXPECT_EQ(RecordText(s), "12|Ann|3|777|0|1|0|0;]*-\xA3?H38xA3%" + bests);
    EXPECT_EQ(BestsSeparator.size(), 13u);
}

// A server's replay id belongs to online rows alone: the file neither
// keeps nor gives one.
TEST(ScoreFile, NeverHoldsAReplayId) {
    ScoreFolder f;
    auto s = std::make_shared<Scores>();
    s->Score = 40;
    s->Name = "Ann";
    s->Timestamp = 777;
    ScoreBook.ScoreList.push_back(s);
    ASSERT_TRUE(SaveScores());
    const std::string plain = f.ReadFile();
    s->ReplayId = 31;
    ASSERT_TRUE(SaveScores());
    // Changing the replay id leaves the saved bytes unchanged.
    EXPECT_EQ(f.ReadFile(), plain);
    ScoreBook = {};
    // Without this reset, LoadScores keeps the run's list instead of reading the file, as the
    // asset reload test shows.
    ScoreFile = {};  // as a new run: the file is read again
    LoadScores();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Score, 40);
    EXPECT_EQ(ScoreBook.ScoreList.front()->ReplayId, 0);
}

TEST(ScoreFile, OnlyTheAccountLine) {
    ScoreFolder f;
    // The first line is always read as the account, "user|password" scrambled with CredentialKey.
    f.WriteFile({Scramble("bob|pw", CredentialKey)});
    Identity.PlayerName = "Keep";
    ScoreBook.ScoreList.push_back(std::make_shared<Scores>());
    LoadScores();
    // Loading replaces the list, so the record pushed above is gone. With no record in the file,
    // the player name is left alone.
    EXPECT_TRUE(ScoreBook.ScoreList.empty());
    EXPECT_EQ(Identity.PlayerName, "Keep");
    EXPECT_EQ(ScoreBook.OnlineUser, "bob");
    EXPECT_EQ(ScoreBook.OnlinePassword, "pw");
    EXPECT_EQ(ScoreFile.LoadedRecordCount, 0);
}

TEST(ScoreFile, NoFileLeavesEverythingAsItWas) {
    ScoreFolder f;
    Identity.PlayerName = "Keep";
    LoadScores();
    EXPECT_TRUE(ScoreBook.ScoreList.empty());
    EXPECT_EQ(Identity.PlayerName, "Keep");
    EXPECT_EQ(ScoreBook.OnlineUser, "");
}

TEST(ScoreFile, LoadsFieldsAndSkipsDamagedLines) {
    ScoreFolder f;
    // Negative badges, level, mode, flags, quit and first best all load as their magnitudes, while
    // the score and the timestamp keep their signs. The name loses its outer blanks.
    const std::string newest = Line("  7|  Zo\xEB Q  |-5|5000|-1|-2|-3|-1", Bests("-4", "1"));
    const std::string older = Line("-3|Bob|0|4000|0|0|0|0", Bests("0", "0"));
    const std::string oldest = Line("9|Cy|0|-10|0|1|0|0", Bests("0", "0"));
    // Lower-casing the scrambled text damages the line, so it must be skipped.
    std::string lower = older;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    // The first line is taken as the account even when it is junk. The three damaged record forms,
    // the empty line, "|" and "a|" are all skipped.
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
    // These are the two values the test expects from the junk account line.
    EXPECT_EQ(ScoreBook.OnlineUser, "XXX");
    EXPECT_EQ(ScoreBook.OnlinePassword, MissingField);
    ASSERT_EQ(ScoreBook.ScoreList.size(), 3u);
    EXPECT_EQ(ScoreFile.LoadedRecordCount, 3);
    // The list is newest first whatever order the file uses: timestamps 5000, 4000 and -10,
    // although the file had -10 before 4000.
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
    EXPECT_EQ(Identity.PlayerName, "Zo\xEB Q") << "the name of the newest record";
}

TEST(ScoreFile, HugeAndBinaryFilesLoadWithoutTrouble) {
    ScoreFolder f;
    // A 6 MiB line, 2000 lines of varying bytes, NULs and bare CRs all come before the one good
    // record, which has no line end.
    std::string bytes = Scramble("u|p", CredentialKey) + "\r\n";
    bytes += std::string(6 << 20, 'A') + "\n";
    for (int i = 0; i < 2000; ++i) bytes += std::string(40, char(i * 37)) + "\n";
    bytes += std::string("\0\0\r\r\n", 5);
    bytes += Line("5|Last|0|100|0|0|0|0", Bests("0", "0"));  // no line end
    f.dir.Write("275/nuscores.dat", bytes);
    LoadScores();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Name, "Last");
    EXPECT_EQ(ScoreBook.OnlineUser, "u");
}

TEST(ScoreFile, SavesNewestFirstByteForByteAndReadsBack) {
    ScoreFolder f;
    ScoreBook.OnlineUser = "me";
    ScoreBook.OnlinePassword = "secret";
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
    // "Server" has mode -1, which makes it an online row, and it is not saved. The other three are
    // written newest first, with timestamps 300, 200 and 100.
    ScoreBook.ScoreList = {make(3, "Old", 100, 0), make(8, "New \xE9", 300, 2), make(99, "Server", 200, -1),
                 make(5, "Mid", 200, 1)};
    ASSERT_TRUE(SaveScores());
    const std::string want = Scramble("me|secret", CredentialKey) + "\r\n" +
                             Scramble(RecordText(*make(8, "New \xE9", 300, 2)), "") + "\r\n" +
                             Scramble(RecordText(*make(5, "Mid", 200, 1)), "") + "\r\n" +
                             Scramble(RecordText(*make(3, "Old", 100, 0)), "") + "\r\n";
    EXPECT_EQ(f.ReadFile(), want);
    // Saving goes through a temporary file, which must be gone afterwards.
    EXPECT_FALSE(f.dir.Exists("275/nuscores.dat.tmp"));

    ScoreBook = {};
    ScoreFile = {};  // as a new run: the file is read again
    LoadScores();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 3u);
    const std::vector<ScoreRef> v = AsVector();
    EXPECT_EQ(v[0]->Name, "New \xE9");
    EXPECT_EQ(v[0]->GameMode, 2);
    EXPECT_EQ(v[0]->Badges, 9);
    EXPECT_EQ(v[0]->Best[30], 1);
    EXPECT_EQ(v[2]->Name, "Old");
    EXPECT_EQ(ScoreBook.OnlineUser, "me");
    EXPECT_EQ(ScoreBook.OnlinePassword, "secret");
    // The player name comes back from the newest record.
    EXPECT_EQ(Identity.PlayerName, "New \xE9");
}

TEST(ScoreFile, EmptyAccountIsStillWritten) {
    ScoreFolder f;
    ASSERT_TRUE(SaveScores());
    const std::string bytes = f.ReadFile();
    // With no user or password, the account line is still written: 26 scrambled bytes that read
    // back as "|", followed by CRLF.
    EXPECT_EQ(bytes.size(), 26u + 2u);
    EXPECT_EQ(Unscramble(bytes.substr(0, 26), CredentialKey), "|");
}

TEST(ScoreFile, FailedSaveLeavesThePreviousFileWhole) {
    ScoreFolder f;
    f.WriteFile({"previous"});
    ScoreBook.ScoreList.push_back(std::make_shared<Scores>());
    bool saved;
    {
        // The limit holds only inside this block, so reading the file afterwards is not limited.
        FileSizeLimit limit(16);  // makes writing the new file fail
        saved = SaveScores();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(f.ReadFile(), "previous\r\n");
}

TEST(ScoreFile, AFileThatCouldNotBeReadIsNeverReplaced) {
    ScoreFolder f;
    // A score file whose bytes cannot be read, even by root: reading
    // /proc/self/mem from offset 0 fails.
    const std::string path = f.dir.files + "275/nuscores.dat";
    std::filesystem::create_symlink("/proc/self/mem", path);
    // Loading fails and the list stays empty. The recorded score must then not be saved over the
    // unread file: the link must stay in place and no temporary file may be left.
    LoadScores();
    EXPECT_TRUE(ScoreBook.ScoreList.empty());
    RecordScore(12, 0, 0);
    EXPECT_FALSE(SaveScores()) << "saving would replace records that were never read";
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    for (const auto& e : std::filesystem::directory_iterator(f.dir.files + "275"))
        EXPECT_FALSE(plat::IsTempName(e.path().filename().string())) << e.path();
}

TEST(ScoreFile, RecordsMadeDuringARunSurviveAReloadOfTheAssets) {
    ScoreFolder f;
    f.WriteFile({Scramble("|", CredentialKey), Line("4|Ann|0|100|0|0|0|0", Bests("0", "0"))});
    LoadScores();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    // RecordScore saves at once. The reload below keeps the run's records rather than reading the
    // file again.
    RecordScore(12, 0, 0);
    LoadScores();  // "Apply" in the settings panel reloads every asset
    EXPECT_EQ(ScoreBook.ScoreList.size(), 2u);
    ScoreFile = {};  // a new run reads the file again
    ScoreBook = {};
    LoadScores();
    EXPECT_EQ(ScoreBook.ScoreList.size(), 2u) << "the record was saved when it was made";
}

TEST(RecordScore, MakesTheNewestRecordOfTheGame) {
    ScoreFolder f;
    auto old = std::make_shared<Scores>();
    old->Timestamp = 100;
    ScoreBook.ScoreList.push_back(old);
    // The new record takes its name from Identity, its mode from Program.Difficulty and its bests
    // from Recording.BestTable. The call's arguments are score, badges and quit.
    Identity.PlayerName = "Ann";
    Program.Difficulty = 2;
    Recording.BestTable[1] = 6;
    Recording.BestTable[30] = 1;
    const int64_t before = MakeTimestamp();
    RecordScore(42, 5, 1);
    ASSERT_EQ(ScoreBook.ScoreList.size(), 2u);
    const Scores& s = *ScoreBook.ScoreList.front();
    EXPECT_EQ(s.Score, 42);
    EXPECT_EQ(s.Badges, 5);
    EXPECT_EQ(s.Quit, 1);
    EXPECT_EQ(s.Name, "Ann");
    EXPECT_EQ(s.GameMode, 2);
    EXPECT_EQ(s.Level, 0);
    EXPECT_EQ(s.GameFlags, 0);
    EXPECT_EQ(s.Best[1], 6);
    EXPECT_EQ(s.Best[30], 1);
    // The timestamp is taken during the call, with two seconds allowed for drift.
    EXPECT_GE(s.Timestamp, before);
    EXPECT_LE(s.Timestamp, before + 2);
}

TEST(Timestamp, EncodesDateAndTime) {
    const int64_t newYear = TimestampFrom("01 Jan 2010", "00:00:00");
    const int64_t lastSecond = TimestampFrom("31 Dec 2009", "23:59:59");
    // Every month takes 31 days in this encoding, so 31 Dec 2009 is day 747751 and 01 Jan 2010 is
    // day 747752.
    EXPECT_GT(newYear, lastSecond);
    // 09 Dec 2009 07:05:09 is ((2009*12+12)*31+9) days of 86400 seconds, plus 25509 seconds. A
    // month name that is not recognised counts as 0.
    EXPECT_EQ(TimestampFrom("09 Dec 2009", "07:05:09"), ((2009 * 12 + 12) * 31 + 9) * 86400LL + 7 * 3600 + 5 * 60 + 9);
    EXPECT_EQ(TimestampFrom("09 Foo 2009", "00:00:00"), ((2009 * 12 + 0) * 31 + 9) * 86400LL);
    Scores a, b;
    a.Timestamp = b.Timestamp = TimestampFrom("15 Mar 2024", "12:00:00");
    // Two records of the same second compare as 0.
    EXPECT_EQ(a.Compare(&b), 0) << "two records of the same second compare equal";
}

TEST(Timestamp, NewestFirstEvenWithDamagedTimestamps) {
    ScoreFolder f;
    // Zero, a negative value and the two int64 extremes must all sort newest first, with the
    // extremes at the two ends.
    const int64_t when[] = {0, TimestampFrom("15 Mar 2024", "12:00:00"), -5, INT64_MAX, INT64_MIN,
                            TimestampFrom("15 Mar 2024", "12:00:01")};
    for (int64_t t : when) {
        auto s = std::make_shared<Scores>();
        s->Timestamp = t;
        ScoreBook.ScoreList.push_back(s);
    }
    SortNewestFirst(ScoreBook.ScoreList);
    const std::vector<ScoreRef> v = AsVector();
    for (size_t i = 1; i < v.size(); ++i) EXPECT_GE(v[i - 1]->Timestamp, v[i]->Timestamp) << i;
    // The test expects 1 when a record is compared with nullptr.
    EXPECT_EQ(v[0]->Compare(nullptr), 1);
}

// ------------------------------------------------------------ the stored format, pinned

TEST(ScoreFile, HandWrittenFixtureLoadsToItsValuesAndSavesToTheSameBytes) {
    // tests/fixtures/nuscores.dat was written by make_score_fixture.py from
    // the format's rules, not by this program: a change to the keys, the
    // phrase, the separator or the encoding makes it unreadable here.
    ScoreFolder f;
    std::string fixture;
    ASSERT_TRUE(plat::ReadFile(std::string(MRD_SOURCE_DIR) + "/tests/fixtures/nuscores.dat", fixture));
    f.dir.Write("275/nuscores.dat", fixture);
    LoadScores();
    EXPECT_EQ(ScoreBook.OnlineUser, "dangle");
    EXPECT_EQ(ScoreBook.OnlinePassword, "s3cret pass");
    EXPECT_EQ(Identity.PlayerName, "Dangle");
    // The same day encoding as Stamp in the web test, with hours, minutes and seconds added.
    auto ts = [](int y, int mo, int d, int h, int mi, int s) {
        return ((int64_t(y) * 12 + mo) * 31 + d) * 86400 + h * 3600 + mi * 60 + s;
    };
    struct Want { int64_t score; std::string name; int32_t badges; int64_t timestamp; int32_t mode, quit, best1, best2, best29, best30; };
    // The records are in file order, newest first. The third has every checked best filled and a
    // 12-digit score; the fourth has an empty name.
    const Want want[] = {
        {4711, "Dangle", 0, ts(2024, 3, 31, 23, 59, 58), 2, 0, 0, 0, 0, 0},
        {12, "Z\xA3oe Ryd", 5, ts(2024, 3, 31, 7, 5, 9), 1, 1, 0, 0, 0, 0},
        {987654321012, "A name of exactly 24 chr", 0x8001, ts(2023, 12, 1, 0, 0, 0), 0, 0, 3, 140, 7, 1},
        {0, "", 0, ts(2009, 12, 9, 12, 0, 0), 0, 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(ScoreBook.ScoreList.size(), std::size(want));
    size_t i = 0;
    for (const ScoreRef& s : ScoreBook.ScoreList) {
        const Want& w = want[i++];
        EXPECT_EQ(s->Score, w.score) << i;
        EXPECT_EQ(s->Name, w.name) << i;
        EXPECT_EQ(s->Badges, w.badges) << i;
        EXPECT_EQ(s->Timestamp, w.timestamp) << i;
        EXPECT_EQ(s->GameMode, w.mode) << i;
        EXPECT_EQ(s->Quit, w.quit) << i;
        EXPECT_EQ(s->Level, 0);
        EXPECT_EQ(s->GameFlags, 0);
        EXPECT_EQ(s->Best[1], w.best1) << i;
        EXPECT_EQ(s->Best[2], w.best2) << i;
        EXPECT_EQ(s->Best[29], w.best29) << i;
        EXPECT_EQ(s->Best[30], w.best30) << i;
    }
    // Saving must give back exactly the fixture's bytes.
    ASSERT_TRUE(SaveScores());
    EXPECT_EQ(f.ReadFile(), fixture) << "saving the fixture back gives its bytes";
}

TEST(ScoreFile, AMegabyteNameIsCutTo24Characters) {
    ScoreFolder f;
    const std::string huge(1 << 20, 'n');
    // Three names longer than 24 characters: a megabyte of n, one with outer blanks that go before
    // the cut, and one whose 24th character is a blank.
    f.WriteFile({Scramble("|", CredentialKey), Line("7|" + huge + "|0|100|0|0|0|0", Bests("0", "0")),
                 Line("8|  twenty-four characters and more  |0|99|0|0|0|0", Bests("0", "0")),
                 Line("9|Twenty-three characters and a tail|0|98|0|0|0|0", Bests("0", "0"))});
    LoadScores();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 3u);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Name, std::string(24, 'n'));
    EXPECT_EQ((*std::next(ScoreBook.ScoreList.begin()))->Name, "twenty-four characters a");
    // "Twenty-three characters" is 23 characters long. The 24th character, a blank, is dropped
    // after the cut.
    EXPECT_EQ(ScoreBook.ScoreList.back()->Name, "Twenty-three characters") << "the blank left at the cut goes";
    EXPECT_EQ(Identity.PlayerName, std::string(24, 'n'));
}

TEST(ScoreFile, TheOneNegativeNumberWithoutAMagnitudeLoadsAsTheLargest) {
    ScoreFolder f;
    // The fields are score 7, name Ann, badges, timestamp 100, level, mode, flags and quit. The
    // minimum int32 therefore sits in badges, mode and the first best.
    f.WriteFile({Scramble("|", CredentialKey),
                 Line("7|Ann|-2147483648|100|0|-2147483648|0|0", Bests("-2147483648", "0"))});
    LoadScores();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    EXPECT_EQ(ScoreBook.ScoreList.front()->GameMode, INT32_MAX) << "a negative mode would make it an online row, never saved";
    EXPECT_EQ(ScoreBook.ScoreList.front()->Badges, INT32_MAX);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Best[1], INT32_MAX);
}

// ------------------------------------------------------------ saving when made, merging

namespace {

// What one running copy of the program knows about the score file.
struct RunState {
    // A snapshot of the globals that one running copy holds, so one process can play two copies by
    // swapping them in and out.
    ScoreRefList list;
    std::set<std::string> known;
    std::string account, user, password, player;
    bool loaded = false;
};
RunState TakeRun() {
    return RunState{ScoreBook.ScoreList, ScoreFile.ScoreFileKnown, ScoreFile.ScoreFileAccount, ScoreBook.OnlineUser, ScoreBook.OnlinePassword, Identity.PlayerName, ScoreFile.ScoresLoaded};
}
void PutRun(const RunState& r) {
    ScoreBook.ScoreList = r.list;
    ScoreFile.ScoreFileKnown = r.known;
    ScoreFile.ScoreFileAccount = r.account;
    ScoreBook.OnlineUser = r.user;
    ScoreBook.OnlinePassword = r.password;
    Identity.PlayerName = r.player;
    ScoreFile.ScoresLoaded = r.loaded;
}
// A copy of the program starting now: fresh state, the file loaded.
RunState StartRun() {
    ScoreBook = {};
    ScoreFile = {};
    // A placeholder name, replaced when the file has a record.
    Identity.PlayerName = "Player";
    LoadScores();
    return TakeRun();
}
// Reads the file as it is on disk rather than the run's list, and sorts the names so the
// comparison ignores order.
std::vector<std::string> NamesOnDisk() {
    std::string bytes;
    plat::ReadFile(ScoreFileName, bytes);
    std::vector<std::string> names;
    for (const ScoreRef& s : ParseScoreFile(bytes).records) names.push_back(s->Name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ScoreFile, TwoCopiesSavingInTurnKeepEachOthersRecords) {
    ScoreFolder f;
    f.WriteFile({Scramble("|", CredentialKey), Line("4|Old|0|100|0|0|0|0", Bests("0", "0"))});
    // Both copies load the same file, which holds one record, Old.
    RunState a = StartRun();
    RunState b = StartRun();
    PutRun(a);
    Identity.PlayerName = "Ann";
    ASSERT_TRUE(RecordScore(5, 0, 0));
    a = TakeRun();
    PutRun(b);
    Identity.PlayerName = "Bob";
    // RecordScore saves at once and merges what is on disk, so Bob's copy now also holds Ann's
    // record.
    ASSERT_TRUE(RecordScore(7, 0, 0));
    EXPECT_EQ(ScoreBook.ScoreList.size(), 3u) << "Bob's copy took in Ann's record when it saved";
    b = TakeRun();
    PutRun(a);
    // Ann's copy takes in Bob's record when it saves, and Bob's later save keeps all three.
    ASSERT_TRUE(SaveScores());  // Ann's copy quits
    EXPECT_EQ(ScoreBook.ScoreList.size(), 3u);
    PutRun(b);
    ASSERT_TRUE(SaveScores());  // then Bob's
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Ann", "Bob", "Old"}));
    StartRun();
    EXPECT_EQ(ScoreBook.ScoreList.size(), 3u);
}

TEST(ScoreFile, RecordsThisRunRemovedStayRemovedAndAnUnchangedAccountFollowsTheFile) {
    ScoreFolder f;
    f.WriteFile({Scramble("old|pw", CredentialKey), Line("4|Gone|0|100|0|0|0|0", Bests("0", "0")),
                 Line("5|Stays|0|101|0|0|0|0", Bests("0", "0"))});
    RunState a = StartRun();
    StartRun();  // another copy changes the account and adds a record
    ScoreBook.OnlineUser = "new";
    Identity.PlayerName = "Other";
    // The record is saved when made, and the changed account goes to the file with it.
    ASSERT_TRUE(RecordScore(9, 0, 0));
    PutRun(a);
    // Gone was in the file when copy a loaded it, so removing it here must stick. Other, which a
    // never saw, is merged in.
    ScoreBook.ScoreList.remove_if([](const ScoreRef& s) { return s->Name == "Gone"; });  // the table dropped it
    ASSERT_TRUE(SaveScores());
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Other", "Stays"}));
    EXPECT_EQ(ScoreBook.OnlineUser, "new") << "this run did not touch the account, so the file's stands";
    ScoreBook.OnlineUser = "mine";
    ASSERT_TRUE(SaveScores());
    StartRun();
    EXPECT_EQ(ScoreBook.OnlineUser, "mine") << "an account changed in this run is saved";
}

TEST(ScoreFile, CopiesSavingAtTheSameTimeLoseNothing) {
    ScoreFolder f;
    // Three processes record 12 games each at the same time. The scores c*1000+g differ across
    // copies, and all 36 records must end up on disk.
    constexpr int Copies = 3, Games = 12;
    std::vector<pid_t> children;
    for (int c = 0; c < Copies; ++c) {
        const pid_t pid = fork();
        if (pid == 0) {
            StartRun();
            for (int g = 0; g < Games; ++g) {
                Identity.PlayerName = "copy" + Str(c);
                // _exit leaves the child without running the test framework's exit handlers. A
                // failed record gives exit status 1.
                if (!RecordScore(c * 1000 + g, 0, 0)) _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    StartRun();
    EXPECT_EQ(ScoreBook.ScoreList.size(), size_t(Copies * Games));
}

TEST(ScoreFile, AGameRecordedThenKilledKeepsItsRecord) {
    ScoreFolder f;
    const pid_t pid = fork();
    if (pid == 0) {
        StartRun();
        Identity.PlayerName = "Killed";
        RecordScore(321, 0, 0);
        // SIGKILL runs no code at exit, so the record survives only because RecordScore saved it.
        // _exit is reached only if kill returns.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    StartRun();
    ASSERT_EQ(ScoreBook.ScoreList.size(), 1u);
    EXPECT_EQ(ScoreBook.ScoreList.front()->Name, "Killed");
    EXPECT_EQ(ScoreBook.ScoreList.front()->Score, 321);
}
