/*
 * Fixes the exact results of the two small value types: equality, hash, text form and, for Float2,
 * arithmetic. Both hashes combine the parts as X * 397 ^ Y in wrapping 32-bit arithmetic, Float2
 * on the bits of its floats. Equality and hash are tested together because hash containers need
 * equal values to hash alike.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "core/values/Float2.h"
#include "core/values/GridCoord.h"

namespace Brindlemoor::Core {
namespace {

TEST(GridCoordTests, EqualityAndHashTable) {
  struct Case {
    GridCoord C;
    std::int32_t Hash;
  };
  // The multiplier makes order matter: 1 * 397 ^ 2 is 399, but 2 * 397 ^ 1 is 795. With negatives,
  // -397 ^ -1 is 396.
  const Case cases[] = {
      {{1, 2}, 399},
      {{2, 1}, 795},
      {{0, 0}, 0},
      {{-1, -1}, 396},
      {{3, -1}, -1192},
      // 0x7FFFFFFF * 397 wraps to 0x7FFFFE73; XOR 5 gives 0x7FFFFE76.
      {{std::numeric_limits<std::int32_t>::max(), 5}, 0x7FFFFE76},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.C.GetHashCode(), c.Hash) << c.C.ToString();
    EXPECT_TRUE(c.C == GridCoord(c.C.X, c.C.Y));
    EXPECT_FALSE(c.C != GridCoord(c.C.X, c.C.Y));
  }
  EXPECT_TRUE(GridCoord(1, 2).Equals(GridCoord(1, 2)));
  EXPECT_FALSE(GridCoord(1, 2).Equals(GridCoord(2, 1)));
  EXPECT_TRUE(GridCoord(1, 2) != GridCoord(2, 1));
  EXPECT_EQ(GridCoord(), GridCoord(0, 0));
}

TEST(GridCoordTests, OtherTypesAreNeverEqual) {
  // The numbers match on purpose, so only the type can make these unequal.
  EXPECT_FALSE(GridCoord(1, 2).Equals(Float2(1, 2)));
  EXPECT_FALSE(GridCoord(0, 0).Equals(nullptr));
  EXPECT_FALSE(GridCoord(0, 0).Equals(0));
}

TEST(GridCoordTests, UsableAsHashSetKey) {
  std::unordered_set<GridCoord> set{{1, 2}, {2, 1}, {1, 2}, {-1, -1}};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.count(GridCoord(2, 1)));
  EXPECT_FALSE(set.count(GridCoord(2, 2)));
}

TEST(GridCoordTests, TextForm) {
  EXPECT_EQ(GridCoord(3, -1).ToString(), "(3,-1)");
  // The minimum has no positive counterpart in 32 bits, so negating it before printing would
  // overflow.
  EXPECT_EQ(GridCoord(std::numeric_limits<std::int32_t>::min(), 0).ToString(), "(-2147483648,0)");
}

TEST(Float2Tests, ArithmeticAndLength) {
  const Float2 a(1, 1), b(4, 5);
  const Float2 sum = a + b, diff = b - a, scaled = b * 0.5f;
  EXPECT_EQ(sum.X, 5.0f);
  EXPECT_EQ(sum.Y, 6.0f);
  EXPECT_EQ(diff.X, 3.0f);
  EXPECT_EQ(diff.Y, 4.0f);
  EXPECT_EQ(scaled.X, 2.0f);
  EXPECT_EQ(scaled.Y, 2.5f);
  EXPECT_EQ(Float2(3, 4).Length(), 5.0f);
  EXPECT_EQ(Float2::Distance(a, b), 5.0f);
  // Float, not double: 0.1f squared and summed rounds in single precision.
  const float x = 0.1f, y = 0.2f;
  const float expected = std::sqrt(x * x + y * y);
  EXPECT_EQ(Float2(x, y).Length(), expected);
}

TEST(Float2Tests, IeeeEqualityAndHash) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // All exponent bits set and a nonzero fraction make this a NaN too, with a different payload.
  const float otherNan = std::bit_cast<float>(0x7FC12345u);
  const std::int32_t infBits = 0x7F800000;

  // The two zeros compare equal although their bits differ, so the hash must treat -0.0f as 0.
  EXPECT_TRUE(Float2(0, 0).Equals(Float2(-0.0f, 0)));
  EXPECT_EQ(Float2(0, 0).GetHashCode(), 0);
  EXPECT_EQ(Float2(-0.0f, -0.0f).GetHashCode(), 0);

  const std::uint32_t oneBits = std::bit_cast<std::uint32_t>(1.0f);
  EXPECT_EQ(Float2(1, 0).GetHashCode(), static_cast<std::int32_t>(oneBits * 397u));

  const Float2 n(nan, 1);
  EXPECT_FALSE(n.Equals(n));
  // A NaN enters the hash as the bits of infinity, whatever its payload. The product is unsigned
  // because it exceeds 32 bits, and signed overflow would be undefined.
  const std::uint32_t nanHash = static_cast<std::uint32_t>(infBits) * 397u ^ oneBits;
  EXPECT_EQ(n.GetHashCode(), static_cast<std::int32_t>(nanHash));
  EXPECT_EQ(Float2(otherNan, 1).GetHashCode(), n.GetHashCode());
  EXPECT_EQ(Float2(0, nan).GetHashCode(), infBits);

  EXPECT_FALSE(Float2(1, 2).Equals(GridCoord(1, 2)));
  EXPECT_FALSE(Float2(1, 2).Equals(nullptr));
}

TEST(Float2Tests, TextForm) {
  struct Case {
    Float2 V;
    const char* Text;
  };
  // The nearest float to 1.005 lies just below it, so it prints as 1.00 and not 1.01.
  const Case cases[] = {
      {{1.5f, -2.25f}, "(1.50,-2.25)"},
      {{0, 0}, "(0.00,0.00)"},
      {{0.125f, -0.375f}, "(0.13,-0.38)"},  // exact halves round away from zero
      {{1.005f, 12345.678f}, "(1.00,12345.68)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.V.ToString(), c.Text);
}

}  // namespace
}  // namespace Brindlemoor::Core
