#pragma once

#include <cstdint>
#include <vector>

#include "core/values/GridCoord.h"

namespace Brindlemoor::Core {

enum class FlowCellState : int {
  // A block, or a cell of a pipe footprint: reachable as a destination, never walked through.
  Solid = 0,
  // A cell under a cover, or a block covered by a gift box or biscuit.
  HardObstacle = 1,
  EmptyWalkable = 2,
};

// Per-cell steps from the board's open border and the neighbour the best way comes from.
// One per board, rebuilt in place by FlowFieldService::BuildInto.
class FlowField {
 public:
  int Cols = 0;
  int Rows = 0;
  // Index X + Y * Cols; -1 when no way leads to the cell.
  std::vector<int> Dist;
  // (-1,-1) for none.
  std::vector<GridCoord> Parent;

  int GetDist(GridCoord c) const;
  GridCoord GetParent(GridCoord c) const;

 private:
  friend class FlowFieldService;
  // The builder's working arrays, kept here so a rebuild of the same size allocates nothing.
  std::vector<std::uint8_t> _cellClass;
  std::vector<int> _labelDist;
  std::vector<int> _arrivalTurns;  // four per cell, by arrival direction
  std::vector<std::int8_t> _bestArrival;
  std::vector<int> _queue;
};

}  // namespace Brindlemoor::Core
