#pragma once

#include "core/values/Float2.h"

namespace Brindlemoor::Core {

// Pixel layout of a board fitted into its area, in board-local design pixels (y upward).
struct PixelBoardLayoutPx {
  // Scaled size of the board.
  Float2 BoardPx;
  // x: centre of column 0; y: lower edge of row 0 (cell centres lie 27 * Scale higher).
  Float2 OriginPx;
  // Scaled distance between neighbouring cell centres.
  Float2 StepPx;
};

struct BoardTransform {
  float Scale = 0.0f;
  int Rows = 0;
  int Cols = 0;
  PixelBoardLayoutPx LayoutPx;
  float AreaWidth = 0.0f;
  float AreaHeight = 0.0f;
};

}  // namespace Brindlemoor::Core
