// random.cpp — xoshiro-style generator with a splitmix64 seeder.
#include "core/random.h"

uint64_t RandomState[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};

void ResetRandomState() {
    RandomState[0] = 0x9E3779B97F4A7C15ull;
    RandomState[1] = 0xD1B54A32D192ED03ull;
}

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static uint64_t NextRandom() {
    // xorshift128+
    uint64_t s1 = RandomState[0];
    const uint64_t s0 = RandomState[1];
    RandomState[0] = s0;
    s1 ^= s1 << 23;
    RandomState[1] = s1 ^ s0 ^ (s1 >> 18) ^ (s0 >> 5);
    return RandomState[1] + s0;
}

void SeedRnd(int64_t seed) {
    uint64_t x = uint64_t(seed);
    RandomState[0] = SplitMix(x);
    RandomState[1] = SplitMix(x);
    if (!RandomState[0] && !RandomState[1]) RandomState[1] = 1;
}

double Rnd(double lo, double hi) {
    const double unit = double(NextRandom() >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
    return lo + (hi - lo) * unit;
}

int Rand(int lo, int hi) {
    if (lo > hi) { int t = lo; lo = hi; hi = t; }
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    return int(int64_t(lo) + int64_t(NextRandom() % span));
}
