// random.h — seedable pseudo-random generators.
//
// Our own small generator (splitmix64 seeding a xorshift128+ state), so a
// seed gives the same sequence on every platform and compiler. A Random is
// one stream; whoever needs draws that nothing else disturbs owns one (the
// game owns its own, see game/objects.h). SeedRnd, Rand and Rnd work on the
// program-wide stream that the menus and effects share.
#pragma once

#include <cstdint>

// One stream of pseudo-random numbers.
struct Random {
    uint64_t state[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};  // the generator's state

    // Re-seeds the stream; every later draw follows from the seed.
    void Seed(int64_t seed);
    // Integer from lo to hi inclusive (either order).
    int Int(int lo, int hi);
    // Real from lo up to (not including) hi.
    double Real(double lo, double hi);
};

extern uint64_t RandomState[2];  // the program-wide generator's state

// The state every run starts from.
void ResetRandomState();

// Re-seeds the program-wide generator; every later draw follows from the seed.
void SeedRnd(int64_t seed);
// Integer from lo to hi inclusive (either order), from the program-wide generator.
int Rand(int lo, int hi);
// Real from lo up to (not including) hi, from the program-wide generator.
double Rnd(double lo, double hi);
