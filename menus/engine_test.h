// engine_test.h — measuring how many sprites this machine draws at speed.
//
// Runs whenever the display is built (start-up and every "Apply"): the two
// logos slide in, then growing numbers of invisible sprites are drawn behind
// them until the frame rate drops, and DrawLimit is set from the largest
// count that held the target. A machine too slow for the lowest budgets is
// put into the slow-system mode (ESS) when presenting every second frame
// brings its rate back; a machine that proves fast enough again leaves it.
#pragma once

#include <functional>

// What tests and benchmarks may change about the self-test; the game keeps
// the defaults. Not part of the program's state: the test harness sets it
// afresh for every test.
struct EngineTestHooks {
    bool skip = false;    // true: EngineTest returns at once and changes nothing
    int ceiling = 20000;  // the largest sprite count the measuring loop tries
    // Stands in for drawing one frame's invisible sprites (count of them).
    std::function<void(int count)> drawSprites;
};
extern EngineTestHooks SelfTestHooks;

// The engine self-test's result.
struct EngineTestState {
    int EngineTestBest = 0;  // largest sprite count that held the target in the last self-test
};
extern EngineTestState SelfTest;

// Measures the sprite throughput at target frames per second (30 when ESS is
// on), drawing the sprites at the given scale, and sets DrawLimit 1-3 (and
// ESS) from the result, logging the findings.
void EngineTest(int target, double scale);
