// testsprite2.cpp — running SDL's testsprite2 and finding its 60 fps count.
#include "bench/testsprite2.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/platform.h"

static const char* const TestSprite = "/usr/libexec/installed-tests/SDL2/testsprite2";

const char* TestSprite2Missing() { return "reference: testsprite2 not installed (apt-get install libsdl2-tests)"; }

// testsprite2's frame rate with n sprites. It runs until asked to quit and
// reports its rate every five seconds: run it 11 s and take the second report.
static double TestSpriteFps(int n) {
    const std::string out = "/tmp/mrd-testsprite2.txt";
    const std::string dir = std::string(TestSprite).substr(0, std::string(TestSprite).rfind('/'));
    const std::string cmd = "cd '" + dir + "' && timeout -s INT 11 '" + TestSprite +
                            "' --renderer opengl --geometry 800x600 --blend blend " + std::to_string(n) + " > " + out +
                            " 2>&1";
    std::system(cmd.c_str());
    std::string text;
    if (!plat::ReadFile(out, text)) return -1;
    std::vector<double> fps;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" frames per second");
        if (at == std::string::npos) continue;
        const size_t start = line.rfind(' ', at - 1);
        fps.push_back(std::atof(line.substr(start + 1, at - start - 1).c_str()));
    }
    std::remove(out.c_str());
    return fps.empty() ? -1 : fps.back();
}

int TestSprite2At60() {
    if (std::system((std::string("test -x ") + TestSprite).c_str()) != 0) return -1;
    return LargestFitting(500, [](int n) { return TestSpriteFps(n) >= 60.0; });
}
