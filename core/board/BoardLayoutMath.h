#pragma once

#include "core/board/BoardTransform.h"
#include "core/values/ArtConfigData.h"
#include "core/values/Float2.h"

namespace Brindlemoor::Core {

// Fits a board into its area and converts between cells and board-local pixel positions.
class BoardLayoutMath {
 public:
  // Unscaled height of a block picture; cell centres lie half of it above their row's edge.
  static constexpr float BlockHeightConstant = 54.0f;

  // `art` null means the built-in default art values.
  static BoardTransform BuildPixelBoardTransform(int rows, int cols, float areaWidth, float areaHeight,
                                                 float maxContentWidth, float maxContentHeight,
                                                 const ArtConfigData* art = nullptr);
  static Float2 GridCellCenterLocal(const BoardTransform& t, float fx, float fy);
  static Float2 GridFootprintCenterLocal(const BoardTransform& t, int x, int y, int w, int h);
  static Float2 PipeLocalPos(const BoardTransform& t, int x, int y, int width);
  static Float2 LocalToGrid(const BoardTransform& t, float lx, float ly);
  static void ComputeRenderedBoardBounds(const BoardTransform& t, float& minX, float& minY, float& maxX,
                                         float& maxY);
  static int LocalZForGridRow(int row, int rows);
  static int LocalZForSpecialCover(int row, int rows);
};

}  // namespace Brindlemoor::Core
