// Flow field, interactive fill and a whole drain of the board, with a plain breadth-first search
// over the same boards as the floor the flow field is measured against.

#include <benchmark/benchmark.h>

#include <chrono>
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

// The floor: distances over the open cells from the open border cells, nothing else.
struct PlainBfs {
  int Cols = 0, Rows = 0;
  std::vector<std::uint8_t> Open;
  std::vector<int> Dist, Queue;

  // The open mask of the board as it is now (not part of the search's time).
  void TakeBoard(const BoardModel& board) {
    Cols = board.Cols();
    Rows = board.Rows();
    const std::size_t n = static_cast<std::size_t>(Cols) * static_cast<std::size_t>(Rows);
    Open.resize(n);
    Dist.resize(n);
    Queue.resize(n);
    for (int y = 0; y < Rows; ++y) {
      for (int x = 0; x < Cols; ++x) {
        Open[static_cast<std::size_t>(x + y * Cols)] =
            FlowFieldService::ClassifyCell(board, x, y) == FlowCellState::EmptyWalkable ? 1 : 0;
      }
    }
  }

  void Run() {
    const int cols = Cols, rows = Rows;
    std::vector<std::uint8_t>& open = Open;
    std::vector<int>& dist = Dist;
    std::vector<int>& queue = Queue;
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
};

void BM_PlainBfs(benchmark::State& state) {
  BoardModel board;
  board.LaunchLevel(MakeLevel(static_cast<Pattern>(state.range(0)), static_cast<int>(state.range(1))));
  PlainBfs bfs;
  bfs.TakeBoard(board);
  for (auto _ : state) bfs.Run();
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  Label(state);
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One step of taking a board apart as the workers do: a block picked at random among those the
// field reaches is removed with its whole chain. The board starts again when nothing is left.
GridCoord PickReachableBlock(BoardModel& board, const LevelConfigData& cfg, SeededRandom& rng) {
  std::vector<GridCoord> reachable;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const FlowField& field = board.GetFlowField();
    for (const BlockModel* b : board.ActiveBlocks()) {
      if (field.GetDist(GridCoord(b->X, b->Y)) >= 0) reachable.emplace_back(b->X, b->Y);
    }
    if (!reachable.empty()) break;
    board.LaunchLevel(cfg);
  }
  return reachable[static_cast<std::size_t>(rng.Next(static_cast<int>(reachable.size())))];
}

// One reachable block removed a step (range 2: 0 the board updates from the changed cells, 1 it
// rebuilds in full), the timed part against a plain breadth-first search of the same board after
// the same removal, in the same iteration: bfs_ratio is timed part over search time.
enum class TimedPart { FieldAfterRemoval, RemovalChain };

void RemovalAgainstPlainBfs(benchmark::State& state, TimedPart timed) {
  const LevelConfigData cfg = MakeLevel(static_cast<Pattern>(state.range(0)), static_cast<int>(state.range(1)));
  BoardModel board;
  board.ForceFullRebuilds = state.range(2) == 1;
  board.LaunchLevel(cfg);
  SeededRandom rng(4711);
  PlainBfs bfs;
  double timedSeconds = 0, bfsSeconds = 0;
  for (auto _ : state) {
    const GridCoord c = PickReachableBlock(board, cfg, rng);
    if (timed == TimedPart::FieldAfterRemoval) board.RemoveCell(c, false);
    const auto t0 = std::chrono::steady_clock::now();
    if (timed == TimedPart::FieldAfterRemoval) {
      benchmark::DoNotOptimize(board.GetFlowField().Dist.data());
    } else {
      board.RemoveCell(c, false);
    }
    const auto t1 = std::chrono::steady_clock::now();
    bfs.TakeBoard(board);
    const auto t2 = std::chrono::steady_clock::now();
    bfs.Run();
    const auto t3 = std::chrono::steady_clock::now();
    timedSeconds += Seconds(t0, t1);
    bfsSeconds += Seconds(t2, t3);
    state.SetIterationTime(Seconds(t0, t1));
  }
  state.counters["bfs_ratio"] = bfsSeconds > 0 ? timedSeconds / bfsSeconds : 0;
  state.counters["bfs_ns"] = 1e9 * bfsSeconds / static_cast<double>(state.iterations());
  state.SetLabel(std::string(PatternName(static_cast<int>(state.range(0)))) + " " + std::to_string(state.range(1)) +
                 (state.range(2) == 1 ? " full" : " updated"));
}

// The time to bring the field up to date after one removal.
void BM_FlowFieldAfterRemoval(benchmark::State& state) { RemovalAgainstPlainBfs(state, TimedPart::FieldAfterRemoval); }

// The removal chain itself, whose one costly step is the interactive fill (the field is built
// lazily, so it is not part of this).
void BM_RemovalChain(benchmark::State& state) { RemovalAgainstPlainBfs(state, TimedPart::RemovalChain); }

// The whole fill; after a removal the board only redoes the part around the changed cells
// (BM_RemovalChain).
void BM_RefreshInteractiveStates(benchmark::State& state) {
  BoardModel board;
  board.ForceFullRebuilds = true;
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

void UpdateArgs(benchmark::internal::Benchmark* b) {
  for (int pattern : {Open, Dense, Maze}) {
    for (int size : {32, 64, 128}) {
      for (int full : {0, 1}) b->Args({pattern, size, full});
    }
  }
}

BENCHMARK(BM_FlowFieldBuildInto)->Apply(BoardArgs);
BENCHMARK(BM_FlowFieldAfterRemoval)->Apply(UpdateArgs)->UseManualTime()->Iterations(3000);
BENCHMARK(BM_RemovalChain)->Apply(UpdateArgs)->UseManualTime()->Iterations(3000);
BENCHMARK(BM_PlainBfs)->Apply(BoardArgs);
BENCHMARK(BM_RefreshInteractiveStates)->Apply(BoardArgs);
BENCHMARK(BM_DrainDense64)->Unit(benchmark::kMillisecond);

}  // namespace
