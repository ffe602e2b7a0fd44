/*
 * Checks how a grid is scaled and placed in a pixel area, and how cells turn into local points and
 * back. Most tests build one transform and compare it with numbers worked out by hand, then pass
 * it to the point functions, which depend on its steps and origin. Without art values a cell is 61
 * by 54 at scale 1, and the smaller of the width and height ratios sets the scale. The last test
 * covers drawing depth, which needs only the row and the row count.
 */
#include <gtest/gtest.h>

#include "core/board/BoardLayoutMath.h"

namespace Brindlemoor::Core {
namespace {

void ExpectPoint(Float2 p, float x, float y) {
  EXPECT_FLOAT_EQ(p.X, x);
  EXPECT_FLOAT_EQ(p.Y, y);
}

// Ten cells need 610 by 540, so the scale is min(915 / 610, 900 / 540) = 1.5 and the board is 915
// by 810. The 90 left over in height is split into 45 below and 45 above.
TEST(BoardLayoutMathTests, TenByTenBoardFitsItsArea) {
  const BoardTransform t = BoardLayoutMath::BuildPixelBoardTransform(10, 10, 915, 900, 915, 900);
  EXPECT_FLOAT_EQ(t.Scale, 1.5f);
  EXPECT_EQ(t.Rows, 10);
  EXPECT_EQ(t.Cols, 10);
  ExpectPoint(t.LayoutPx.BoardPx, 915, 810);
  ExpectPoint(t.LayoutPx.StepPx, 91.5f, 81);
  // The two axes differ: X is the centre of the first column, half of 91.5, while Y is the board's
  // bottom edge. The centre of cell (0, 0) is therefore at 45 + 81 / 2 = 85.5.
  ExpectPoint(t.LayoutPx.OriginPx, 45.75f, 45);
  EXPECT_FLOAT_EQ(t.AreaWidth, 915);
  EXPECT_FLOAT_EQ(t.AreaHeight, 900);
  ExpectPoint(BoardLayoutMath::GridCellCenterLocal(t, 0, 0), 45.75f, 85.5f);
  ExpectPoint(BoardLayoutMath::GridCellCenterLocal(t, 9, 9), 869.25f, 814.5f);

  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  BoardLayoutMath::ComputeRenderedBoardBounds(t, minX, minY, maxX, maxY);
  EXPECT_FLOAT_EQ(minX, 0);
  EXPECT_FLOAT_EQ(minY, 45);
  EXPECT_FLOAT_EQ(maxX, 915);
  EXPECT_FLOAT_EQ(maxY, 855);
}

TEST(BoardLayoutMathTests, DegenerateSizesAndAreas) {
  // A 0 x 0 request is a 1 x 1 board.
  const BoardTransform one = BoardLayoutMath::BuildPixelBoardTransform(0, 0, 915, 900, 915, 900);
  EXPECT_EQ(one.Rows, 1);
  EXPECT_EQ(one.Cols, 1);
  EXPECT_FLOAT_EQ(one.Scale, 15.0f);  // min(915 / 61, 900 / 54)

  // No area: scale 1 and the origin half a step in.
  const BoardTransform none = BoardLayoutMath::BuildPixelBoardTransform(4, 4, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(none.Scale, 1.0f);
  ExpectPoint(none.LayoutPx.OriginPx, 30.5f, 0);

  // No area but a smaller positive content limit still shrinks it.
  const BoardTransform limited = BoardLayoutMath::BuildPixelBoardTransform(4, 4, 0, 0, 122, 0);
  EXPECT_FLOAT_EQ(limited.Scale, 0.5f);
  ExpectPoint(limited.LayoutPx.OriginPx, 15.25f, 0);

  // A small board grows to fill the area: no cap at 1.
  const BoardTransform grown = BoardLayoutMath::BuildPixelBoardTransform(1, 2, 244, 1000, 0, 0);
  EXPECT_FLOAT_EQ(grown.Scale, 2.0f);
}

TEST(BoardLayoutMathTests, ArtValuesSetTheCellSteps) {
  ArtConfigData art;
  art.CellStepX = 100;
  art.CellStepY = 50;
  // The first argument is rows, the second columns: 600 / (3 * 100) = 2 beats 400 / (2 * 50) = 4.
  const BoardTransform t = BoardLayoutMath::BuildPixelBoardTransform(2, 3, 600, 400, 600, 400, &art);
  EXPECT_FLOAT_EQ(t.Scale, 2.0f);
  ExpectPoint(t.LayoutPx.StepPx, 200, 100);
  ExpectPoint(t.LayoutPx.OriginPx, 100, 100);
}

TEST(BoardLayoutMathTests, CellPointsFootprintsPipesAndTheInverse) {
  const BoardTransform t = BoardLayoutMath::BuildPixelBoardTransform(10, 10, 915, 900, 915, 900);
  const Float2 c35 = BoardLayoutMath::GridCellCenterLocal(t, 3, 5);
  ExpectPoint(BoardLayoutMath::LocalToGrid(t, c35.X, c35.Y), 3, 5);
  // Half a step to the left gives 2.5, so the inverse keeps fractions and leaves rounding to the
  // caller.
  ExpectPoint(BoardLayoutMath::LocalToGrid(t, c35.X - 91.5f / 2, c35.Y), 2.5f, 5);

  ExpectPoint(BoardLayoutMath::GridFootprintCenterLocal(t, 3, 5, 1, 1), c35.X, c35.Y);
  // Each cell beyond the first moves the centre by half a step, here 45.75 and 40.5.
  ExpectPoint(BoardLayoutMath::GridFootprintCenterLocal(t, 3, 5, 2, 2), c35.X + 45.75f, c35.Y + 40.5f);
  // Sizes below 1 add nothing, whatever their value.
  ExpectPoint(BoardLayoutMath::GridFootprintCenterLocal(t, 3, 5, 0, -2147483647 - 1), c35.X, c35.Y);

  const Float2 fp = BoardLayoutMath::GridFootprintCenterLocal(t, 2, 4, 3, 3);
  ExpectPoint(BoardLayoutMath::PipeLocalPos(t, 2, 4, 3), fp.X, fp.Y);
  ExpectPoint(BoardLayoutMath::PipeLocalPos(t, 3, 5, 1), c35.X, c35.Y);

  // A default transform has no board built into it, and the point maps to (0, 0).
  BoardTransform empty;
  ExpectPoint(BoardLayoutMath::LocalToGrid(empty, 100, 100), 0, 0);
}

TEST(BoardLayoutMathTests, DepthByRow) {
  struct Case {
    int Row, Rows, Grid, Cover;
  };
  // Lower rows get the larger depth, and a cover lies 5 above the grid value of its row. Rows
  // outside the board are clamped, so 12 of 8 counts as 7 and -3 as 0. Zero rows count as one.
  const Case cases[] = {{0, 8, 70, 75}, {7, 8, 0, 5}, {12, 8, 0, 5}, {-3, 8, 70, 75}, {3, 0, 0, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(BoardLayoutMath::LocalZForGridRow(c.Row, c.Rows), c.Grid) << c.Row << "/" << c.Rows;
    EXPECT_EQ(BoardLayoutMath::LocalZForSpecialCover(c.Row, c.Rows), c.Cover) << c.Row << "/" << c.Rows;
  }
}

}  // namespace
}  // namespace Brindlemoor::Core
