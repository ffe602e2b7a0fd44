/*
 * Computes for each cell the shortest way in from the border, with fewer turns breaking ties, and
 * the neighbour that way comes from. Build seeds MinHeap with the open border cells, lets the
 * search spread through open cells, and finally reduces the five states of each cell to one
 * distance and parent. Cell classification and direction order come from FlowFieldService, so a
 * comparison with the board's own field tests the search, not those two.
 */
#pragma once

// The flow field's defining search, written out step by step as a min-heap over
// (cell, arrival direction) states ordered by (distance, turns, state). The board's builder gets
// its result another way; the tests hold the two to the same answer on many boards.

#include <vector>

#include "core/board/BoardModel.h"
#include "core/board/FlowField.h"
#include "core/board/FlowFieldService.h"

namespace Brindlemoor::Core::Reference {

struct HeapNode {
  int Dist = 0;
  int Turns = 0;
  int State = 0;
};

// Comparing State last gives distinct states a strict order, so equal distances and turns still
// pop in a fixed sequence.
inline bool Less(const HeapNode& a, const HeapNode& b) {
  if (a.Dist != b.Dist) return a.Dist < b.Dist;
  if (a.Turns != b.Turns) return a.Turns < b.Turns;
  return a.State < b.State;
}

// Entries cannot be changed once pushed. A state that improves is pushed again, and Build discards
// the outdated entry when it surfaces.
class MinHeap {
 public:
  int Count() const { return static_cast<int>(_data.size()); }
  void Push(HeapNode node) {
    _data.push_back(node);
    std::size_t i = _data.size() - 1;
    while (i > 0) {
      const std::size_t p = (i - 1) / 2;
      if (!Less(_data[i], _data[p])) break;
      std::swap(_data[i], _data[p]);
      i = p;
    }
  }
  // The heap must not be empty. The last entry moves to the root and sinks below its smaller child
  // until the order holds; with a single entry the loop ends at once.
  HeapNode Pop() {
    const HeapNode top = _data[0];
    _data[0] = _data.back();
    _data.pop_back();
    std::size_t i = 0;
    const std::size_t n = _data.size();
    for (;;) {
      const std::size_t l = 2 * i + 1, r = l + 1;
      if (l >= n) break;
      std::size_t c = l;
      if (r < n && Less(_data[r], _data[l])) c = r;
      if (!Less(_data[c], _data[i])) break;
      std::swap(_data[c], _data[i]);
      i = c;
    }
    return top;
  }

 private:
  std::vector<HeapNode> _data;
};

struct Field {
  int Cols = 0, Rows = 0;
  std::vector<int> Dist;
  std::vector<GridCoord> Parent;
};

inline Field Build(const BoardModel& board) {
  Field f;
  f.Cols = board.Cols();
  f.Rows = board.Rows();
  const int n = f.Cols * f.Rows;
  f.Dist.assign(static_cast<std::size_t>(n), -1);
  f.Parent.assign(static_cast<std::size_t>(n), GridCoord(-1, -1));
  if (f.Cols < 1 || f.Rows < 1) return f;
  // A state is cell * 5 + a, where a is the arrival direction 0 to 3, or 4 for a start on the
  // border. With 3 columns, cell (0, 1) has index 3 and its start state is 19.
  const int states = n * 5;
  std::vector<int> bestDist(static_cast<std::size_t>(states), -1), bestTurns(static_cast<std::size_t>(states), 0),
      parentState(static_cast<std::size_t>(states), -1);
  MinHeap heap;
  for (int y = 0; y < f.Rows; ++y) {
    for (int x = 0; x < f.Cols; ++x) {
      if (x != 0 && y != 0 && x != f.Cols - 1 && y != f.Rows - 1) continue;
      const FlowCellState k = FlowFieldService::ClassifyCell(board, x, y);
      const int idx = x + y * f.Cols;
      // A solid border cell gets distance 0 but no state. The 0 survives only if no open neighbour
      // enters the cell; otherwise the final loop overwrites it. A hard obstacle stays at -1 until
      // it is entered.
      if (k != FlowCellState::HardObstacle) {
        f.Dist[static_cast<std::size_t>(idx)] = 0;
        f.Parent[static_cast<std::size_t>(idx)] = GridCoord(-1, -1);
      }
      if (k == FlowCellState::EmptyWalkable) {
        const int s = idx * 5 + 4;
        bestDist[static_cast<std::size_t>(s)] = 0;
        bestTurns[static_cast<std::size_t>(s)] = 0;
        heap.Push({0, 0, s});
      }
    }
  }
  while (heap.Count() > 0) {
    const HeapNode node = heap.Pop();
    // Skips outdated entries. Two states of one cell at distance 2 with 1 turn each can enter the
    // same neighbour state: the one that has to turn gives (3, 2), then the one going straight
    // improves it to (3, 1), and the first entry is stale.
    if (node.Dist != bestDist[static_cast<std::size_t>(node.State)] ||
        node.Turns != bestTurns[static_cast<std::size_t>(node.State)])
      continue;
    const int cell = node.State / 5, a = node.State % 5;
    const int x = cell % f.Cols, y = cell / f.Cols;
    for (int i = 0; i < 4; ++i) {
      const int nx = x + FlowFieldService::Dx[static_cast<std::size_t>(i)];
      const int ny = y + FlowFieldService::Dy[static_cast<std::size_t>(i)];
      if (nx < 0 || ny < 0 || nx >= f.Cols || ny >= f.Rows) continue;
      const FlowCellState k = FlowFieldService::ClassifyCell(board, nx, ny);
      const int s = (nx + ny * f.Cols) * 5 + i;
      const int cd = node.Dist + 1;
      // Leaving a start state costs no turn in any direction, as there is no earlier direction to
      // differ from.
      const int ct = node.Turns + ((a != 4 && a != i) ? 1 : 0);
      const std::size_t us = static_cast<std::size_t>(s);
      if (bestDist[us] < 0 || cd < bestDist[us] || (cd == bestDist[us] && ct < bestTurns[us])) {
        bestDist[us] = cd;
        bestTurns[us] = ct;
        parentState[us] = node.State;
        // Cells of every kind can be entered and receive a distance, but only open ones are
        // pushed, so no way leads through a block or a cover.
        if (k == FlowCellState::EmptyWalkable) heap.Push({cd, ct, s});
      }
    }
  }
  for (int idx = 0; idx < n; ++idx) {
    int chosen = -1;
    for (int a = 0; a < 5; ++a) {
      const std::size_t s = static_cast<std::size_t>(idx * 5 + a);
      if (bestDist[s] < 0) continue;
      // The strict comparison keeps the lowest direction index on a full tie. A start state is
      // tested last but still wins, since its distance of 0 is below that of any arrival.
      if (chosen < 0 || bestDist[s] < bestDist[static_cast<std::size_t>(chosen)] ||
          (bestDist[s] == bestDist[static_cast<std::size_t>(chosen)] &&
           bestTurns[s] < bestTurns[static_cast<std::size_t>(chosen)]))
        chosen = static_cast<int>(s);
    }
    if (chosen < 0) continue;
    f.Dist[static_cast<std::size_t>(idx)] = bestDist[static_cast<std::size_t>(chosen)];
    const int ps = parentState[static_cast<std::size_t>(chosen)];
    // Only the parent's cell is kept. On an open 3x3 board the centre's state 20 has parent state
    // 19, and 19 / 5 = 3 gives (0, 1).
    f.Parent[static_cast<std::size_t>(idx)] =
        ps < 0 ? GridCoord(-1, -1) : GridCoord((ps / 5) % f.Cols, (ps / 5) / f.Cols);
  }
  return f;
}

}  // namespace Brindlemoor::Core::Reference
