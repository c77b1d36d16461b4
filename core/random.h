// random.h — the seedable pseudo-random generator, one algorithm for every stream.
//
// Our own small generator (splitmix64 seeding an xorshift128+ state), so a
// seed gives the same sequence on every platform and compiler. Whatever
// needs a sequence of its own (the music player) owns a Random; everything
// else draws from the program-wide stream through SeedRnd, Rand and Rnd.
#pragma once

#include <cstdint>

// One stream of numbers; a fresh one starts from the program's start state.
struct Random {
    uint64_t state[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};  // the generator's state

    // Re-seeds the stream; every later draw follows from the seed.
    void Seed(int64_t seed);
    // The next 64 raw bits.
    uint64_t Next();
    // Integer from lo to hi inclusive (either order).
    int Int(int lo, int hi);
    // Real from lo up to (not including) hi.
    double Real(double lo, double hi);
};

extern Random ProgramRandom;  // the program-wide stream

// The program-wide stream: re-seeds it.
void SeedRnd(int64_t seed);
// The program-wide stream: integer from lo to hi inclusive (either order).
int Rand(int lo, int hi);
// The program-wide stream: real from lo up to (not including) hi.
double Rnd(double lo, double hi);
