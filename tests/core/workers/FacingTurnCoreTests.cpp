/*
 * Checks how a movement vector becomes one of 32 facing numbers. Straight down is 1, and the
 * numbers grow counter-clockwise in steps of 11.25 degrees, with positive y pointing up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/workers/FacingTurnCore.h"

using namespace Brindlemoor::Core;

TEST(FacingTurnCoreTest, WorkedExamples) {
  struct Case {
    float dx;
    float dy;
    int index;
  };
  // Right is 90 degrees from down, so 90 / 11.25 + 1 = 9. A dy of 0.19 adds about 10.8 degrees and
  // stays in that sector; 0.2 adds about 11.3 and reaches 10. No movement counts as right.
  for (const Case& c : {Case{0, -1, 1}, Case{1, -1, 5}, Case{1, 0, 9}, Case{1, 0.19f, 9},
                        Case{1, 0.2f, 10}, Case{1, 1, 13}, Case{0, 1, 17}, Case{-1, 1, 21},
                        Case{-1, 0, 25}, Case{-1, -1, 29}, Case{0, 0, 9}}) {
    EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(c.dx, c.dy), c.index) << c.dx << "," << c.dy;
  }
}

TEST(FacingTurnCoreTest, SectorsStartAtTheirDirectionAndRunCounterClockwise) {
  // Just counter-clockwise of straight up is still 17; just clockwise of it is 16.
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(-0.01f, 1), 17);
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(0.01f, 1), 16);
  // Just clockwise of straight down wraps to 32.
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(-0.01f, -1), 32);
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(0.01f, -1), 1);
  // Length does not matter; a tiny movement counts as "right".
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(0, 500), 17);
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(0, -0.00005f), 9);
}

TEST(FacingTurnCoreTest, EveryDirectionGivesAnIndexInRange) {
  // The loop counts tenths of a degree, so 3600 steps make one full turn.
  for (int deg = 0; deg < 3600; ++deg) {
    const double r = deg * 3.14159265358979 / 1800.0;
    const int idx = FacingTurnCore::DirectionIndexFromDelta(static_cast<float>(std::cos(r)),
                                                            static_cast<float>(std::sin(r)));
    ASSERT_GE(idx, 1);
    ASSERT_LE(idx, 32);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Converting NaN to an integer is undefined in C++, so such input needs a fixed result within
  // range.
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(nan, 1), 17);
  EXPECT_EQ(FacingTurnCore::DirectionIndexFromDelta(inf, inf), 17);
}
