// random.cpp — xorshift128+ generator with a splitmix64 seeder.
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

static uint64_t Next(uint64_t s[2]) {
    uint64_t s1 = s[0];
    const uint64_t s0 = s[1];
    s[0] = s0;
    s1 ^= s1 << 23;
    s[1] = s1 ^ s0 ^ (s1 >> 18) ^ (s0 >> 5);
    return s[1] + s0;
}

static void SeedState(uint64_t s[2], int64_t seed) {
    uint64_t x = uint64_t(seed);
    s[0] = SplitMix(x);
    s[1] = SplitMix(x);
    if (!s[0] && !s[1]) s[1] = 1;
}

static double RealFrom(uint64_t s[2], double lo, double hi) {
    const double unit = double(Next(s) >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
    return lo + (hi - lo) * unit;
}

static int IntFrom(uint64_t s[2], int lo, int hi) {
    if (lo > hi) { int t = lo; lo = hi; hi = t; }
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    return int(int64_t(lo) + int64_t(Next(s) % span));
}

void Random::Seed(int64_t seed) { SeedState(state, seed); }
int Random::Int(int lo, int hi) { return IntFrom(state, lo, hi); }
double Random::Real(double lo, double hi) { return RealFrom(state, lo, hi); }

void SeedRnd(int64_t seed) { SeedState(RandomState, seed); }
double Rnd(double lo, double hi) { return RealFrom(RandomState, lo, hi); }
int Rand(int lo, int hi) { return IntFrom(RandomState, lo, hi); }
