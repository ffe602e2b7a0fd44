#include "core/board/FlowFieldService.h"

#include <algorithm>
#include <cstdint>

#include "core/board/BoardModel.h"

namespace Brindlemoor::Core {

// The field is defined by a search over (cell, arrival direction) states with unit steps, in
// which the state leaving the queue first is the least by (distance, turns, state index). Since
// every state of a cell has one fixed predecessor cell, that search comes down to a plain
// breadth-first pass that carries, per reached cell, the fewest turns for each arrival
// direction at its shortest distance:
//   turns(next, i) = min(turns(cell, i), min over a of turns(cell, a) + 1)  (0 from a border start)
// and a cell's parent is the predecessor of its arrival direction with the fewest turns, the
// lowest direction index on a tie, exactly the state the ordered search settles on. Labels come
// out identical without a heap, and the working arrays live in the field between builds.

namespace {

constexpr int NoTurns = 0x3fffffff;
constexpr std::int8_t BorderStart = 4;

// ClassifyCell on a cell index, reading the board's per-cell arrays directly.
inline FlowCellState ClassifyIndex(std::size_t i, const std::vector<BlockModel*>& grid, const std::vector<int>& masks,
                                   const std::vector<int>& pipes) {
  if (masks[i] != 0) return FlowCellState::HardObstacle;
  const BlockModel* b = grid[i];
  if (b != nullptr && b->State != BlockState::RemovedPassable) {
    return b->State == BlockState::CoveredByUnlockMask ? FlowCellState::HardObstacle : FlowCellState::Solid;
  }
  if (pipes[i] != 0) return FlowCellState::Solid;
  return FlowCellState::EmptyWalkable;
}

}  // namespace

FlowCellState FlowFieldService::ClassifyCell(const BoardModel& board, int x, int y) {
  const GridCoord c(x, y);
  if (board.IsMaskCoverObstacle(c)) return FlowCellState::HardObstacle;
  if (const BlockModel* b = board.QueryBlock(c)) {
    return b->State == BlockState::CoveredByUnlockMask ? FlowCellState::HardObstacle : FlowCellState::Solid;
  }
  if (board.IsPipeObstacle(c)) return FlowCellState::Solid;
  return FlowCellState::EmptyWalkable;
}

void FlowFieldService::BuildInto(const BoardModel& board, FlowField& flow) {
  flow.Cols = board.Cols();
  flow.Rows = board.Rows();
  const int cols = flow.Cols, rows = flow.Rows;
  const std::size_t n =
      (cols > 0 && rows > 0) ? static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows) : 0;
  if (flow.Dist.size() != n) flow.Dist.assign(n, -1);
  if (flow.Parent.size() != n) flow.Parent.assign(n, GridCoord(-1, -1));
  if (n == 0) return;

  if (flow._cellClass.size() != n) {
    flow._cellClass.assign(n, 0);
    flow._labelDist.assign(n, -1);
    flow._arrivalTurns.assign(n * 4, NoTurns);
    flow._bestArrival.assign(n, 0);
    flow._queue.assign(n, 0);
  }

  int* dist = flow.Dist.data();
  GridCoord* parent = flow.Parent.data();
  std::uint8_t* cls = flow._cellClass.data();
  int* label = flow._labelDist.data();
  int* turns = flow._arrivalTurns.data();
  std::int8_t* best = flow._bestArrival.data();
  int* queue = flow._queue.data();

  const std::vector<BlockModel*>& grid = board._grid;
  const std::vector<int>& masks = board._maskCoverRefCount;
  const std::vector<int>& pipes = board._pipeObstacleRefCount;
  const GridCoord none(-1, -1);
  for (std::size_t i = 0; i < n; ++i) {
    dist[i] = -1;
    parent[i] = none;
    label[i] = -1;
    cls[i] = static_cast<std::uint8_t>(ClassifyIndex(i, grid, masks, pipes));
  }

  // Border seeds: every border cell that is not a hard obstacle starts at 0; open ones also
  // start the search.
  std::size_t tail = 0;
  auto seed = [&](std::size_t i) {
    if (label[i] == 0 || cls[i] == static_cast<std::uint8_t>(FlowCellState::HardObstacle)) return;
    dist[i] = 0;
    if (cls[i] != static_cast<std::uint8_t>(FlowCellState::EmptyWalkable)) return;
    label[i] = 0;
    best[i] = BorderStart;
    queue[tail++] = static_cast<int>(i);
  };
  const std::size_t ucols = static_cast<std::size_t>(cols);
  for (std::size_t x = 0; x < ucols; ++x) {
    seed(x);
    seed(x + (n - ucols));
  }
  for (std::size_t y = 1; y + 1 < static_cast<std::size_t>(rows); ++y) {
    seed(y * ucols);
    seed(y * ucols + ucols - 1);
  }

  std::size_t head = 0;
  while (head < tail) {
    const int c = queue[head++];
    const int x = c % cols, y = c / cols;
    const int nd = label[c] + 1;

    std::array<int, 4> out{0, 0, 0, 0};
    if (best[c] != BorderStart) {
      const int* t = turns + static_cast<std::size_t>(c) * 4;
      const int least = t[best[c]] + 1;
      for (int i = 0; i < 4; ++i) out[i] = std::min(t[i], least);
    }

    for (int i = 0; i < 4; ++i) {
      const int nx = x + Dx[i], ny = y + Dy[i];
      if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
      const std::size_t nb = static_cast<std::size_t>(nx) + static_cast<std::size_t>(ny) * ucols;
      int* nt = turns + nb * 4;
      if (label[nb] < 0) {
        label[nb] = nd;
        nt[0] = nt[1] = nt[2] = nt[3] = NoTurns;
        nt[i] = out[i];
        best[nb] = static_cast<std::int8_t>(i);
        dist[nb] = nd;
        parent[nb] = GridCoord(x, y);
        if (cls[nb] == static_cast<std::uint8_t>(FlowCellState::EmptyWalkable)) queue[tail++] = static_cast<int>(nb);
      } else if (label[nb] == nd) {
        nt[i] = out[i];
        const int b = best[nb];
        if (out[i] < nt[b] || (out[i] == nt[b] && i < b)) {
          best[nb] = static_cast<std::int8_t>(i);
          parent[nb] = GridCoord(x, y);
        }
      }
    }
  }
}

std::vector<GridCoord> FlowFieldService::BuildPathBorderToTarget(const FlowField& flow, GridCoord target) {
  std::vector<GridCoord> path;
  if (target.X < 0 || target.Y < 0 || target.X >= flow.Cols || target.Y >= flow.Rows) return path;
  if (flow.GetDist(target) < 0) return path;
  const std::size_t limit = static_cast<std::size_t>(flow.Cols) * static_cast<std::size_t>(flow.Rows) + 1;
  GridCoord current = target;
  for (std::size_t k = 0; k < limit; ++k) {
    path.push_back(current);
    current = flow.GetParent(current);
    if (current.X < 0 || current.Y < 0) break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace Brindlemoor::Core
