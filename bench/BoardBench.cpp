// Flow field, interactive fill and a whole drain of the board, with a plain breadth-first search
// over the same boards as the floor the flow field is measured against.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/board/BoardModel.h"
#include "core/board/FlowField.h"
#include "core/board/FlowFieldService.h"
#include "core/values/LevelConfigData.h"
#include "core/values/SeededRandom.h"
#include "tests/support/LevelBuilders.h"

namespace {

using namespace Brindlemoor::Core;

enum Pattern : int { Open = 0, Dense = 1, Maze = 2 };

// open: a few scattered blocks; dense: blocks everywhere but a fifth of the cells;
// maze: walls of blocks every other row with the gap at alternating ends, one long corridor.
LevelConfigData MakeLevel(Pattern pattern, int size) {
  LevelConfigData cfg;
  cfg.BoardCols = size;
  cfg.BoardRows = size;
  SeededRandom rng(1234u + static_cast<unsigned>(size) * 7u + static_cast<unsigned>(pattern));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      bool block = false;
      switch (pattern) {
        case Open: block = rng.Next(100) < 5; break;
        case Dense: block = rng.Next(100) >= 20; break;
        case Maze: {
          const bool border = x == 0 || y == 0 || x == size - 1 || y == size - 1;
          const bool entrance = x == 0 && y == 1;
          const bool wallRow = y % 2 == 0 && y > 0 && y < size - 1;
          const bool gap = ((y / 2) % 2 == 0) ? x == size - 2 : x == 1;
          block = !entrance && (border || (wallRow && !gap));
          break;
        }
      }
      if (block) cfg.NormalPixels.push_back(Testing::Block(x, y, rng.Next(6)));
    }
  }
  return cfg;
}

const char* PatternName(int p) { return p == Open ? "open" : p == Dense ? "dense" : "maze"; }

void Label(benchmark::State& state) {
  state.SetLabel(std::string(PatternName(static_cast<int>(state.range(0)))) + " " +
                 std::to_string(state.range(1)) + "x" + std::to_string(state.range(1)));
}

void BM_FlowFieldBuildInto(benchmark::State& state) {
  BoardModel board;
  board.LaunchLevel(MakeLevel(static_cast<Pattern>(state.range(0)), static_cast<int>(state.range(1))));
  FlowField field;
  FlowFieldService::BuildInto(board, field);  // give the field its size once
  for (auto _ : state) {
    FlowFieldService::BuildInto(board, field);
    benchmark::DoNotOptimize(field.Dist.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  Label(state);
}

// The floor: distances over the open cells from the open border cells, nothing else. The open
// mask is taken from the board once, outside the timing.
void BM_PlainBfs(benchmark::State& state) {
  BoardModel board;
  board.LaunchLevel(MakeLevel(static_cast<Pattern>(state.range(0)), static_cast<int>(state.range(1))));
  const int cols = board.Cols(), rows = board.Rows();
  const std::size_t n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  std::vector<std::uint8_t> open(n);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      open[static_cast<std::size_t>(x + y * cols)] =
          FlowFieldService::ClassifyCell(board, x, y) == FlowCellState::EmptyWalkable ? 1 : 0;
    }
  }
  std::vector<int> dist(n), queue(n);
  for (auto _ : state) {
    std::fill(dist.begin(), dist.end(), -1);
    std::size_t head = 0, tail = 0;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) {
        if (x != 0 && y != 0 && x != cols - 1 && y != rows - 1) continue;
        const int i = x + y * cols;
        if (open[static_cast<std::size_t>(i)] == 0 || dist[static_cast<std::size_t>(i)] == 0) continue;
        dist[static_cast<std::size_t>(i)] = 0;
        queue[tail++] = i;
      }
    }
    while (head < tail) {
      const int c = queue[head++];
      const int x = c % cols, y = c / cols;
      const int nd = dist[static_cast<std::size_t>(c)] + 1;
      const int next[4] = {x + 1 < cols ? c + 1 : -1, x > 0 ? c - 1 : -1, y + 1 < rows ? c + cols : -1,
                           y > 0 ? c - cols : -1};
      for (int nb : next) {
        if (nb < 0 || open[static_cast<std::size_t>(nb)] == 0 || dist[static_cast<std::size_t>(nb)] >= 0) continue;
        dist[static_cast<std::size_t>(nb)] = nd;
        queue[tail++] = nb;
      }
    }
    benchmark::DoNotOptimize(dist.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  Label(state);
}

void BM_RefreshInteractiveStates(benchmark::State& state) {
  BoardModel board;
  board.LaunchLevel(MakeLevel(static_cast<Pattern>(state.range(0)), static_cast<int>(state.range(1))));
  for (auto _ : state) {
    board.RefreshInteractiveStates();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  Label(state);
}

// A full 64 x 64 board taken apart block by block: each step queries the field, removes the
// nearest reachable block with its whole chain, and so rebuilds the field and refills the states.
void BM_DrainDense64(benchmark::State& state) {
  LevelConfigData cfg;
  cfg.BoardCols = 64;
  cfg.BoardRows = 64;
  SeededRandom rng(99);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) cfg.NormalPixels.push_back(Testing::Block(x, y, rng.Next(6)));
  }
  BoardModel board;
  std::int64_t removals = 0;
  for (auto _ : state) {
    state.PauseTiming();
    board.LaunchLevel(cfg);
    state.ResumeTiming();
    while (board.CountRemainingBlocks() > 0) {
      const FlowField& field = board.GetFlowField();
      const BlockModel* nearest = nullptr;
      int best = -1;
      for (const BlockModel* b : board.ActiveBlocks()) {
        const int d = field.GetDist(GridCoord(b->X, b->Y));
        if (d >= 0 && (best < 0 || d < best)) {
          best = d;
          nearest = b;
          if (d == 0) break;
        }
      }
      if (nearest == nullptr) break;
      board.RemoveCell(GridCoord(nearest->X, nearest->Y), true);
      ++removals;
    }
  }
  state.counters["removals"] = benchmark::Counter(static_cast<double>(removals), benchmark::Counter::kAvgIterations);
}

void BoardArgs(benchmark::internal::Benchmark* b) {
  for (int pattern : {Open, Dense, Maze}) {
    for (int size : {32, 64, 128}) b->Args({pattern, size});
  }
}

BENCHMARK(BM_FlowFieldBuildInto)->Apply(BoardArgs);
BENCHMARK(BM_PlainBfs)->Apply(BoardArgs);
BENCHMARK(BM_RefreshInteractiveStates)->Apply(BoardArgs);
BENCHMARK(BM_DrainDense64)->Unit(benchmark::kMillisecond);

}  // namespace
