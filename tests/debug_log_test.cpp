// The debug log as a player sends it to us: on disk line by line while the
// program runs, the signal and a backtrace added when it crashes, the last
// run's log kept at the next start, and planted links never written through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/log.h"
#include "platform/platform.h"
#include "program/startup.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Ends the process by the signal as a real fault would (or, for the
// signals no instruction raises reliably, by sending it).
[[gnu::noinline]] void CrashBy(int signal) {
    switch (signal) {
        case SIGSEGV: *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1; break;
        case SIGILL: __builtin_trap();
        case SIGABRT: std::abort();
        default: raise(signal); break;
    }
    std::_Exit(3);  // not reached
}

struct Ending {
    bool signalled = false;
    int signal = 0, code = 0;
    std::string errors;  // what the child wrote to standard error
};

// Starts the program in a child process that crashes by the signal while the
// display is being built (at the loading frame, the first frame presented),
// and waits for it.
Ending CrashingStart(const TempProgramDir& dir, int signal) {
    const std::string errors = dir.root + "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        FILE* e = std::freopen(errors.c_str(), "w", stderr);
        (void)e;
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        try {
            VirtualMachine vm;
            vm.input.onPoll = [signal](uint64_t, plat::InputState&) { CrashBy(signal); };
            StartUp();
        } catch (...) {
        }
        std::_Exit(4);  // the crash did not happen
    }
    Ending end;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.errors = dir.Read("../stderr.txt");
    return end;
}

bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// The frame addresses ("\t#k 0x...") of a crash report.
std::vector<uintptr_t> FrameAddresses(const std::vector<std::string>& lines, size_t from) {
    std::vector<uintptr_t> out;
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const size_t hex = l.find(" 0x");
        if (l.rfind("\t#", 0) != 0 || hex == std::string::npos) continue;
        out.push_back(uintptr_t(std::stoull(l.substr(hex + 3), nullptr, 16)));
    }
    return out;
}

std::string Joined(const std::vector<std::string>& lines, size_t from) {
    std::string out;
    for (size_t i = from; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

}  // namespace

TEST(DebugLog, EveryLineIsOnDiskWhileTheProgramRuns) {
    // Read from outside at each frame of the start-up: what is there is
    // always whole lines, and it grows into the final log.
    TempProgramDir dir;
    VirtualMachine vm;
    std::vector<std::string> seen;
    vm.input.onPoll = [&](uint64_t, plat::InputState&) { seen.push_back(dir.Read("Debug.txt")); };
    ASSERT_TRUE(StartUp());
    seen.push_back(dir.Read("Debug.txt"));
    ASSERT_GE(seen.size(), 2u);
    const std::string& first = seen.front();
    EXPECT_NE(first.find("Applying Graphical Settings\r\n"), std::string::npos)
        << "the loading frame is drawn after the display was set up; the log has all of that";
    EXPECT_EQ(first.find("Finished Loading"), std::string::npos) << "read in the middle of the start-up";
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].compare(0, seen[i - 1].size(), seen[i - 1]), 0);
    EXPECT_EQ(seen.back().substr(seen.back().size() - 18), "Finished Loading\r\n")
        << "the last line is there before the log is closed";
    CloseDebugLog();
    EXPECT_EQ(dir.Read("Debug.txt"), seen.back());
}

// A crash while the display is being built: the log holds the start-up so
// far, a line naming the signal and the backtrace of the crashing thread;
// the process ends by the signal (or by the sanitizer's report in sanitizer
// builds, for the signals its runtime handles); the graphics marker stays.
TEST(DebugLog, ACrashAddsTheSignalAndABacktrace) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramDir dir;
        const Ending end = CrashingStart(dir, c.signal);
        if (end.signalled) {
            EXPECT_EQ(end.signal, c.signal);
        } else {
            EXPECT_TRUE(SanitizedBuild()) << "exit code " << end.code << ": " << end.errors;
            EXPECT_NE(end.code, 4) << "the child did not crash";
            EXPECT_NE(end.errors.find("AddressSanitizer"), std::string::npos) << "the sanitizer's own report\n"
                                                                              << end.errors;
        }
        const std::vector<std::string> lines = SplitLines(dir.Read("Debug.txt"));
        size_t fatal = 0;
        while (fatal < lines.size() && lines[fatal].rfind("FATAL : signal ", 0) != 0) ++fatal;
        ASSERT_LT(fatal, lines.size()) << "no signal line";
        EXPECT_EQ(lines[fatal].substr(15, std::string(c.name).size() + 2), std::string(c.name) + " (");
        if (c.signal == SIGSEGV) {
            EXPECT_NE(lines[fatal].find("at address 0x10"), std::string::npos) << lines[fatal];
        }
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Applying Graphical Settings"), lines.begin() + long(fatal))
            << "the lines before the crash are kept";
        const std::vector<uintptr_t> frames = FrameAddresses(lines, fatal + 1);
        ASSERT_GE(frames.size(), 3u);
        EXPECT_LE(frames.size(), 16u) << "a short backtrace";
        const uintptr_t crasher = reinterpret_cast<uintptr_t>(&CrashBy);
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](uintptr_t a) { return a >= crasher && a < crasher + 1024; }))
            << "the crashing thread's stack runs through the function that crashed";
        const std::string trace = Joined(lines, fatal + 1);
        EXPECT_NE(trace.find(" mrdangleton-tests+0x"), std::string::npos) << "frames named as object+offset\n" << trace;
        EXPECT_TRUE(dir.Exists("275/crash.dat")) << "the graphics marker stays after a crash";
        if (getenv("MRD_SHOW_CRASH_LOG")) std::printf("%s\n%s", lines[fatal].c_str(), trace.c_str());
    }
}

TEST(DebugLog, TheNextStartKeepsTheCrashedRunsLog) {
    TempProgramDir dir;
    CrashingStart(dir, SIGSEGV);
    const std::string crashed = dir.Read("Debug.txt");
    ASSERT_NE(crashed.find("FATAL : signal SIGSEGV"), std::string::npos);
    {
        VirtualMachine vm;
        ASSERT_TRUE(StartUp());
    }
    EXPECT_EQ(dir.Read("Debug.prev.txt"), crashed);
    const std::vector<std::string> lines = LogLines(dir);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Vossberk's Plinthwork Engine");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tUsing DirectX 9 Driver"), lines.end())
        << "the marker the crash left turns OpenGL into the fallback renderer";
    EXPECT_FALSE(dir.Exists("275/crash.dat"));
    const std::string second = dir.Read("Debug.txt");
    {
        VirtualMachine vm;
        ASSERT_TRUE(StartUp());
    }
    CloseDebugLog();
    EXPECT_EQ(dir.Read("Debug.prev.txt"), second) << "an older kept log is replaced";
}

TEST(DebugLog, PlantedLinksAreNeverWrittenThrough) {
    struct Case {
        const char* what;
        bool logIsLink, prevIsLink;
        const char* keptAfter;  // Debug.prev.txt afterwards: its text, or "link"
    };
    const Case cases[] = {
        {"link at Debug.txt", true, false, ""},
        {"link at Debug.prev.txt", false, true, "last run\r\n"},
        {"links at both", true, true, "link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir dir(false);
        const std::string victim = dir.root + "victim.txt";
        dir.Write("../victim.txt", "precious");
        VirtualMachine vm;  // back to the first folder afterwards
        if (c.logIsLink) fs::create_symlink(victim, dir.files + "Debug.txt");
        else dir.Write("Debug.txt", "last run\r\n");
        if (c.prevIsLink) fs::create_symlink(victim, dir.files + "Debug.prev.txt");
        ASSERT_TRUE(plat::ChangeDir(dir.files));
        OpenDebugLog();
        LogLine("this run");
        CloseDebugLog();
        EXPECT_EQ(dir.Read("../victim.txt"), "precious");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.files + "Debug.txt")));
        EXPECT_EQ(dir.Read("Debug.txt"), "this run\r\n");
        const fs::file_status kept = fs::symlink_status(dir.files + "Debug.prev.txt");
        if (std::string(c.keptAfter) == "link") {
            EXPECT_TRUE(fs::is_symlink(kept)) << "left as it was";
        } else if (std::string(c.keptAfter).empty()) {
            EXPECT_FALSE(fs::exists(kept)) << "a link is not a log worth keeping";
        } else {
            EXPECT_TRUE(fs::is_regular_file(kept));
            EXPECT_EQ(dir.Read("Debug.prev.txt"), c.keptAfter);
        }
    }
}
