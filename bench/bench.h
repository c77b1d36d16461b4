// bench.h — the benchmark program's figure registry.
//
// Each figure lives in its own file and registers itself with
// MRD_FIGURE(name, unit) { ...; return value; }. The program prints one
// line per figure, "name value unit"; given names, it runs only those.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/doubles.h"

struct Figure {
    std::string name, unit;
    std::function<double()> run;
};
std::vector<Figure>& Figures();

struct FigureRegistrar {
    FigureRegistrar(const char* name, const char* unit, double (*fn)()) { Figures().push_back({name, unit, fn}); }
};

#define MRD_FIGURE(name, unit)                                          \
    static double Figure_##name();                                      \
    static FigureRegistrar Registrar_##name(#name, unit, Figure_##name); \
    static double Figure_##name()

// Extra lines a figure wants printed beside it (e.g. a reference figure).
void Note(const std::string& line);

// Opens the default 800x600 window with the 1280x960 virtual screen (once).
bool OpenBenchWindow();
// The sprites_at_60fps figure: the most self-test sprites one 1/60 s frame
// holds (measured once a run; -1 without a window), and that frame's time.
int SpritesAt60fps(double* frameMs = nullptr);
// A fresh program folder whose Files/ links to the repository's assets.
std::string MakeBenchProgramFolder(const std::string& tag);

// While it lives, the program runs from a fresh program folder (its Files/
// linked to the repository's assets); afterwards the log is closed, the
// program's folder and the current folder are back and the folder is gone.
struct BenchProgramFolder {
    explicit BenchProgramFolder(const std::string& tag);
    ~BenchProgramFolder();
    std::string root;  // ends in '/'
    std::string previousDir;
};

// While it lives, the program meets a stand-in machine: the virtual clock,
// scripted input and no joysticks (the real ones are back afterwards).
struct BenchMachine {
    BenchMachine();
    ~BenchMachine();
    plat::VirtualClock clock;
    plat::ScriptedInput input;
    plat::FakeJoysticks noJoysticks;
};

// Largest n with fits(n), by doubling from start and then halving the gap
// down to 2 % (at least 25); fits must hold for small n.
template <class Fits>
int LargestFitting(int start, Fits fits) {
    int lo = 0, hi = start;
    while (fits(hi)) {
        lo = hi;
        hi *= 2;
        if (hi > 4000000) return lo;
    }
    while (hi - lo > std::max(25, lo / 50)) {
        const int mid = (lo + hi) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid;
    }
    return lo;
}
