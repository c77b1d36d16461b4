// crash.cpp — what a fatal signal leaves in the debug log.
//
// On SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT the handler appends a line
// naming the signal and a short backtrace of the crashing thread to the open
// log, then passes the signal on to whoever handled it before (a sanitizer's
// runtime then writes its own report) or ends the process as the signal
// would. Inside the handler only calls that are safe there are made: write,
// sigaction, raise, nanosleep, and glibc's backtrace once its unwinder has
// been loaded (done when the handlers are installed). Depends on POSIX
// signals and the dynamic loader's list of loaded objects.
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/platform.h"

namespace plat {

namespace {

struct FatalSignal {
    int number;
    const char* name;
    const char* meaning;
};
const FatalSignal Fatal[] = {
    {SIGSEGV, "SIGSEGV", "invalid memory access"},
    {SIGBUS, "SIGBUS", "bus error"},
    {SIGFPE, "SIGFPE", "arithmetic error"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGABRT, "SIGABRT", "aborted"},
};
const int FatalCount = int(sizeof Fatal / sizeof Fatal[0]);

bool Installed = false;
struct sigaction Before[FatalCount];     // what handled each signal before us
volatile sig_atomic_t ReportFd = -1;     // the open log's descriptor, -1 for none
std::atomic<int> Reporting{0};           // 1 once a thread has begun its report

// The loaded objects as address ranges, to name a return address as
// object+offset (what a symboliser wants). Taken outside the handler.
struct Module {
    uintptr_t base, low, high;  // load bias; first and past-last mapped byte
    char name[96];              // file name without its folders
};
const int MaxModules = 128;
Module Modules[MaxModules];
volatile sig_atomic_t ModuleCount = 0;
char ProgramName[96] = "program";

// The handler runs here when the thread's own stack has overflowed.
alignas(16) char AltStack[64 * 1024];

void CopyBaseName(const char* path, char* out, size_t size) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') base = p + 1;
    size_t n = 0;
    while (base[n] && n + 1 < size) {
        out[n] = base[n];
        ++n;
    }
    out[n] = '\0';
}

int AddModule(dl_phdr_info* info, size_t, void* count) {
    int& n = *static_cast<int*>(count);
    if (n >= MaxModules) return 1;
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const uintptr_t from = info->dlpi_addr + ph.p_vaddr;
        if (from < low) low = from;
        if (from + ph.p_memsz > high) high = from + ph.p_memsz;
    }
    if (high == 0) return 0;
    Module& m = Modules[n++];
    m.base = info->dlpi_addr;
    m.low = low;
    m.high = high;
    CopyBaseName(info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : ProgramName, m.name, sizeof m.name);
    return 0;
}

void SurveyModules() {
    ModuleCount = 0;  // the handler sees no half-written entry
    int n = 0;
    dl_iterate_phdr(AddModule, &n);
    ModuleCount = n;
}

// A line assembled without the allocator or stdio.
struct Line {
    char text[256];
    size_t size = 0;
    void Add(const char* s) {
        while (*s && size < sizeof text) text[size++] = *s++;
    }
    void Hex(uintptr_t v) {
        char digits[2 * sizeof v];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        Add("0x");
        while (n > 0 && size < sizeof text) text[size++] = digits[--n];
    }
    void Decimal(long v) {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        unsigned long u = negative ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            digits[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative) Add("-");
        while (n > 0 && size < sizeof text) text[size++] = digits[--n];
    }
    void WriteTo(int fd) {
        Add("\r\n");
        if (size == sizeof text) text[size - 2] = '\r', text[size - 1] = '\n';
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd, text + done, size - done);
            if (n > 0) done += size_t(n);
            else if (n < 0 && errno == EINTR) continue;
            else return;
        }
    }
};

// The instruction the signal interrupted, when this machine's context is known.
uintptr_t InterruptedAt(void* context) {
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void Report(int fd, const FatalSignal& s, const siginfo_t* info, void* context) {
    Line head;
    head.Add("FATAL : signal ");
    head.Add(s.name);
    head.Add(" (");
    head.Add(s.meaning);
    head.Add(")");
    if (info && info->si_code > 0 && s.number != SIGABRT) {
        head.Add(" at address ");
        head.Hex(uintptr_t(info->si_addr));
    } else if (info && info->si_code <= 0 && info->si_pid != getpid()) {
        head.Add(" sent by process ");
        head.Decimal(long(info->si_pid));
    }
    head.WriteTo(fd);

    void* frames[40];
    const int count = backtrace(frames, 40);
    // Start at the interrupted instruction: the frames above it are this
    // handler's and the kernel's return path.
    int first = count > 1 ? 1 : 0;
    const uintptr_t pc = InterruptedAt(context);
    for (int i = 0; i < count; ++i)
        if (pc != 0 && uintptr_t(frames[i]) == pc) {
            first = i;
            break;
        }
    const int modules = ModuleCount;
    for (int i = first, k = 0; i < count && k < 16; ++i, ++k) {
        const uintptr_t at = uintptr_t(frames[i]);
        Line frame;
        frame.Add("\t#");
        frame.Decimal(k);
        frame.Add(" ");
        frame.Hex(at);
        for (int m = 0; m < modules; ++m)
            if (at >= Modules[m].low && at < Modules[m].high) {
                frame.Add(" ");
                frame.Add(Modules[m].name);
                frame.Add("+");
                frame.Hex(at - Modules[m].base);
                break;
            }
        frame.WriteTo(fd);
    }
}

void OnFatalSignal(int number, siginfo_t* info, void* context) {
    int index = 0;
    while (index < FatalCount - 1 && Fatal[index].number != number) ++index;
    if (Reporting.exchange(1) == 0) {
        const int fd = ReportFd;
        if (fd >= 0) Report(fd, Fatal[index], info, context);
    } else {
        // Another thread is reporting and will end the process; give it two
        // seconds before this one ends it.
        for (int i = 0; i < 200; ++i) {
            const timespec tick{0, 10 * 1000 * 1000};
            nanosleep(&tick, nullptr);
        }
    }
    const struct sigaction& before = Before[index];
    if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
        before.sa_sigaction(number, info, context);
    } else if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(number);
    }
    // Unhandled (or the handler before us returned): the default action. The
    // signal is blocked while this runs, so it is taken on return.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(number, &plain, nullptr);
    raise(number);
}

void InstallHandlers() {
    Installed = true;
    // backtrace loads its unwinder (and allocates) on first use: do it now.
    void* warm[4];
    backtrace(warm, 4);
    char path[512];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        CopyBaseName(path, ProgramName, sizeof ProgramName);
    }
    // A stack of its own for the main thread's handler (a stack overflow
    // leaves none), unless a sanitizer's runtime has given it one.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t own{};
        own.ss_sp = AltStack;
        own.ss_size = sizeof AltStack;
        sigaltstack(&own, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const FatalSignal& s : Fatal) sigaddset(&action.sa_mask, s.number);
    for (int i = 0; i < FatalCount; ++i) sigaction(Fatal[i].number, &action, &Before[i]);
}

}  // namespace

void SetCrashReportFd(int fd) {
    if (fd >= 0 && !Installed) InstallHandlers();
    if (fd >= 0) SurveyModules();
    ReportFd = fd;
}

void NoteLoadedLibraries() {
    if (Installed) SurveyModules();
}

int CrashReportFd() { return ReportFd; }

}  // namespace plat
