// random.h — the program's one seedable pseudo-random generator.
//
// Our own small generator (splitmix64 seeding a xorshift-style state), so a
// seed gives the same sequence on every platform and compiler.
#pragma once

#include <cstdint>

extern uint64_t RandomState[2];  // the generator's state

// The state every run starts from.
void ResetRandomState();

// Re-seeds the generator; every later draw follows from the seed.
void SeedRnd(int64_t seed);
// Integer from lo to hi inclusive (either order).
int Rand(int lo, int hi);
// Real from lo up to (not including) hi.
double Rnd(double lo, double hi);
