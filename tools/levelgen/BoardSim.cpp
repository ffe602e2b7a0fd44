/*
 * Simulates a board on a flat grid, cell = x + y * columns with row 0 at the bottom, and answers
 * which blocks can be lifted. A cell's state is spread over parallel arrays: its block colour, how
 * many covers lie on it and how many live pipes stand on it. The constructor fills them from the
 * level, and Remove then changes them step by step. Changes to these arrays mark the reach map
 * dirty, and the queries rebuild it on demand, so a run of changes costs one flood fill at the
 * next query.
 */
#include "BoardSim.h"

#include <algorithm>
#include <deque>

namespace Brindlemoor::LevelGen {

namespace {
constexpr int kDx[4] = {0, 0, -1, 1};  // up, down, left, right
constexpr int kDy[4] = {1, -1, 0, 0};
}  // namespace

BoardSim::BoardSim(const LevelSource& level)
    : _cols(std::max(1, level.Cols)), _rows(std::max(1, level.Rows)) {
  size_t n = static_cast<size_t>(_cols * _rows);
  _block = level.Pixels;
  // A short pixel list is padded with empty cells and a long one is cut, so each array has exactly
  // n entries and a cell index fits them all.
  _block.resize(n, -1);
  _coverCount.assign(n, 0);
  _owner.assign(n, -1);
  _pipeCount.assign(n, 0);

  for (const auto& p : level.Pipes) {
    Pipe pipe;
    pipe.X = p.X;
    pipe.Y = p.Y;
    pipe.Width = std::max(1, p.Width);
    pipe.Stages = p.Stages;
    pipe.Index = 0;
    // Skips leading stages without content; a pipe with no usable stage stays dead and takes up no
    // cells. This has to come before RebuildPipeCells, which counts live pipes only.
    AdvancePipe(pipe, false);
    _pipes.push_back(pipe);
  }
  RebuildPipeCells();

  for (const auto& m : level.MysteryMasks) {
    int id = static_cast<int>(_masks.size());
    _masks.push_back({m, true});
    Footprint(m, +1);
    // Where masks overlap, the later one overwrites the owner, while the cover count above still
    // holds both.
    for (int y = m.Y; y < m.Y + m.Height; ++y)
      for (int x = m.X; x < m.X + m.Width; ++x)
        if (OnBoard(x, y)) _owner[static_cast<size_t>(Index(x, y))] = id;
  }
  for (const auto& g : level.GiftBoxes) {
    // A count of 0 acts like 1: the box stays shut until the next removal of its colour, because
    // counters are tested only in Remove.
    _gifts.push_back({g.Area, true, g.Color, std::max(0, g.Count), true});
    Footprint(g.Area, +1);
  }
  for (const auto& b : level.Biscuits) {
    _biscuits.push_back({b.Area, false, -1, std::max(0, b.Count), true});
    Footprint(b.Area, +1);
  }
  for (const auto& k : level.Keys) _keys.push_back(k.Area);
}

// With stage sizes 2, 0, 3 the pipe starts at stage 0 with Left 2. The first use leaves 1; the
// second moves on, skips the empty stage and loads stage 2 with Left 3.
void BoardSim::AdvancePipe(Pipe& p, bool consumed) {
  // Moves to the first usable stage from p.Index (after it when the current one ran out).
  if (consumed) {
    if (--p.Left > 0) return;
    ++p.Index;
  }
  p.Alive = false;
  p.Left = 0;
  for (; p.Index < p.Stages.size(); ++p.Index) {
    if (p.Stages[p.Index].Hp >= 1) {
      p.Alive = true;
      p.Left = p.Stages[p.Index].Hp;
      return;
    }
  }
}

void BoardSim::Footprint(const Rect& r, int delta) {
  for (int y = r.Y; y < r.Y + r.Height; ++y)
    for (int x = r.X; x < r.X + r.Width; ++x)
      if (OnBoard(x, y)) {
        int& c = _coverCount[static_cast<size_t>(Index(x, y))];
        // A count instead of a flag lets covers overlap: a cell under two covers stays covered
        // until both are gone.
        c = std::max(0, c + delta);
      }
  _reachDirty = true;
}

void BoardSim::RebuildPipeCells() {
  std::fill(_pipeCount.begin(), _pipeCount.end(), 0);
  for (const auto& p : _pipes) {
    if (!p.Alive) continue;
    for (int y = p.Y; y < p.Y + p.Width; ++y)
      for (int x = p.X; x < p.X + p.Width; ++x)
        if (OnBoard(x, y)) ++_pipeCount[static_cast<size_t>(Index(x, y))];
  }
  _reachDirty = true;
}

bool BoardSim::IsWalkable(int cell) const {
  size_t i = static_cast<size_t>(cell);
  return _block[i] < 0 && _coverCount[i] == 0 && _pipeCount[i] == 0;
}

// Breadth-first fill that starts from all walkable rim cells at once, since workers come in from
// outside. It is const and writes only the mutable cache.
void BoardSim::ComputeReach() const {
  if (!_reachDirty) return;
  _reach.assign(_block.size(), 0);
  std::deque<int> queue;
  for (int y = 0; y < _rows; ++y)
    for (int x = 0; x < _cols; ++x) {
      bool border = x == 0 || y == 0 || x == _cols - 1 || y == _rows - 1;
      int i = Index(x, y);
      if (border && IsWalkable(i)) {
        _reach[static_cast<size_t>(i)] = 1;
        queue.push_back(i);
      }
    }
  while (!queue.empty()) {
    int i = queue.front();
    queue.pop_front();
    int x = i % _cols, y = i / _cols;
    for (int d = 0; d < 4; ++d) {
      int nx = x + kDx[d], ny = y + kDy[d];
      if (!OnBoard(nx, ny)) continue;
      int j = Index(nx, ny);
      if (_reach[static_cast<size_t>(j)] || !IsWalkable(j)) continue;
      // Marked when queued, not when taken out, so no cell enters the queue twice.
      _reach[static_cast<size_t>(j)] = 1;
      queue.push_back(j);
    }
  }
  _reachDirty = false;
}

bool BoardSim::IsCarriable(int cell) const {
  size_t i = static_cast<size_t>(cell);
  if (_block[i] < 0 || _coverCount[i] != 0 || _pipeCount[i] != 0) return false;
  ComputeReach();
  int x = cell % _cols, y = cell / _cols;
  // A rim block needs no open neighbour, because the outside itself counts as a way in.
  if (x == 0 || y == 0 || x == _cols - 1 || y == _rows - 1) return true;
  for (int d = 0; d < 4; ++d) {
    int nx = x + kDx[d], ny = y + kDy[d];
    if (OnBoard(nx, ny) && _reach[static_cast<size_t>(Index(nx, ny))]) return true;
  }
  return false;
}

std::vector<int> BoardSim::CarriableCells() const {
  std::vector<int> cells;
  for (int i = 0; i < _cols * _rows; ++i)
    if (IsCarriable(i)) cells.push_back(i);
  return cells;
}

void BoardSim::Open(Unlock& u) {
  u.Alive = false;
  Footprint(u.Area, -1);
}

// The order is fixed: reveal masks, count down biscuits, then gifts, then refill from a pipe. The
// caller passes a carriable cell, as nothing is checked here.
int BoardSim::Remove(int cell) {
  size_t ci = static_cast<size_t>(cell);
  int color = _block[ci];
  _block[ci] = -1;
  _reachDirty = true;
  int x = cell % _cols, y = cell / _cols;

  // Masks owning a neighbour are revealed as a whole.
  for (int d = 0; d < 4; ++d) {
    int nx = x + kDx[d], ny = y + kDy[d];
    if (!OnBoard(nx, ny)) continue;
    int owner = _owner[static_cast<size_t>(Index(nx, ny))];
    if (owner < 0 || !_masks[static_cast<size_t>(owner)].Alive) continue;
    Mask& m = _masks[static_cast<size_t>(owner)];
    m.Alive = false;
    Footprint(m.Area, -1);
    for (auto& o : _owner)
      if (o == owner) o = -1;
  }

  for (auto* list : {&_biscuits, &_gifts}) {
    // Counters are all lowered first and the finished ones opened afterwards. Biscuits count each
    // removal, gift boxes only those of their own colour.
    std::vector<Unlock*> opening;
    for (auto& u : *list) {
      if (!u.Alive || (u.GiftBox && u.Color != color)) continue;
      u.Remaining = std::max(0, u.Remaining - 1);
      if (u.Remaining <= 0) opening.push_back(&u);
    }
    for (auto* u : opening) Open(*u);
  }

  for (auto& p : _pipes) {
    if (!p.Alive || p.CurrentColor() != color) continue;
    AdvancePipe(p, true);
    // Only a pipe that has run dry gives its cells back; a change of stage leaves them occupied.
    if (!p.Alive) RebuildPipeCells();
    // The refill has the colour just lifted, so the block total stays the same and the pipe
    // content drops by one. The reach map is already marked dirty above.
    _block[ci] = color;
    break;
  }
  return color;
}

int BoardSim::RemainingBlocks() const {
  return static_cast<int>(std::count_if(_block.begin(), _block.end(), [](int c) { return c >= 0; }));
}

int BoardSim::RemainingPipeContent() const {
  int sum = 0;
  for (const auto& p : _pipes) {
    if (!p.Alive) continue;
    sum += p.Left;
    // The current stage counts with Left, not its full Hp: 1 left of the current stage and a later
    // stage of 3 give 4.
    for (size_t i = p.Index + 1; i < p.Stages.size(); ++i) sum += std::max(0, p.Stages[i].Hp);
  }
  return sum;
}

std::vector<int> BoardSim::LaterPipeStageColors() const {
  std::vector<int> colors;
  for (const auto& p : _pipes) {
    if (!p.Alive) continue;
    for (size_t i = p.Index + 1; i < p.Stages.size(); ++i)
      if (p.Stages[i].Color != p.CurrentColor() &&
          std::find(colors.begin(), colors.end(), p.Stages[i].Color) == colors.end())
        colors.push_back(p.Stages[i].Color);
  }
  return colors;
}

bool BoardSim::IsKeyFree(size_t key) const {
  ComputeReach();
  const Rect& r = _keys[key];
  int w = std::max(1, r.Width), h = std::max(1, r.Height);
  auto freeCell = [&](int nx, int ny) {
    // A key lying against the board's edge is therefore free from the start.
    if (!OnBoard(nx, ny)) return true;
    int i = Index(nx, ny);
    if (_block[static_cast<size_t>(i)] >= 0) return false;
    if (_reach[static_cast<size_t>(i)]) return true;
    // A pipe or covered cell has a way when it borders the open area (or, uncovered, the rim).
    bool border = nx == 0 || ny == 0 || nx == _cols - 1 || ny == _rows - 1;
    if (border && _coverCount[static_cast<size_t>(i)] == 0) return true;
    for (int d = 0; d < 4; ++d) {
      int ax = nx + kDx[d], ay = ny + kDy[d];
      if (OnBoard(ax, ay) && _reach[static_cast<size_t>(Index(ax, ay))]) return true;
    }
    return false;
  };
  // Tests the cells directly above and below the rectangle, then those to its left and right;
  // cells touching only a corner don't count.
  for (int x = r.X; x < r.X + w; ++x)
    if (freeCell(x, r.Y + h) || freeCell(x, r.Y - 1)) return true;
  for (int y = r.Y; y < r.Y + h; ++y)
    if (freeCell(r.X - 1, y) || freeCell(r.X + w, y)) return true;
  return false;
}

}  // namespace Brindlemoor::LevelGen
