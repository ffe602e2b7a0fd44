#include <gtest/gtest.h>

#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/workers/RimPathService.h"

using namespace Brindlemoor::Core;

namespace {

// A rectangle 0..100 by 0..50.
constexpr float MinX = 0, MaxX = 100, MinY = 0, MaxY = 50;

void ExpectPoint(const Float2& actual, float x, float y) {
  EXPECT_FLOAT_EQ(actual.X, x);
  EXPECT_FLOAT_EQ(actual.Y, y);
}

void ExpectPath(const std::vector<Float2>& actual, const std::vector<Float2>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectPoint(actual[i], expected[i].X, expected[i].Y);
  }
}

std::vector<Float2> Rim(Float2 from, Float2 to) {
  std::vector<Float2> pts;
  RimPathService::AppendShortestRimPath(pts, from, to, MinX, MaxX, MinY, MaxY);
  return pts;
}

}  // namespace

TEST(RimPathServiceTest, ClampProjectsOntoTheNearestSideWithTieOrder) {
  struct Case {
    Float2 p;
    Float2 expected;
  };
  for (const Case& c : {
           Case{{50, 10}, {50, 0}},     // inside, nearest the bottom: straight down
           Case{{50, 45}, {50, 50}},    // inside, nearest the top
           Case{{3, 25}, {0, 25}},      // inside, nearest the left
           Case{{98, 25}, {100, 25}},   // inside, nearest the right
           Case{{-20, -30}, {0, 0}},    // beyond the lower-left corner: that corner
           Case{{130, 80}, {100, 50}},  // beyond the upper-right corner
           Case{{130, 20}, {100, 20}},  // outside to the right
           Case{{10, 10}, {0, 10}},     // equally near left and bottom: left
           Case{{90, 10}, {100, 10}},   // equally near right and bottom: right
           Case{{50, 25}, {50, 0}},     // equally near bottom and top: bottom
           Case{{25, 25}, {0, 25}},     // equally near left, bottom and top: left
       }) {
    SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
    ExpectPoint(RimPathService::ClampToRim(c.p, MinX, MaxX, MinY, MaxY), c.expected.X, c.expected.Y);
  }
}

TEST(RimPathServiceTest, ClampWithAnEmptyRangeCollapsesOntoItsMinimum) {
  // A bottom edge raised above the top (unconfigured geometry) must neither fail nor
  // produce garbage: the empty range collapses onto its raised minimum.
  ExpectPoint(RimPathService::ClampToRim({10, 5}, -26, 26, 922, 26), 10, 922);
  ExpectPoint(RimPathService::ClampToRim({500, 5}, 40, 20, 0, 50), 40, 5);
  std::vector<Float2> pts;
  RimPathService::AppendShortestRimPath(pts, {0, 922}, {26, 922}, -26, 26, 922, 26);
  EXPECT_FALSE(pts.empty());
}

TEST(RimPathServiceTest, SameSideNeedsNoCorner) {
  ExpectPath(Rim({10, 0}, {80, 0}), {{10, 0}, {80, 0}});
  ExpectPath(Rim({80, 50}, {10, 50}), {{80, 50}, {10, 50}});
  ExpectPath(Rim({0, 40}, {0, 5}), {{0, 40}, {0, 5}});
}

TEST(RimPathServiceTest, OppositeMiddlesTieAndGoCounterClockwise) {
  ExpectPath(Rim({50, 0}, {50, 50}), {{50, 0}, {100, 0}, {100, 50}, {50, 50}});
  // From the top middle the counter-clockwise way leads along the left side.
  ExpectPath(Rim({50, 50}, {50, 0}), {{50, 50}, {0, 50}, {0, 0}, {50, 0}});
}

TEST(RimPathServiceTest, TakesTheShorterWayRound) {
  // Bottom near the left to the left side: clockwise through the lower-left corner.
  ExpectPath(Rim({10, 0}, {0, 30}), {{10, 0}, {0, 0}, {0, 30}});
  // Bottom near the right to the right side: counter-clockwise through (100,0).
  ExpectPath(Rim({90, 0}, {100, 30}), {{90, 0}, {100, 0}, {100, 30}});
  // Left side to the right side, low: clockwise would cross the top; the way along the
  // bottom is shorter.
  ExpectPath(Rim({0, 10}, {100, 10}), {{0, 10}, {0, 0}, {100, 0}, {100, 10}});
  // Top-left area to the right side high: along the top.
  ExpectPath(Rim({10, 50}, {100, 40}), {{10, 50}, {100, 50}, {100, 40}});
}

TEST(RimPathServiceTest, CornersWithinHalfAUnitAreLeftOut) {
  // Start 0.4 from the corner (100,0): the corner is not a separate point.
  ExpectPath(Rim({99.6f, 0}, {100, 30}), {{99.6f, 0}, {100, 30}});
  // End 0.3 beyond the corner: left out as well.
  ExpectPath(Rim({60, 0}, {100, 0.3f}), {{60, 0}, {100, 0.3f}});
  // Starting exactly on a corner appends it once.
  ExpectPath(Rim({100, 0}, {100, 50}), {{100, 0}, {100, 50}});
}

TEST(RimPathServiceTest, AppendUniqueDropsPointsWithinHalfAUnit) {
  std::vector<Float2> pts;
  RimPathService::AppendUnique(pts, {1, 1});
  RimPathService::AppendUnique(pts, {1, 1});
  EXPECT_EQ(pts.size(), 1u);
  RimPathService::AppendUnique(pts, {1.5f, 1});
  EXPECT_EQ(pts.size(), 1u);
  RimPathService::AppendUnique(pts, {1.6f, 1});
  EXPECT_EQ(pts.size(), 2u);
}

TEST(RimPathServiceTest, RimRectIsTheDrawnBoardGrownByTheMargin) {
  // A 10 x 10 board in a 915 x 900 area is drawn over (0,45)-(915,855).
  const BoardTransform t = BoardLayoutMath::BuildPixelBoardTransform(10, 10, 915, 900, 915, 900);
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  RimPathService::GetBoardRimRect(t, 26, minX, maxX, minY, maxY);
  EXPECT_FLOAT_EQ(minX, -26);
  EXPECT_FLOAT_EQ(maxX, 941);
  EXPECT_FLOAT_EQ(minY, 19);
  EXPECT_FLOAT_EQ(maxY, 881);
}
