#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/values/GridCoord.h"
#include "core/values/LevelConfigData.h"
#include "core/values/SeededRandom.h"
#include "core/warehouse/OpsModel.h"
#include "tests/support/LevelBuilders.h"

using namespace Brindlemoor::Core;

namespace {

constexpr int Cols = 10;
constexpr int Rows = 30;

// A full 10 by 30 warehouse with a few locks and hidden units and linked groups of 2 to 12
// members on random cells, so most groups need rearranging and some cannot be arranged at all.
LevelConfigData ScatteredGroupsLevel(std::uint64_t seed) {
  SeededRandom rng(seed);
  LevelConfigData cfg;
  cfg.TraySlotCount = 6;
  std::vector<GridCoord> free;
  for (int c = 0; c < Cols; ++c) {
    for (int r = 0; r < Rows; ++r) {
      bool lock = rng.Next(20) == 0;
      // Separate statements: argument evaluation order is unspecified, the level must not be.
      const int color = rng.Next(8);
      const int ammo = 3 + rng.Next(20);
      cfg.WarehouseUnits.push_back(Testing::Unit(c, r, color, ammo, lock));
      if (lock) continue;
      if (rng.Next(10) == 0) cfg.MysteryPigs.emplace_back(c, r);
      free.emplace_back(c, r);
    }
  }
  for (int size = 2; size <= 12; ++size) {
    std::vector<GridCoord> group;
    for (int i = 0; i < size && !free.empty(); ++i) {
      auto k = static_cast<std::size_t>(rng.Next(static_cast<int>(free.size())));
      group.push_back(free[k]);
      free[k] = free.back();
      free.pop_back();
    }
    cfg.LinkedPigGroups.push_back(group);
  }
  return cfg;
}

// Worst case found for the row search: two groups of twelve whose search runs into its node
// budget. Each has ten members rotating through three open columns and its last two in a
// column of locks with single gaps at rows 5, 8, ..., 20 and a pair at rows 28 and 29; the
// search tries the single gaps (hopeless: the two must stand next to each other) for longer
// than its budget allows.
LevelConfigData BudgetBoundLevel() {
  LevelConfigData cfg;
  const std::vector<int> gaps{5, 8, 11, 14, 17, 20, 28, 29};
  for (int c = 0; c < Cols; ++c) {
    for (int r = 0; r < Rows; ++r) {
      bool lock = c % 4 == 3 && std::find(gaps.begin(), gaps.end(), r) == gaps.end();
      cfg.WarehouseUnits.push_back(Testing::Unit(c, r, c % 8, 5, lock));
    }
  }
  for (int g = 0; g < 2; ++g) {
    std::vector<GridCoord> group;
    for (int i = 0; i < 10; ++i) group.emplace_back(4 * g + i % 3, 2 * i + i % 3);
    group.emplace_back(4 * g + 3, 5);
    group.emplace_back(4 * g + 3, 29);
    cfg.LinkedPigGroups.push_back(group);
  }
  return cfg;
}

void BM_WarehouseSetUpScatteredGroups(benchmark::State& state) {
  LevelConfigData cfg = ScatteredGroupsLevel(20261227);
  OpsModel ops;
  for (auto _ : state) {
    ops.InitLevel(cfg);
    benchmark::DoNotOptimize(ops.LinkedGroups().data());
  }
}
BENCHMARK(BM_WarehouseSetUpScatteredGroups)->Unit(benchmark::kMicrosecond);

void BM_WarehouseSetUpBudgetBoundGroups(benchmark::State& state) {
  LevelConfigData cfg = BudgetBoundLevel();
  OpsModel ops;
  for (auto _ : state) {
    ops.InitLevel(cfg);
    benchmark::DoNotOptimize(ops.LinkedGroups().data());
  }
}
BENCHMARK(BM_WarehouseSetUpBudgetBoundGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
