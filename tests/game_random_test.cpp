// The program's random generator: a seed always gives the same sequence
// (level layouts depend on it), Rand is inclusive at both ends, Rnd stays
// below its upper end.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "core/random.h"

TEST(Random, ASeedGivesAFixedSequence) {
    SeedRnd(1);
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) got.push_back(Rand(0, 1000000));
    EXPECT_EQ(got, (std::vector<int>{636348, 877151, 385249, 872486, 81295, 59049}));
    SeedRnd(6003);
    EXPECT_DOUBLE_EQ(Rnd(0, 1), 0.75877064663603222);
    EXPECT_DOUBLE_EQ(Rnd(-0.75, 0.75), -0.72911753597973594);
}

TEST(Random, RandCoversBothEndsAndRndStaysInRange) {
    SeedRnd(42);
    std::set<int> seen, reversed;
    double lo = 1, hi = -1;
    for (int i = 0; i < 2000; ++i) {
        seen.insert(Rand(0, 2));
        reversed.insert(Rand(3, -3));
        const double r = Rnd(-0.75, 0.75);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(reversed, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));
    EXPECT_GE(lo, -0.75);
    EXPECT_LT(hi, 0.75);
    EXPECT_LT(lo, -0.74);
    EXPECT_GT(hi, 0.74);
    EXPECT_EQ(Rand(7, 7), 7);
    // The widest range does not overflow (the sanitiser build would stop here).
    const int wide = Rand(INT32_MIN, INT32_MAX);
    EXPECT_GE(int64_t(wide), int64_t(INT32_MIN));
}
