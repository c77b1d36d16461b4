// bench_main.cpp — runs the registered figures and prints them.
#include <cstdio>
#include <cstring>

#include "bench/bench.h"

std::vector<Figure>& Figures() {
    static std::vector<Figure> all;
    return all;
}

static std::vector<std::string> Notes;
void Note(const std::string& line) { Notes.push_back(line); }

int main(int argc, char** argv) {
    int run = 0;
    for (const Figure& f : Figures()) {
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
    if (run == 0) {
        std::fprintf(stderr, "no such figure; known:");
        for (const Figure& f : Figures()) std::fprintf(stderr, " %s", f.name.c_str());
        std::fprintf(stderr, "\n");
        return 1;
    }
    return 0;
}
