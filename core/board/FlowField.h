#pragma once

#include <cstddef>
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

  // -1 and (-1,-1) outside the field or beyond the arrays.
  int GetDist(GridCoord c) const {
    if (c.X < 0 || c.Y < 0 || c.X >= Cols || c.Y >= Rows) return -1;
    const std::size_t i = static_cast<std::size_t>(c.X) + static_cast<std::size_t>(c.Y) * static_cast<std::size_t>(Cols);
    return i < Dist.size() ? Dist[i] : -1;
  }
  GridCoord GetParent(GridCoord c) const;

 private:
  friend class FlowFieldService;
  // The builder's working arrays, kept here so a rebuild of the same size allocates nothing.
  std::vector<std::uint8_t> _cellClass;
  std::vector<int> _labelDist;
  std::vector<int> _arrivalTurns;  // four per cell, by arrival direction
  std::vector<int> _outTurns;      // four per open, reached cell: turns of its best way out, by direction
  std::vector<std::int8_t> _bestArrival;
  std::vector<int> _queue;
  // Set by a full build: the working arrays then describe the board and can be brought up to
  // date cell by cell (FlowFieldService::UpdateInto).
  bool _labelsValid = false;
  std::vector<int> _pendingKey;         // per cell: distance it waits under, or none
  std::vector<std::uint8_t> _opened;    // per cell: became walkable in this update
  std::vector<std::uint64_t> _pending;  // changed cells, distance << 32 | cell, sorted
  std::vector<std::uint64_t> _wave;     // cells to look at again, in order of distance
};

}  // namespace Brindlemoor::Core
