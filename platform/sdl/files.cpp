// files.cpp — folders, whole-file reads, atomic replacement, buffered output,
// and the redirection of written files to the user's data folder when the
// program's own folder is read-only.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/platform.h"

namespace plat {

// Handles given out by OpenWriteFile, each mapped to its open stream; they start at 1 and only
// count up, so 0 can mean failure and a closed handle is never handed out again.
static std::map<int, FILE*> OpenFiles;
static int NextFile = 1;
// Both are empty when redirection is off, and otherwise end with '/' so a prefix test matches
// whole folder names: "/opt/g/" does not match "/opt/game/x".
static std::string ReadRoot, WriteRoot;  // files under ReadRoot are written under WriteRoot

// The absolute path, with "." and ".." taken out (symbolic links are not followed).
static std::string Absolute(const std::string& path) {
    std::string whole = !path.empty() && path[0] == '/' ? path : CurrentDir() + path;
    std::vector<std::string> parts;
    size_t at = 0;
    // The <= bound lets the segment after the last slash be handled too. For example "/a/./b/../c"
    // keeps "a", then "b", drops "b" on "..", then keeps "c", giving "/a/c"; a ".." at the top is
    // simply dropped, so "/../x" gives "/x".
    while (at <= whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    // A trailing slash survives so folder paths stay folder-shaped, which RedirectWrites relies on
    // for its roots.
    if (!whole.empty() && whole.back() == '/') out += "/";
    return out.empty() ? "/" : out;
}

void RedirectWrites(const std::string& readRoot, const std::string& writeRoot) {
    ReadRoot.clear();
    WriteRoot.clear();
    if (readRoot.empty() || writeRoot.empty()) return;
    // The current folder is reported with links resolved; so is the root.
    char real[PATH_MAX];
    // When realpath fails, for example because the folder does not exist, the root is made
    // absolute without resolving links.
    ReadRoot = realpath(readRoot.c_str(), real) ? std::string(real) : Absolute(readRoot);
    if (ReadRoot.back() != '/') ReadRoot += '/';
    WriteRoot = Absolute(writeRoot);
    if (WriteRoot.back() != '/') WriteRoot += '/';
}

// Example: with ReadRoot "/opt/g/", WriteRoot "/home/u/.local/share/g/" and the current folder
// "/opt/g/", "saves/a.dat" becomes "/home/u/.local/share/g/saves/a.dat". Paths outside ReadRoot
// come back exactly as given, not made absolute.
std::string WritePath(const std::string& path) {
    if (ReadRoot.empty()) return path;
    const std::string full = Absolute(path);
    if (full.compare(0, ReadRoot.size(), ReadRoot) != 0) return path;
    return WriteRoot + full.substr(ReadRoot.size());
}

// Where a file is read: its written copy when there is one.
static std::string ReadPath(const std::string& path) {
    if (ReadRoot.empty()) return path;
    const std::string written = WritePath(path);
    struct stat st;
    // Anything at the written path counts, so once a file has been written, reads never fall back
    // to the copy under ReadRoot.
    return stat(written.c_str(), &st) == 0 ? written : path;
}

bool FolderWritable(const std::string& path) {
    std::string probe = path;
    if (!probe.empty() && probe.back() != '/') probe += '/';
    // mkstemp needs the name to end in six X's, which it replaces to create a new file
    // exclusively; actually creating and removing a file tests the folder's permissions as they
    // really apply.
    probe += ".write-test-XXXXXX";
    // mkstemp rewrites the name in place, so it needs a mutable, nul-terminated copy.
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
    // Each prefix that ends just before a '/' is tried, then the whole path; starting at 1 skips
    // the empty prefix before the root slash. For "/a/b" this tries "/a", then "/a/b".
    for (size_t at = 1; at <= full.size(); ++at) {
        if (at < full.size() && full[at] != '/') continue;
        const std::string part = full.substr(0, at);
        // A failed mkdir is accepted when the folder exists afterwards, which covers it appearing
        // between the two checks. Paths here are not passed through WritePath.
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
    // Any lookup failure, a missing entry or a null home folder gives "".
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

bool ChangeDir(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string CurrentDir() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "./";
    std::string d = buf;
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

bool FileExists(const std::string& path) {
    struct stat st;
    // The written copy is checked when there is one, and only regular files count; FolderExists
    // does not redirect.
    return stat(ReadPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Under redirection only the written copy is removed; the file under ReadRoot stays.
bool DeleteFile(const std::string& path) { return unlink(WritePath(path).c_str()) == 0; }

bool ReadFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    FILE* f = std::fopen(ReadPath(path).c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    const std::string target = WritePath(path);
    // The temporary file sits next to the target so the rename stays on one file system and the
    // target is replaced in one step; on any failure the target is left as it was and the
    // temporary file is removed.
    const std::string tmp = target + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Each step runs even after an earlier one fails, so the stream is always closed; fflush must
    // come first so fsync sees the stdio buffer's bytes.
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

int OpenWriteFile(const std::string& path) {
    // "wb" empties an existing file; a failed open returns 0 and uses no handle.
    FILE* f = std::fopen(WritePath(path).c_str(), "wb");
    if (!f) return 0;
    const int h = NextFile++;
    OpenFiles[h] = f;
    return h;
}

void WriteToFile(int file, const std::string& bytes) {
    auto it = OpenFiles.find(file);
    // Unknown or closed handles are ignored, and the result of the write is not checked.
    if (it != OpenFiles.end()) std::fwrite(bytes.data(), 1, bytes.size(), it->second);
}

void FlushFile(int file) {
    auto it = OpenFiles.find(file);
    if (it != OpenFiles.end()) std::fflush(it->second);
}

void CloseFile(int file) {
    auto it = OpenFiles.find(file);
    if (it == OpenFiles.end()) return;
    std::fclose(it->second);
    OpenFiles.erase(it);
}

}  // namespace plat
