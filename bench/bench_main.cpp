// bench_main.cpp — runs the registered figures and prints them.
#include <cstdio>
#include <cstring>

#include "bench/bench.h"

#include <filesystem>
#include <random>

#include "core/display.h"
#include "core/log.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

// Returns at once when a display is already open, so figures may call it freely; otherwise the
// 800x600 window's sizes and the 1280x960 virtual screen are recorded in Screen.
bool OpenBenchWindow() {
    if (plat::DisplayOpen()) return true;
    if (!plat::Init() || !plat::OpenDisplay(800, 600, 0, 60, 0)) return false;
    Screen.ScreenWidth = 800;
    Screen.ScreenHeight = 600;
    Screen.VirtualWidth = 1280;
    Screen.VirtualHeight = 960;
    plat::SetVirtualResolution(Screen.VirtualWidth, Screen.VirtualHeight);
    return true;
}

std::string MakeBenchProgramFolder(const std::string& tag) {
    std::random_device rd;
    // A random number from std::random_device keeps folders of the same tag apart between runs.
    const fs::path root = fs::temp_directory_path() / ("mrd-bench-" + tag + "-" + std::to_string(rd()));
    for (const char* sub : {"Common", "275"}) {
        const fs::path from = fs::path(MRD_SOURCE_DIR) / "Files" / sub;
        fs::create_directories(root / "Files" / sub);
        // Folders (the music) are linked whole; files the program writes are left out.
        for (const auto& e : fs::directory_iterator(from))
            if ((e.is_regular_file() || e.is_directory()) && e.path().filename() != "nuscores.dat" &&
                e.path().filename() != "crash.dat")
                fs::create_symlink(e.path(), root / "Files" / sub / e.path().filename());
    }
    return root.string() + "/";
}

BenchProgramFolder::BenchProgramFolder(const std::string& tag)
    : root(MakeBenchProgramFolder(tag)), previousDir(fs::current_path().string()) {
    plat::SetExeDir(root);
}

BenchProgramFolder::~BenchProgramFolder() {
    CloseDebugLog();
    plat::SetExeDir("");
    // The error_code overloads keep a failed restore or removal from throwing out of the
    // destructor; remove_all deletes the links, not the repository files they point to.
    std::error_code ec;
    fs::current_path(previousDir, ec);
    fs::remove_all(root, ec);
}

BenchMachine::BenchMachine() {
    plat::SetClock(&clock);
    plat::SetInputSource(&input);
    plat::SetJoystickSource(&noJoysticks);
}

BenchMachine::~BenchMachine() {
    plat::SetInputSource(nullptr);
    plat::SetJoystickSource(nullptr);
    plat::SetClock(nullptr);
}

// A function-local static is built on first use, so registrars in other files can push into it
// during static initialisation.
std::vector<Figure>& Figures() {
    static std::vector<Figure> all;
    return all;
}

static std::vector<std::string> Notes;
void Note(const std::string& line) { Notes.push_back(line); }

int main(int argc, char** argv) {
    int run = 0;
    for (const Figure& f : Figures()) {
        // With no arguments every figure runs; otherwise only those named, each once however often
        // it is named.
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || f.name == argv[i];
        if (!wanted) continue;
        Notes.clear();
        const double v = f.run();
        std::printf("%s %.4g %s\n", f.name.c_str(), v, f.unit.c_str());
        for (const std::string& n : Notes) std::printf("  %s\n", n.c_str());
        std::fflush(stdout);
        ++run;
    }
    // Nothing ran when no name matched (or none is registered): the known names go to stderr and
    // the exit code is 1.
    if (run == 0) {
        std::fprintf(stderr, "no such figure; known:");
        for (const Figure& f : Figures()) std::fprintf(stderr, " %s", f.name.c_str());
        std::fprintf(stderr, "\n");
        return 1;
    }
    return 0;
}
