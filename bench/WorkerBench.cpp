// The worker simulation draining a whole board into the trains at a fixed frame time:
// target choice scans the board at every spawn and every route asks the flow field.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/board/BoardModel.h"
#include "core/values/LevelConfigData.h"
#include "core/warehouse/OpsModel.h"
#include "core/workers/HamalSimulation.h"
#include "core/workers/TrainController.h"
#include "tests/support/LevelBuilders.h"

namespace {

using namespace Brindlemoor::Core;

// A size x size board of four colours in vertical bands, one unit per colour with exactly
// the ammunition its blocks need.
LevelConfigData MakeLevel(int size) {
  LevelConfigData cfg;
  cfg.BoardCols = size;
  cfg.BoardRows = size;
  cfg.TraySlotCount = 5;
  std::vector<int> count(4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int color = (x * 4) / size;
      ++count[static_cast<size_t>(color)];
      cfg.NormalPixels.push_back(Testing::Block(x, y, color));
    }
  }
  for (int c = 0; c < 4; ++c) cfg.WarehouseUnits.push_back(Testing::Unit(c, 0, c, count[static_cast<size_t>(c)]));
  return cfg;
}

void BM_WorkersDrainBoard(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const LevelConfigData cfg = MakeLevel(size);
  std::vector<Float2> slots;
  for (int i = 0; i < 8; ++i) slots.emplace_back(150.0f + 110.0f * static_cast<float>(i), 600.0f);
  const std::vector<Float2> drops{{300.0f, 420.0f}, {500.0f, 420.0f}, {700.0f, 420.0f}};
  const std::vector<Float2> interiors{{300.0f, 374.0f}, {500.0f, 374.0f}, {700.0f, 374.0f}};

  BoardModel board;
  OpsModel ops;
  TrainController trains;
  HamalSimulation sim(nullptr, board, ops, trains, 42);
  long steps = 0;
  for (auto _ : state) {
    board.LaunchLevel(cfg);
    ops.InitLevel(cfg);
    trains.Init(board.InitialBlockCount(), 0);
    sim.ResetForLevel(0);
    const BoardTransform t = BoardLayoutMath::BuildPixelBoardTransform(size, size, 915, 900, 915, 900);
    sim.ConfigureGeometry(t, Float2(82.5f, 960.0f), &slots, &drops, &interiors, Float2(173, 772), Float2(173, 918));
    for (int id = 1; id <= 4; ++id) ops.TryActivateUnit(id, false, true);
    for (int frame = 0; frame < 1000000 && !trains.AllCompleted(); ++frame) {
      sim.Step(1.0f / 60.0f);
      ++steps;
    }
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
  state.counters["blocks"] = size * size;
}
BENCHMARK(BM_WorkersDrainBoard)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
