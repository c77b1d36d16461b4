// Files and folders: safe replacement (unique temporary names, links never
// followed, permissions kept), leftovers of a crash removed, folders
// followed by name through links, the folder lock between processes.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>

#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// Names in a folder (without "." and "..").
std::vector<std::string> Names(const std::string& folder) {
    // directory_iterator never yields "." or "..". Sorting lets tests compare whole folder
    // listings with one expected vector.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits. 0 means stat failed.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file outside the program's folders that a planted link points at.
struct Victim {
    TempProgramDir dir{false};
    std::string path = dir.root + "victim.txt";
    // The file is written one folder above the place Write names files, and Now reads it back;
    // every test checks it still says "precious".
    Victim() { dir.Write("../victim.txt", "precious"); }
    std::string Now() const { return dir.Read("../victim.txt"); }
};

}  // namespace

// The tags make the writer's temporary names predictable, so each planted link sits exactly where
// the writer will try to create its file. A successful write with the victim unchanged shows the
// writer moved to another name instead of opening the link.
TEST(SafeFiles, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
    Victim v;
    const std::string folder = v.dir.files + "275/";
    const std::vector<std::string> tags = {"AAAAAA", "BBBBBB"};
    struct Case { const char* target; std::string planted; };
    const Case cases[] = {
        {"nuscores.dat", ".nuscores.dat.AAAAAA.tmp"},  // the name the writer tries first
        {"nuscores.dat", "nuscores.dat.tmp"},           // the fixed name earlier builds used
        {"Setup.ini", ".Setup.ini.AAAAAA.tmp"},
        {"shot.png", ".shot.png.AAAAAA.tmp"},
    };
    for (const Case& c : cases) {
        fs::create_symlink(v.path, folder + c.planted);
        // Reset right after each write, so later writes in this and other tests use unpredictable
        // names again.
        plat::SetTempTags(&tags);
        const std::vector<uint32_t> px(4, 0xFF102030u);
        const bool ok = std::string(c.target) == "shot.png" ? plat::SavePng(folder + c.target, px, 2, 2, 9)
                                                            : plat::WriteFileAtomic(folder + c.target, "new");
        plat::SetTempTags(nullptr);
        EXPECT_TRUE(ok) << c.planted;
        EXPECT_EQ(v.Now(), "precious") << c.planted;
        EXPECT_TRUE(fs::is_symlink(folder + c.planted)) << "the planted link is left alone: " << c.planted;
        // symlink_status does not follow links, so this proves the target is now a real file and
        // not a link left in its place.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + c.target))) << c.target;
        // Removed so the next case, which may plant at another name for the same target, starts
        // with no stray link.
        fs::remove(folder + c.planted);
    }
}

// Covers both ways files get written, atomic replacement for Setup.ini and an opened log for
// Debug.txt. In each case a link at the final name must be replaced by a regular file, not written
// through.
TEST(SafeFiles, ALinkAtTheNameItselfIsReplacedNotWrittenThrough) {
    Victim v;
    const std::string folder = v.dir.files;
    for (const char* name : {"Setup.ini", "Debug.txt"}) {
        fs::create_symlink(v.path, folder + name);
        if (std::string(name) == "Debug.txt") {
            const int f = plat::OpenWriteFile(folder + name);
            ASSERT_NE(f, 0);
            plat::WriteToFile(f, "log line\r\n");
            plat::CloseFile(f);
        } else {
            ASSERT_TRUE(plat::WriteFileAtomic(folder + name, "new"));
        }
        EXPECT_EQ(v.Now(), "precious") << name;
        EXPECT_FALSE(fs::is_symlink(folder + name)) << name;
    }
    // The log line lands in a regular Debug.txt in the folder itself, while the victim the link
    // pointed to keeps its text.
    EXPECT_EQ(v.dir.Read("Debug.txt"), "log line\r\n");
}

TEST(SafeFiles, ReplacementKeepsPermissionsAndLeavesNothingBehind) {
    TempProgramDir dir(false);
    const std::string path = dir.files + "Setup.ini";
    dir.Write("Setup.ini", "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(plat::WriteFileAtomic(path, "new"));
    EXPECT_EQ(dir.Read("Setup.ini"), "new");
    EXPECT_EQ(ModeOf(path), 0640u);
    // A new file gets the usual permissions (the temporary file's private ones are not kept).
    const mode_t mask = umask(022);
    umask(mask);
    ASSERT_TRUE(plat::WriteFileAtomic(dir.files + "fresh.txt", "x"));
    EXPECT_EQ(ModeOf(dir.files + "fresh.txt"), 0666u & ~mask);
    // The exact listing (the harness's 275 and Common plus the two files) fails if any temporary
    // file was left behind.
    EXPECT_EQ(Names(dir.files), (std::vector<std::string>{"275", "Common", "Setup.ini", "fresh.txt"}));
}

TEST(SafeFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempProgramDir dir(false);
    dir.Write("Setup.ini", "old");
    bool ok;
    {
        // The limit is lifted when this block ends, before the checks read files. 100 bytes
        // against an 8-byte limit makes the write fail.
        FileSizeLimit limit(8);  // makes the write fail
        ok = plat::WriteFileAtomic(dir.files + "Setup.ini", std::string(100, 'x'));
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(dir.Read("Setup.ini"), "old");
    EXPECT_EQ(Names(dir.files), (std::vector<std::string>{"275", "Common", "Setup.ini"}));
}

// Expects exactly two removals, the two names made of a leading dot, a file name, a six-character
// letter-and-digit tag and ".tmp". The other names are kept: "QQQ-QQ" contains a dash, "keep.tmp"
// has no leading dot, ".a.b.tmp" has a one-letter tag, and the link matches the shape but is left
// alone while its target stays untouched.
TEST(SafeFiles, LeftoversOfACrashAreRemovedAndNothingElse) {
    Victim v;
    const std::string folder = v.dir.files;
    for (const char* name : {".nuscores.dat.x1Y2z3.tmp", ".Setup.ini.QQQQQQ.tmp", "keep.tmp", ".a.b.tmp",
                             ".Setup.ini.QQQ-QQ.tmp", "nuscores.dat"})
        v.dir.Write(name, "x");
    fs::create_symlink(v.path, folder + ".Debug.txt.LLLLLL.tmp");
    EXPECT_EQ(plat::RemoveTempLeftovers(folder), 2);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{".Debug.txt.LLLLLL.tmp", ".Setup.ini.QQQ-QQ.tmp", ".a.b.tmp",
                                                        "275", "Common", "keep.tmp", "nuscores.dat"}));
    EXPECT_EQ(v.Now(), "precious");
}

// "../" is resolved by name from the path used to enter the folder. So after entering 275 through
// the link, it leads back to the program folder, not to "elsewhere", as the Setup.ini checks show.
TEST(SafeFiles, FoldersAreFollowedByNameThroughALink) {
    TempProgramDir dir(false);
    // The game folder is a link to a folder somewhere else.
    fs::create_directories(dir.root + "elsewhere/275");
    fs::remove(dir.files + "275");
    fs::create_directory_symlink(dir.root + "elsewhere/275", dir.files + "275");
    dir.Write("Common/a.txt", "common");
    const std::string start = plat::CurrentDir();
    ASSERT_TRUE(plat::ChangeDir(dir.files + "275/"));
    // The reported folder is the path by name with a trailing '/', not where the link resolves to.
    EXPECT_EQ(plat::CurrentDir(), dir.files + "275/");
    ASSERT_TRUE(plat::ChangeDir("../"));
    ASSERT_TRUE(plat::ChangeDir("Common/"));
    std::string bytes;
    EXPECT_TRUE(plat::ReadFile("a.txt", bytes));
    EXPECT_EQ(bytes, "common");
    ASSERT_TRUE(plat::ChangeDir("../275/"));
    ASSERT_TRUE(plat::WriteFileAtomic("../Setup.ini", "s"));
    EXPECT_EQ(dir.Read("Setup.ini"), "s");
    EXPECT_FALSE(fs::exists(dir.root + "elsewhere/Setup.ini"));
    EXPECT_TRUE(plat::FileExists("../Common/a.txt"));
    // Restores the starting folder so later tests do not run inside this test's temporary tree.
    plat::ChangeDir(start);
}

// Locking twice in one process returns the same handle and needs two unlocks, shown by the other
// process still failing after the first unlock. The child opens the folder itself, so its flock
// conflicts with the lock this process holds.
TEST(SafeFiles, TheFolderLockKeepsOtherProcessesOut) {
    TempProgramDir dir(false);
    const int lock = plat::LockFolder(dir.files);
    ASSERT_NE(lock, 0);
    EXPECT_EQ(plat::LockFolder(dir.files), lock) << "this process may lock again";
    plat::UnlockFolder(lock);
    auto otherProcessGetsIt = [&] {
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(dir.files.c_str(), O_RDONLY | O_DIRECTORY);
            // _exit keeps the forked child from running the test framework's exit handlers. The
            // exit code carries whether the lock was taken without waiting.
            _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(otherProcessGetsIt()) << "still held once";
    plat::UnlockFolder(lock);
    EXPECT_TRUE(otherProcessGetsIt());
}
