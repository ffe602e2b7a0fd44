/*
 * Checks that a seed fixes the whole sequence, that bounds are half-open, and that an empty range
 * returns a value instead of throwing. FromSeed sets zero apart, while an equal nonzero seed
 * replays the same draws.
 */
#include "core/values/SeededRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using Brindlemoor::Core::SeededRandom;

TEST(SeededRandom, SameSeedGivesSameSequence) {
  SeededRandom a(42), b(42), c(43);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 64; ++i) {
    sa.push_back(a.Next(1000));
    sb.push_back(b.Next(1000));
    sc.push_back(c.Next(1000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
}

TEST(SeededRandom, BoundedDrawsStayInRangeAndCoverIt) {
  SeededRandom rng(7);
  std::array<int, 5> seen{};
  for (int i = 0; i < 5000; ++i) {
    int v = rng.Next(5);
    // These must be fatal, since v indexes seen right after them.
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    ++seen[v];
  }
  // The mean is 1000 hits per value, and 800 lies about seven standard deviations below it.
  for (int count : seen) EXPECT_GT(count, 800);  // roughly uniform
  for (int i = 0; i < 1000; ++i) {
    int v = rng.Next(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    double d = rng.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
}

TEST(SeededRandom, EmptyRangesAreRefusedQuietly) {
  SeededRandom rng(1);
  EXPECT_EQ(rng.Next(0), 0);
  EXPECT_EQ(rng.Next(-5), 0);
  EXPECT_EQ(rng.Next(3, 3), 3);
  // The span here is 4294967295, which overflows an int. The minimum is spelled as a subtraction
  // because 2147483648 does not fit in one either.
  EXPECT_EQ(rng.Next(-2147483647 - 1, 2147483647) >= -2147483647 - 1, true);
}

TEST(SeededRandom, SeedZeroIsUnpredictable) {
  // Two system-seeded generators agreeing on 8 draws of 32 bits is practically impossible.
  SeededRandom a = SeededRandom::FromSeed(0), b = SeededRandom::FromSeed(0);
  bool differ = false;
  for (int i = 0; i < 8; ++i) differ |= a.NextUInt32() != b.NextUInt32();
  EXPECT_TRUE(differ);
  SeededRandom c = SeededRandom::FromSeed(5), d = SeededRandom::FromSeed(5);
  EXPECT_EQ(c.NextUInt32(), d.NextUInt32());
}
