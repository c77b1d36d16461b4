// files.cpp — folders, whole-file reads, atomic replacement, buffered output.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "platform/platform.h"

namespace plat {

static std::map<int, FILE*> OpenFiles;
static int NextFile = 1;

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
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool ReadFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

int OpenWriteFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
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

void CloseFile(int file) {
    auto it = OpenFiles.find(file);
    if (it == OpenFiles.end()) return;
    std::fclose(it->second);
    OpenFiles.erase(it);
}

}  // namespace plat
