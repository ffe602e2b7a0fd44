#include <benchmark/benchmark.h>

#include <vector>

#include "core/values/GridCoord.h"
#include "core/values/LevelConfigData.h"
#include "core/values/SeededRandom.h"
#include "core/warehouse/OpsModel.h"

using namespace Brindlemoor::Core;

namespace {

constexpr int Cols = 10;
constexpr int Rows = 30;

ShooterUnitConfig Unit(bool lock, int col, int row, int color, int ammo) {
  ShooterUnitConfig u;
  u.IsLock = lock;
  u.Col = col;
  u.Row = row;
  u.Color = color;
  u.BulletCount = ammo;
  return u;
}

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
      cfg.WarehouseUnits.push_back(Unit(lock, c, r, rng.Next(8), 3 + rng.Next(20)));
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

// Worst case: three groups of twelve that cannot be arranged. Each uses a pair of columns for
// eleven members, alternating between them (so every member has three open rows), with a wall
// of locks across rows 26 to 28, and a third column of locks around its last member at row 27.
// Every one of these row searches runs to its budget.
LevelConfigData UnsolvableGroupsLevel() {
  LevelConfigData cfg;
  for (int c = 0; c < Cols; ++c) {
    for (int r = 0; r < Rows; ++r) {
      bool walled = c % 3 == 2 && c < 9 ? r != 27 : (r >= 26 && r <= 28);
      cfg.WarehouseUnits.push_back(Unit(walled && c < 9, c, r, c % 8, 5));
    }
  }
  for (int g = 0; g < 3; ++g) {
    std::vector<GridCoord> group;
    for (int i = 0; i < 11; ++i) group.emplace_back(3 * g + i % 2, 2 * i);
    group.emplace_back(3 * g + 2, 27);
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

void BM_WarehouseSetUpUnsolvableGroups(benchmark::State& state) {
  LevelConfigData cfg = UnsolvableGroupsLevel();
  OpsModel ops;
  for (auto _ : state) {
    ops.InitLevel(cfg);
    benchmark::DoNotOptimize(ops.LinkedGroups().data());
  }
}
BENCHMARK(BM_WarehouseSetUpUnsolvableGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
