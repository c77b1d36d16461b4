// files.cpp — folders, whole-file reads, safe replacement, folder locks,
// buffered output (and which of its files crash reports go to), and the
// redirection of written files to the user's data folder when the program's
// own folder is read-only.
//
// Folders are followed as the program names them: after changing into a
// folder that is a symbolic link, "../" leads back to where the link sits,
// not to the parent of its target. Every file the program writes is first
// made under a fresh name beside it (created exclusively, never through a
// link), flushed to disk, then renamed over the old one.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "platform/platform.h"

namespace plat {

static std::map<int, FILE*> OpenFiles;
static int NextFile = 1;
// The current folder as the program named it (absolute, ending in '/'); ""
// until the first ChangeDir. Only trusted while it is the same folder as ".".
static std::string NamedDir;

static std::string ReadRoot, ReadRootReal, WriteRoot;  // files under ReadRoot (named or resolved) are written under WriteRoot

static std::string Resolve(const std::string& path);

// The absolute path, with "." and ".." taken out as the program names its
// folders (symbolic links are not followed).
static std::string Absolute(const std::string& path) { return Resolve(path); }

void RedirectWrites(const std::string& readRoot, const std::string& writeRoot) {
    ReadRoot.clear();
    ReadRootReal.clear();
    WriteRoot.clear();
    if (readRoot.empty() || writeRoot.empty()) return;
    // Paths come as the program names its folders; a path that reached the
    // folder through its resolved name is matched too.
    ReadRoot = Absolute(readRoot);
    if (ReadRoot.back() != '/') ReadRoot += '/';
    char real[PATH_MAX];
    ReadRootReal = realpath(readRoot.c_str(), real) ? std::string(real) : ReadRoot;
    if (ReadRootReal.back() != '/') ReadRootReal += '/';
    WriteRoot = Absolute(writeRoot);
    if (WriteRoot.back() != '/') WriteRoot += '/';
}

std::string WritePath(const std::string& path) {
    if (ReadRoot.empty()) return path;
    const std::string full = Absolute(path);
    for (const std::string* root : {&ReadRoot, &ReadRootReal})
        if (full.compare(0, root->size(), *root) == 0) return WriteRoot + full.substr(root->size());
    return path;
}

// Where a file is read: its written copy when there is one.
static std::string ReadPath(const std::string& path) {
    if (ReadRoot.empty()) return path;
    const std::string written = WritePath(path);
    struct stat st;
    return stat(written.c_str(), &st) == 0 ? written : path;
}

bool FolderWritable(const std::string& path) {
    std::string probe = path;
    if (!probe.empty() && probe.back() != '/') probe += '/';
    probe += ".write-test-XXXXXX";
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    unlink(name.data());
    return true;
}

bool MakeFolders(const std::string& path) {
    const std::string full = Absolute(path);
    for (size_t at = 1; at <= full.size(); ++at) {
        if (at < full.size() && full[at] != '/') continue;
        const std::string part = full.substr(0, at);
        if (!part.empty() && !FolderExists(part) && mkdir(part.c_str(), 0755) != 0 && !FolderExists(part))
            return false;
    }
    return FolderExists(full);
}

std::string EnvVar(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string AccountHome() {
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_dir) return "";
    return found->pw_dir;
}

std::string UserDataFolder(const std::string& xdgDataHome, const std::string& home, const std::string& accountHome,
                           const std::string& program) {
    auto slash = [](std::string d) { return d.back() == '/' ? d : d + "/"; };
    // Relative paths are not allowed in XDG_DATA_HOME; such a value is ignored.
    if (!xdgDataHome.empty() && xdgDataHome[0] == '/') return slash(xdgDataHome) + program + "/";
    for (const std::string& h : {home, accountHome})
        if (!h.empty() && h[0] == '/') return slash(h) + ".local/share/" + program + "/";
    return "";
}

// Tests fix the tags of the next temporary names (nullptr: random).
static const std::vector<std::string>* TempTags = nullptr;
static size_t NextTempTag = 0;

struct FolderLock {
    std::string folder;  // absolute physical path
    int fd = -1;
    int depth = 0;       // nested LockFolder calls of this process
};
static std::map<int, FolderLock> FolderLocks;
static int NextLock = 1;

static bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Collapses "." and ".." by name ("/a/b/../c" -> "/a/c"); keeps a trailing '/'.
static std::string Normalise(const std::string& absolute) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= absolute.size()) {
        size_t end = absolute.find('/', at);
        if (end == std::string::npos) end = absolute.size();
        const std::string part = absolute.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    if (out.empty()) out = "/";
    if (out.back() != '/' && !absolute.empty() && absolute.back() == '/') out += '/';
    return out;
}

std::string CurrentDir() {
    if (!NamedDir.empty() && SameFile(NamedDir, ".")) return NamedDir;
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "./";
    std::string d = buf;
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

// A path the program gave, as an absolute path through the folders it named.
static std::string Resolve(const std::string& path) {
    if (!path.empty() && path[0] == '/') return Normalise(path);
    return Normalise(CurrentDir() + path);
}

bool ChangeDir(const std::string& path) {
    std::string target = Resolve(path);
    if (target.back() != '/') target += '/';
    if (chdir(target.c_str()) != 0) return false;
    NamedDir = target;
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(ReadPath(Resolve(path)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return stat(Resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return unlink(WritePath(Resolve(path)).c_str()) == 0; }

bool ReadFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = open(ReadPath(Resolve(path)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) bytes.append(buf, size_t(n));
        else if (n == 0) break;
        else if (errno != EINTR) { ok = false; break; }
    }
    close(fd);
    return ok;
}

// ---------------------------------------------------------------- locks

static void Nap(int ms) {
    const timespec t{0, long(ms) * 1000000L};
    nanosleep(&t, nullptr);
}

int LockFolder(const std::string& folder) {
    char real[4096];
    if (!realpath(Resolve(folder.empty() ? "." : folder).c_str(), real)) return 0;
    for (auto& [id, lock] : FolderLocks)
        if (lock.folder == real) {
            ++lock.depth;
            return id;
        }
    const int fd = open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    // Another copy holds it only while it saves (milliseconds); wait up to 5 s.
    for (int tries = 0;; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if ((errno != EWOULDBLOCK && errno != EINTR) || tries >= 500) {
            close(fd);
            return 0;
        }
        Nap(10);
    }
    const int id = NextLock++;
    FolderLocks[id] = FolderLock{real, fd, 1};
    return id;
}

void UnlockFolder(int lock) {
    auto it = FolderLocks.find(lock);
    if (it == FolderLocks.end() || --it->second.depth > 0) return;
    flock(it->second.fd, LOCK_UN);
    close(it->second.fd);
    FolderLocks.erase(it);
}

// ---------------------------------------------------------------- safe replacement

static std::string FolderOf(const std::string& absolute) { return absolute.substr(0, absolute.rfind('/') + 1); }
static std::string NameOf(const std::string& absolute) { return absolute.substr(absolute.rfind('/') + 1); }

bool IsTempName(const std::string& name) {
    // "." + name + "." + six letters or digits + ".tmp"
    const size_t n = name.size();
    if (n < 13 || name[0] != '.' || name.compare(n - 4, 4, ".tmp") != 0 || name[n - 11] != '.') return false;
    for (size_t i = n - 10; i < n - 4; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Creates a new file beside target under a name nobody can have guessed:
// exclusively, so an existing file or link at that name is never opened.
static int CreateTemp(const std::string& target, std::string& tempPath) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char r[6];
        if (getrandom(r, sizeof r, 0) != ssize_t(sizeof r)) {
            const uint64_t t = uint64_t(std::time(nullptr)) * 2654435761u + uint64_t(getpid()) * 40503u + uint64_t(attempt);
            for (size_t i = 0; i < sizeof r; ++i) r[i] = (unsigned char)(t >> (8 * i));
        }
        std::string tag;
        for (unsigned char c : r) tag += letters[c % 62];
        if (TempTags && NextTempTag < TempTags->size()) tag = (*TempTags)[NextTempTag++];
        tempPath = FolderOf(target) + "." + NameOf(target) + "." + tag + ".tmp";
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void SetTempTags(const std::vector<std::string>* tags) {
    TempTags = tags;
    NextTempTag = 0;
}

// The permissions a replacement gets: the old file's, or the usual ones for a new file.
static mode_t ModeFor(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

static bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else return false;
    }
    return true;
}

static void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    const std::string target = WritePath(Resolve(path));
    const int lock = LockFolder(FolderOf(target));
    std::string temp;
    const int fd = CreateTemp(target, temp);
    bool ok = fd >= 0;
    if (ok) {
        ok = fchmod(fd, ModeFor(target)) == 0;
        ok = ok && WriteAll(fd, bytes);
        ok = ok && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        ok = ok && rename(temp.c_str(), target.c_str()) == 0;
        if (ok) SyncFolder(FolderOf(target));
        else unlink(temp.c_str());
    }
    if (lock) UnlockFolder(lock);
    return ok;
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::string dir = WritePath(Resolve(folder.empty() ? "./" : (folder.back() == '/' ? folder : folder + "/")));
    if (dir.back() != '/') dir += '/';
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            struct stat st;
            if (lstat((dir + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

int RemoveTempLeftovers(const std::string& folder) {
    std::string dir = WritePath(Resolve(folder.empty() ? "./" : (folder.back() == '/' ? folder : folder + "/")));
    if (dir.back() != '/') dir += '/';
    // Under the folder's lock no copy of the program is between creating a
    // temporary file and renaming it, so every one found is a leftover.
    const int lock = LockFolder(dir);
    int removed = 0;
    if (DIR* d = opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
        for (const std::string& name : names) {
            struct stat st;
            const std::string full = dir + name;
            if (!IsTempName(name) || lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (unlink(full.c_str()) == 0) ++removed;
        }
    }
    if (lock) UnlockFolder(lock);
    return removed;
}

// ---------------------------------------------------------------- buffered output

// From crash.cpp: where crash reports are written (-1: nowhere).
void SetCrashReportFd(int fd);
int CrashReportFd();

int OpenWriteFile(const std::string& path, const std::string& keepOldAs) {
    // A fresh file renamed into place at once: whatever sat at the name (a
    // link planted there included) is replaced, never written through.
    const std::string target = WritePath(Resolve(path));
    const int lock = LockFolder(FolderOf(target));
    // The old file is kept by renaming it, which moves names and never
    // writes through a link at either one; only a regular file is kept.
    struct stat old;
    if (!keepOldAs.empty() && lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        rename(target.c_str(), WritePath(Resolve(keepOldAs)).c_str());
    std::string temp;
    const int fd = CreateTemp(target, temp);
    bool ok = fd >= 0 && fchmod(fd, ModeFor(target)) == 0 && rename(temp.c_str(), target.c_str()) == 0;
    if (lock) UnlockFolder(lock);
    if (!ok) {
        if (fd >= 0) close(fd);
        if (fd >= 0) unlink(temp.c_str());
        return 0;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return 0;
    }
    const int h = NextFile++;
    OpenFiles[h] = f;
    return h;
}

void WriteToFile(int file, const std::string& bytes) {
    auto it = OpenFiles.find(file);
    if (it != OpenFiles.end()) std::fwrite(bytes.data(), 1, bytes.size(), it->second);
}

void FlushFile(int file) {
    auto it = OpenFiles.find(file);
    if (it != OpenFiles.end()) std::fflush(it->second);
}

void ReportCrashesTo(int file) {
    auto it = OpenFiles.find(file);
    SetCrashReportFd(it != OpenFiles.end() ? fileno(it->second) : -1);
}

void CloseFile(int file) {
    auto it = OpenFiles.find(file);
    if (it == OpenFiles.end()) return;
    if (CrashReportFd() == fileno(it->second)) SetCrashReportFd(-1);
    std::fclose(it->second);
    OpenFiles.erase(it);
}

}  // namespace plat
