// kill_shim.cpp — preloaded into the real program by the kill loop test
// (LD_PRELOAD); never part of the game.
//
// Counts the file events that change nuscores.dat or Setup.ini (or their
// temporary files): an open for writing, each write, fsync, close, rename
// and unlink. With MRD_KILL_AT=n the process kills itself (SIGKILL) right
// after event n; with MRD_KILL_LOG=path each event is appended there.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// A substring match, so temporary names such as Setup.ini.tmp count as well. A null path is never
// watched.
bool Watched(const char* path) { return path && (strstr(path, "nuscores.dat") || strstr(path, "Setup.ini")); }

// One flag per descriptor number below 65536. It is set when a watched file is opened for writing
// and cleared at its close, so a reused number starts unwatched. Events numbers the events from 1.
bool WatchedFd[65536];
long Events = 0;

template <class F>
F Real(const char* name) {
    // RTLD_NEXT finds the next definition after this preloaded library, so each wrapper reaches
    // the real call it replaces.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Numbers the event and, when MRD_KILL_LOG is set, logs it. The log goes through the real open,
// write and close, so its own operations never pass through the counting wrappers.
void Event(const char* what, const char* path) {
    ++Events;
    if (const char* log = getenv("MRD_KILL_LOG")) {
        static auto realOpen = Real<int (*)(const char*, int, ...)>("open");
        static auto realWrite = Real<ssize_t (*)(int, const void*, size_t)>("write");
        static auto realClose = Real<int (*)(int)>("close");
        const int fd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[512];
            const int n = snprintf(line, sizeof line, "%ld %s %s\n", Events, what, path ? path : "-");
            // snprintf returns the untruncated length, so a longer line is cut to the buffer's 511
            // characters.
            if (n > 0) (void)realWrite(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
            realClose(fd);
        }
    }
    const char* at = getenv("MRD_KILL_AT");
    // With MRD_KILL_AT=3, the third event's operation has already completed when SIGKILL, which no
    // handler can catch, ends the process at once. An unset or non-positive value never kills.
    if (at && atol(at) > 0 && Events >= atol(at)) raise(SIGKILL);
}

// O_RDONLY is 0, so only opens that can write, create or truncate match.
bool Writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

int Opened(int fd, const char* path, int flags) {
    if (fd >= 0 && fd < 65536 && Watched(path) && Writes(flags)) {
        WatchedFd[fd] = true;
        Event("open", path);
    }
    return fd;
}

bool IsWatched(int fd) { return fd >= 0 && fd < 65536 && WatchedFd[fd]; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    // The mode argument is present only with O_CREAT, so it is read only then; as a variadic
    // argument it arrives as int.
    const mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    static auto real = Real<int (*)(const char*, int, ...)>("open");
    return Opened(real(path, flags, mode), path, flags);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    static auto real = Real<int (*)(const char*, int, ...)>("open64");
    return Opened(real(path, flags, mode), path, flags);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    return Opened(real(dir, path, flags, mode), path, flags);
}

ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    // The real write runs first, so the event and any kill come after its bytes were handed to the
    // system.
    const ssize_t r = real(fd, buf, n);
    if (IsWatched(fd)) Event("write", nullptr);
    return r;
}

int fsync(int fd) {
    static auto real = Real<int (*)(int)>("fsync");
    const int r = real(fd);
    if (IsWatched(fd)) Event("fsync", nullptr);
    return r;
}

int close(int fd) {
    static auto real = Real<int (*)(int)>("close");
    const bool watched = IsWatched(fd);
    // The flag is checked and cleared before the real close, and the event follows the close, so a
    // kill here leaves the file already closed.
    if (watched) WatchedFd[fd] = false;
    const int r = real(fd);
    if (watched) Event("close", nullptr);
    return r;
}

int rename(const char* from, const char* to) {
    static auto real = Real<int (*)(const char*, const char*)>("rename");
    const int r = real(from, to);
    // Counts a rename to or from a watched name, such as a temporary file moved over Setup.ini.
    // The log names the target.
    if (Watched(from) || Watched(to)) Event("rename", to);
    return r;
}

int unlink(const char* path) {
    static auto real = Real<int (*)(const char*)>("unlink");
    const int r = real(path);
    if (Watched(path)) Event("unlink", path);
    return r;
}

}  // extern "C"
