// The seeded random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "platform/engine/Random.h"

namespace enginetest_random {

// Draws through the reference, so the caller's generator moves on by n numbers. Two calls compare
// equal only if both generators stand at the same point of the same sequence.
std::vector<std::uint32_t> draw(engine::Random& r, int n) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next());
    return out;
}

TEST(Random, TheSameSeedGivesTheSameNumbersAndAnotherSeedOthers) {
    engine::Random a(42), b(42), c(43);
    auto first = draw(a, 1000);
    EXPECT_EQ(first, draw(b, 1000));
    EXPECT_NE(first, draw(c, 1000));
    // By now a has given 1000 numbers, so only a real return to the start of the sequence can
    // match first again.
    a.reseed(42);
    EXPECT_EQ(first, draw(a, 1000));
    // PCG32 seeded with (1, 1), as the reference implementation gives it: every platform and
    // standard library plays the same game from the same seed.
    engine::Random one(1);
    EXPECT_EQ(draw(one, 4), (std::vector<std::uint32_t>{3380776849u, 361947764u, 3223725655u, 2781001427u}));
}

TEST(Random, ValueStaysInZeroToOneAndReachesBothEnds) {
    engine::Random r(7);
    float lowest = 1, highest = 0;
    // Ends as soon as both 0 and 1 have been drawn, with 2^27 (134,217,728) draws as the cap.
    for (long i = 0; i < (1L << 27) && (lowest > 0 || highest < 1); ++i) {
        float v = r.value();
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 1.0f);
}

TEST(Random, FloatRangesIncludeBothEndsAndIntRangesExcludeTheUpper) {
    engine::Random r(3);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        float f = r.range(-2.0f, 5.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 5.0f);
        int n = r.range(3, 7);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 7);
        seen.insert(n);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(r.range(5, 5), 5);
    // A reversed range, like the empty one above, gives back its first argument.
    EXPECT_EQ(r.range(5, 2), 5);
    for (int i = 0; i < 1000; ++i) {
        // The width of this range, 2^32 - 1, does not fit in an int.
        ASSERT_NE(r.range(INT_MIN, INT_MAX), INT_MAX);
        ASSERT_EQ(r.range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    }
}

} // namespace enginetest_random
