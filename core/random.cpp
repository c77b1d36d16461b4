// random.cpp — xorshift128+ generator with a splitmix64 seeder.
#include "core/random.h"

Random ProgramRandom;

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Seeds the two state words from consecutive SplitMix steps of one counter, so nearby seeds such
// as 1 and 2 still give unrelated states.
void Random::Seed(int64_t seed) {
    uint64_t x = uint64_t(seed);
    state[0] = SplitMix(x);
    state[1] = SplitMix(x);
    // An all-zero state would make xorshift return zero forever, so setting state[1] to 1 keeps
    // the stream moving.
    if (!state[0] && !state[1]) state[1] = 1;
}

uint64_t Random::Next() {
    uint64_t s1 = state[0];
    const uint64_t s0 = state[1];
    state[0] = s0;
    s1 ^= s1 << 23;
    state[1] = s1 ^ s0 ^ (s1 >> 18) ^ (s0 >> 5);
    return state[1] + s0;
}

double Random::Real(double lo, double hi) {
    // The top 53 bits scaled by 2^-53 give a double in [0, 1); for example, a raw value of 0 gives
    // exactly lo.
    const double unit = double(Next() >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
    return lo + (hi - lo) * unit;
}

int Random::Int(int lo, int hi) {
    if (lo > hi) { int t = lo; lo = hi; hi = t; }
    // The span is computed in 64 bits, so Int(INT_MIN, INT_MAX) gives 2^32 without overflow;
    // Int(-5, 5) gives a span of 11 and a result of -5 + Next() % 11.
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    return int(int64_t(lo) + int64_t(Next() % span));
}

void SeedRnd(int64_t seed) { ProgramRandom.Seed(seed); }
int Rand(int lo, int hi) { return ProgramRandom.Int(lo, hi); }
double Rnd(double lo, double hi) { return ProgramRandom.Real(lo, hi); }
