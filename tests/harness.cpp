// harness.cpp — shared test fixtures and the test program's main.
#include "tests/harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "menus/engine_test.h"
#include "present/draw.h"
#include "program/state.h"

namespace fs = std::filesystem;

// Joins the compile-time MRD_SOURCE_DIR with "/Files/", so the result ends in a slash and callers
// can append a subfolder name directly.
std::string SourceFiles() { return std::string(MRD_SOURCE_DIR) + "/Files/"; }

TempProgramDir::TempProgramDir(bool withAssets) {
    // mkdtemp replaces the six X's of this writable buffer with a unique name and creates that
    // folder, so tests running side by side never share a tree.
    char tmpl[] = "/tmp/mrd-test-XXXXXX";
    root = std::string(mkdtemp(tmpl)) + "/";
    files = root + "Files/";
    fs::create_directories(files + "Common");
    fs::create_directories(files + "275");
    if (withAssets) {
        for (const char* sub : {"Common", "275"}) {
            const fs::path from = SourceFiles() + sub;
            // A subfolder absent from the repository is skipped, leaving its empty folder.
            if (!fs::exists(from)) continue;
            for (const auto& e : fs::recursive_directory_iterator(from)) {
                // Each entry is rebuilt at the same relative path under the temporary tree:
                // folders are created, files become symlinks, except the score file and crash
                // marker, so a test starts without them and its own copies land here rather than
                // through a link into the repository.
                const fs::path rel = fs::relative(e.path(), from);
                const fs::path to = fs::path(files) / sub / rel;
                if (e.is_directory()) fs::create_directories(to);
                else if (rel.filename() != "nuscores.dat" && rel.filename() != "crash.dat")
                    fs::create_symlink(e.path(), to);
            }
        }
    }
    // ExeDir is the root with its trailing slash.
    plat::SetExeDir(root);
}

TempProgramDir::~TempProgramDir() {
    // ExeDir is cleared before the tree goes; the error_code overload keeps remove_all from
    // throwing out of a destructor.
    plat::SetExeDir("");
    std::error_code ec;
    fs::remove_all(root, ec);
}

std::string TempProgramDir::Read(const std::string& rel) const {
    // Binary mode keeps CR LF bytes as they are; a file that cannot be opened reads as an empty
    // string.
    std::ifstream in(files + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempProgramDir::Write(const std::string& rel, const std::string& bytes) const {
    // Truncates and replaces the whole file; its parent folder must already exist.
    std::ofstream out(files + rel, std::ios::binary);
    out << bytes;
}

bool TempProgramDir::Exists(const std::string& rel) const { return fs::exists(files + rel); }

std::vector<std::string> LogLines(const TempProgramDir& dir) {
    // The log is closed first so everything written so far is on disk before it is read.
    CloseDebugLog();
    std::vector<std::string> lines;
    const std::string text = dir.Read("Debug.txt");
    // Splits on CR LF only: "a\r\n\r\nb" gives {"a", ""}, and text after the last CR LF is
    // dropped.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

VirtualMachine::VirtualMachine() {
    // Tests change the working folder, so it is saved here and restored on destruction.
    startDir = fs::current_path().string();
    // The platform then points at this object's members, so it must outlive every read of the
    // clock, input or joysticks.
    plat::SetClock(&clock);
    plat::SetInputSource(&input);
    plat::SetJoystickSource(&joysticks);
    plat::SetAudioOffline(true);
}

VirtualMachine::~VirtualMachine() {
    plat::SetClock(nullptr);
    plat::SetInputSource(nullptr);
    plat::SetJoystickSource(nullptr);
    std::error_code ec;
    fs::current_path(startDir, ec);
}

void WindowTest::SetUp() {
    // An ASSERT failing in SetUp ends the test; TearDown still runs Shutdown.
    ASSERT_TRUE(plat::Init());
    plat::FlushInput();
    ASSERT_TRUE(plat::OpenDisplay(800, 600, 0, 60, 2));
    // Drawing works in 1280x960 coordinates scaled into the 800x600 window.
    plat::SetVirtualResolution(1280, 960);
    plat::SetClearColour(0, 0, 0);
    // Draw state is reset and frame 1 begun so each test draws into a fresh frame.
    ResetDrawState();
    BeginFrame(1);
}

void WindowTest::TearDown() { plat::Shutdown(); }

void WindowTest::Read() { ASSERT_TRUE(plat::ReadPixels(px, w, h)); }

// Every test starts from the program's start-up state, with the program's
// own hooks in place (a test may replace them). The engine self-test is off:
// on the virtual clock every count would hold 60 fps up to 20000 sprites at
// every start-up; its own tests switch it on with a machine of their own.
struct FreshStateForEachTest : ::testing::EmptyTestEventListener {
    // Runs before the test's fixture is built, so fixtures and test bodies see the defaults.
    void OnTestStart(const ::testing::TestInfo&) override {
        ResetProgramState();
        InstallProgramHooks();
        // The hooks are replaced whole before skip is set, so a drawSprites or ceiling from an
        // earlier test cannot leak in.
        SelfTestHooks = EngineTestHooks{};
        SelfTestHooks.skip = true;
    }
};

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    struct rlimit now;
    // Both the soft and hard limits are saved; only the soft one is lowered.
    getrlimit(RLIMIT_FSIZE, &now);
    was[0] = now.rlim_cur;
    was[1] = now.rlim_max;
    now.rlim_cur = bytes;
    // SIGXFSZ is ignored before the limit is set, so a write past it fails with an error instead
    // of killing the test process.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &now);
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit back;
    back.rlim_cur = was[0];
    back.rlim_max = was[1];
    // Restores both saved limits, then the default action for SIGXFSZ.
    setrlimit(RLIMIT_FSIZE, &back);
    signal(SIGXFSZ, SIG_DFL);
}

int main(int argc, char** argv) {
    // An overwrite flag of 0 keeps any driver the environment already names; the dummy drivers let
    // SDL run without a screen or sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    struct ThrowingExit : plat::ExitHandler {
        // Throwing unwinds the program's stack back to ExitCodeOf, and the test process keeps
        // running.
        void Exit(int code) override { throw ProgramExit{code}; }
    };
    // Static, so the handler outlives every test run by RUN_ALL_TESTS.
    static ThrowingExit exitByThrowing;
    plat::SetExitHandler(&exitByThrowing);
    // Resets the state once before any test; the listener appended next resets it again before
    // each one.
    ResetProgramState();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateForEachTest);
    return RUN_ALL_TESTS();
}
