// harness.h — shared test fixtures: a private Files/ tree, the virtual
// clock, scripted input, and catching the program's exit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "program/state.h"
#include "tests/support/doubles.h"

// Thrown by the exit hook the test main installs instead of ending the process.
struct ProgramExit {
    int code;
};

// Runs what should end the program and returns its exit status (-1 when it
// returned instead).
template <class F>
int ExitCodeOf(F run) {
    try {
        run();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

// A temporary program folder with Files/Common and Files/275 holding links
// to the repository's assets (withAssets) or empty folders. The program's
// folder (ExeDir) points at it while the object lives.
struct TempProgramDir {
    explicit TempProgramDir(bool withAssets = true);
    ~TempProgramDir();
    std::string root;   // ends in '/'
    std::string files;  // root + "Files/"
    std::string Read(const std::string& relativeToFiles) const;
    void Write(const std::string& relativeToFiles, const std::string& bytes) const;
    bool Exists(const std::string& relativeToFiles) const;
};

// Closes the debug log and returns its lines (without their CR LF).
std::vector<std::string> LogLines(const TempProgramDir& dir);

// The repository's Files/ folder.
std::string SourceFiles();

// Installs a virtual clock, scripted input and fake joysticks for one test
// and restores the machine's on destruction.
struct VirtualMachine {
    VirtualMachine();
    ~VirtualMachine();
    plat::VirtualClock clock;
    plat::ScriptedInput input;
    plat::FakeJoysticks joysticks;
    std::string startDir;
};

// A test with the program's state at its defaults and an 800x600 window on
// the software renderer with the 1280x960 virtual screen, cleared.
struct WindowTest : ::testing::Test {
    TempProgramDir dir;
    VirtualMachine vm;
    std::vector<uint32_t> px;  // the last Read()
    int w = 0, h = 0;
    void SetUp() override;
    void TearDown() override;
    // Reads the window's pixels into px.
    void Read();
    // RGB of a real pixel of the last Read().
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; }
};

// While it lives, no file may grow past `bytes` (writes beyond fail, even
// for root, unlike permissions): a way to make a save fail.
struct FileSizeLimit {
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    unsigned long was[2];
};

