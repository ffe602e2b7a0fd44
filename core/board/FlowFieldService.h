#pragma once

#include <array>
#include <vector>

#include "core/board/FlowField.h"
#include "core/values/GridCoord.h"

namespace Brindlemoor::Core {

class BoardModel;

// Builds the board's flow field: per cell the fewest steps from the open border and, among
// equally short ways, the one with the fewest changes of direction.
class FlowFieldService {
 public:
  // Step directions by index: 0 right, 1 left, 2 up, 3 down. A search state's arrival direction
  // uses the same indices; 4 marks a border start.
  static constexpr std::array<int, 4> Dx = {1, -1, 0, 0};
  static constexpr std::array<int, 4> Dy = {0, 0, 1, -1};

  static FlowCellState ClassifyCell(const BoardModel& board, int x, int y);
  static void BuildInto(const BoardModel& board, FlowField& flow);
  // Brings a field last built (or updated) from this board up to date after changes to the
  // listed cells, with the same result as BuildInto. Falls back to BuildInto when the field was
  // never built, the size changed, a walkable cell became blocked, or the change spreads so far
  // that a full build is cheaper.
  static void UpdateInto(const BoardModel& board, FlowField& flow, const std::vector<int>& changedCells);
  // Cells from the open border to the target, both included; empty when unreachable.
  static std::vector<GridCoord> BuildPathBorderToTarget(const FlowField& flow, GridCoord target);

 private:
  // The search of BuildInto over the cell classes the field already holds.
  static void SearchFromClasses(FlowField& flow);
};

}  // namespace Brindlemoor::Core
