#include "core/board/FlowFieldService.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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
constexpr int NotPending = std::numeric_limits<int>::max();
constexpr auto Empty = static_cast<std::uint8_t>(FlowCellState::EmptyWalkable);
constexpr auto Hard = static_cast<std::uint8_t>(FlowCellState::HardObstacle);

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

  flow._labelsValid = n > 0;
  if (flow._cellClass.size() != n) {
    flow._cellClass.assign(n, 0);
    flow._labelDist.assign(n, -1);
    flow._arrivalTurns.assign(n * 4, NoTurns);
    flow._outTurns.assign(n * 4, 0);
    flow._bestArrival.assign(n, 0);
    flow._queue.assign(n, 0);
    flow._pendingKey.assign(n, NotPending);
    flow._opened.assign(n, 0);
    flow._pending.clear();
    flow._pending.reserve(std::min<std::size_t>(n, 1024));
    flow._wave.clear();
    flow._wave.reserve(n);
  }

  std::uint8_t* cls = flow._cellClass.data();
  const std::vector<BlockModel*>& grid = board._grid;
  const std::vector<int>& masks = board._maskCoverRefCount;
  const std::vector<int>& pipes = board._pipeObstacleRefCount;
  for (std::size_t i = 0; i < n; ++i) cls[i] = static_cast<std::uint8_t>(ClassifyIndex(i, grid, masks, pipes));
  SearchFromClasses(flow);
}

void FlowFieldService::SearchFromClasses(FlowField& flow) {
  const int cols = flow.Cols, rows = flow.Rows;
  const std::size_t n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  int* dist = flow.Dist.data();
  GridCoord* parent = flow.Parent.data();
  const std::uint8_t* cls = flow._cellClass.data();
  int* label = flow._labelDist.data();
  int* turns = flow._arrivalTurns.data();
  std::int8_t* best = flow._bestArrival.data();
  int* queue = flow._queue.data();
  int* outTurns = flow._outTurns.data();

  const GridCoord none(-1, -1);
  for (std::size_t i = 0; i < n; ++i) {
    dist[i] = -1;
    parent[i] = none;
    label[i] = -1;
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

    int* out = outTurns + static_cast<std::size_t>(c) * 4;
    if (best[c] != BorderStart) {
      const int* t = turns + static_cast<std::size_t>(c) * 4;
      const int least = t[best[c]] + 1;
      for (int i = 0; i < 4; ++i) out[i] = std::min(t[i], least);
    } else {
      out[0] = out[1] = out[2] = out[3] = 0;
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

namespace {

// A cell's labels are a function of its class and of its open, reached neighbours alone, and
// the full build leaves every cell consistent with them. After a change, relabelling each cell
// whose inputs changed until nothing moves again therefore lands on the full build's labels.
// What an open, reached cell offers its neighbours is its distance and, per direction, the turns
// of its best way out that way (going straight on from an arrival in that direction costs
// nothing, any other arrival one turn, a border start none); the full build keeps those too.
struct Relabeller {
  int Cols, Rows;
  const std::uint8_t* Cls;
  int* Label;
  int* Out;
  std::int8_t* Best;
  int* Dist;
  GridCoord* Parent;

  // Recomputes cell c from its neighbours; true when what it offers them changed.
  bool Relabel(std::size_t uc, int x, int y) const {
    const bool open = Cls[uc] == Empty;
    const bool border = x == 0 || y == 0 || x == Cols - 1 || y == Rows - 1;

    int label = -1;
    std::int8_t best = BorderStart;
    int nt[4] = {NoTurns, NoTurns, NoTurns, NoTurns};
    if (open && border) {
      label = 0;
    } else {
      for (int i = 0; i < 4; ++i) {
        const int px = x - FlowFieldService::Dx[static_cast<std::size_t>(i)];
        const int py = y - FlowFieldService::Dy[static_cast<std::size_t>(i)];
        if (px < 0 || py < 0 || px >= Cols || py >= Rows) continue;
        const std::size_t p = static_cast<std::size_t>(px) + static_cast<std::size_t>(py) * static_cast<std::size_t>(Cols);
        if (Cls[p] != Empty || Label[p] < 0) continue;
        const int d = Label[p] + 1;
        if (label >= 0 && d > label) continue;
        if (label < 0 || d < label) {
          label = d;
          nt[0] = nt[1] = nt[2] = nt[3] = NoTurns;
        }
        nt[i] = Out[p * 4 + static_cast<std::size_t>(i)];
      }
      if (label >= 0) {
        best = 0;
        for (std::int8_t i = 1; i < 4; ++i) {
          if (nt[i] < nt[best]) best = i;
        }
      }
    }

    const int oldLabel = Label[uc];
    Label[uc] = label;
    Best[uc] = best;
    if (label < 0) {
      Dist[uc] = border && Cls[uc] != Hard ? 0 : -1;
      Parent[uc] = GridCoord(-1, -1);
    } else {
      Dist[uc] = label;
      Parent[uc] = best == BorderStart ? GridCoord(-1, -1)
                                       : GridCoord(x - FlowFieldService::Dx[static_cast<std::size_t>(best)],
                                                   y - FlowFieldService::Dy[static_cast<std::size_t>(best)]);
    }
    if (!open || label < 0) return open && label != oldLabel;

    int out[4] = {0, 0, 0, 0};
    if (best != BorderStart) {
      const int least = nt[best] + 1;
      for (int i = 0; i < 4; ++i) out[i] = std::min(nt[i], least);
    }
    int* o = Out + uc * 4;
    const bool changed = label != oldLabel || o[0] != out[0] || o[1] != out[1] || o[2] != out[2] || o[3] != out[3];
    o[0] = out[0];
    o[1] = out[1];
    o[2] = out[2];
    o[3] = out[3];
    return changed;
  }
};

}  // namespace

void FlowFieldService::UpdateInto(const BoardModel& board, FlowField& flow, const std::vector<int>& changedCells) {
  const int cols = board.Cols(), rows = board.Rows();
  const std::size_t n =
      (cols > 0 && rows > 0) ? static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows) : 0;
  // Cells waiting in the update carry their column and row in 16 bits each.
  if (!flow._labelsValid || flow.Cols != cols || flow.Rows != rows || n == 0 || flow._cellClass.size() != n ||
      flow.Dist.size() != n || flow.Parent.size() != n || cols > 0xffff || rows > 0xffff) {
    BuildInto(board, flow);
    return;
  }
  if (changedCells.empty()) return;

  const std::vector<BlockModel*>& grid = board._grid;
  const std::vector<int>& masks = board._maskCoverRefCount;
  const std::vector<int>& pipes = board._pipeObstacleRefCount;
  std::uint8_t* cls = flow._cellClass.data();

  // Distances only ever fall while cells open up; a walkable cell that closes could leave
  // labels resting on a way that is gone, so that case is built afresh.
  for (int c : changedCells) {
    const std::size_t uc = static_cast<std::size_t>(c);
    if (cls[uc] == Empty && ClassifyIndex(uc, grid, masks, pipes) != FlowCellState::EmptyWalkable) {
      BuildInto(board, flow);
      return;
    }
  }

  int* label = flow._labelDist.data();
  int* pendingKey = flow._pendingKey.data();
  std::uint8_t* opened = flow._opened.data();
  const std::size_t ucols = static_cast<std::size_t>(cols);
  for (int c : changedCells) {
    const std::size_t uc = static_cast<std::size_t>(c);
    const auto k = static_cast<std::uint8_t>(ClassifyIndex(uc, grid, masks, pipes));
    opened[uc] = k == Empty && cls[uc] != Empty ? 1 : 0;
    cls[uc] = k;
  }

  // Cells are relabelled in order of their new distance, so that each mostly settles at once:
  // the changed cells under the distance their neighbours give them now, then, as in a
  // breadth-first search, the neighbours of every cell that changed under its distance + 1.
  // Order only saves work; the result does not depend on it.
  std::vector<std::uint64_t>& seeds = flow._pending;
  seeds.clear();
  // key << 32 | row << 16 | column: in order of distance.
  auto entry = [](int key, int x, int y) {
    return static_cast<std::uint64_t>(key) << 32 | static_cast<std::uint64_t>(y) << 16 | static_cast<std::uint64_t>(x);
  };
  for (int c : changedCells) {
    const std::size_t uc = static_cast<std::size_t>(c);
    const int x = static_cast<int>(uc % ucols), y = static_cast<int>(uc / ucols);
    int key = NotPending - 1;
    if (cls[uc] == Empty && (x == 0 || y == 0 || x == cols - 1 || y == rows - 1)) {
      key = 0;
    } else {
      auto offer = [&](std::size_t p) {
        if (cls[p] == Empty && label[p] >= 0) key = std::min(key, label[p] + 1);
      };
      if (x + 1 < cols) offer(uc + 1);
      if (x > 0) offer(uc - 1);
      if (y + 1 < rows) offer(uc + ucols);
      if (y > 0) offer(uc - ucols);
    }
    pendingKey[uc] = key;
    seeds.push_back(entry(key, x, y));
  }
  std::sort(seeds.begin(), seeds.end());

  std::vector<std::uint64_t>& wave = flow._wave;
  wave.clear();
  auto push = [&](std::size_t c, int x, int y, int key) {
    if (pendingKey[c] <= key) return;
    pendingKey[c] = key;
    wave.push_back(entry(key, x, y));
  };
  auto cellOf = [ucols](std::uint64_t e) {
    return static_cast<std::size_t>(e & 0xffffu) + static_cast<std::size_t>((e >> 16) & 0xffffu) * ucols;
  };

  const Relabeller r{cols, rows, cls, label, flow._outTurns.data(), flow._bestArrival.data(), flow.Dist.data(),
                     flow.Parent.data()};
  // A change that reaches a large part of the board is cheaper to build in full.
  const std::size_t budget = n / 4 + 16;
  std::size_t work = 0, nextSeed = 0, head = 0;
  while (nextSeed < seeds.size() || head < wave.size()) {
    std::uint64_t top;
    if (head < wave.size() && (nextSeed == seeds.size() || wave[head] >> 32 <= seeds[nextSeed] >> 32)) {
      top = wave[head++];
    } else {
      top = seeds[nextSeed++];
    }
    const int key = static_cast<int>(top >> 32);
    const int x = static_cast<int>(top & 0xffffu), y = static_cast<int>((top >> 16) & 0xffffu);
    const std::size_t c = cellOf(top);
    if (pendingKey[c] != key) continue;  // waits again under a smaller key
    pendingKey[c] = NotPending;
    if (++work > budget) {
      for (std::size_t k = head; k < wave.size(); ++k) pendingKey[cellOf(wave[k])] = NotPending;
      for (std::size_t k = nextSeed; k < seeds.size(); ++k) pendingKey[cellOf(seeds[k])] = NotPending;
      for (int s : changedCells) opened[static_cast<std::size_t>(s)] = 0;
      wave.clear();
      seeds.clear();
      // The classes are up to date already; only the search is left to do.
      SearchFromClasses(flow);
      return;
    }
    bool changed = r.Relabel(c, x, y);
    // A cell that opens starts offering ways to its neighbours.
    if (opened[c] != 0) {
      opened[c] = 0;
      changed = changed || label[c] >= 0;
    }
    if (!changed) continue;
    const int nk = label[c] + 1;
    if (x + 1 < cols) push(c + 1, x + 1, y, nk);
    if (x > 0) push(c - 1, x - 1, y, nk);
    if (y + 1 < rows) push(c + ucols, x, y + 1, nk);
    if (y > 0) push(c - ucols, x, y - 1, nk);
  }
  wave.clear();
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
