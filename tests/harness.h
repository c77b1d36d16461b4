// harness.h — shared test fixtures: a private Files/ tree, the virtual
// clock, scripted input, and catching the program's exit.
#pragma once

#include <string>

#include "platform/platform.h"

// Thrown by the exit hook the test main installs instead of ending the process.
struct ProgramExit {
    int code;
};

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
