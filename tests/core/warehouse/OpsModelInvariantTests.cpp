#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/values/SeededRandom.h"
#include "core/warehouse/OpsModel.h"
#include "tests/core/warehouse/WarehouseLevel.h"

namespace Brindlemoor::Core {
namespace {

using Testing::Breach;
using Testing::WarehouseLevel;

WarehouseLevel RandomLevel(SeededRandom& rng) {
  WarehouseLevel lv;
  lv.Tray(4 + rng.Next(3) * rng.Next(3));  // mostly a small tray, so it fragments
  int cols = 1 + rng.Next(8);
  std::vector<std::pair<int, int>> shooters;
  for (int c = 0; c < cols; ++c) {
    int rows = rng.Next(7);
    for (int r = 0; r < rows; ++r) {
      int row = r * (1 + rng.Next(2));  // gaps in the row numbers
      if (rng.Next(8) == 0) {
        lv.Lock(c * 2, row, rng.Next(4) - 1);
        continue;
      }
      lv.Shooter(c * 2, row, rng.Next(4), rng.Next(5));
      shooters.emplace_back(c * 2, row);
      if (rng.Next(4) == 0) lv.Mystery(c * 2, row);
    }
  }
  int groups = shooters.empty() ? 0 : rng.Next(5);
  for (int g = 0; g < groups; ++g) {
    std::vector<GridCoord> cells;
    int size = 1 + rng.Next(5);
    if (rng.Next(2) == 0) {
      // Front units of neighbouring columns: a group that can go to the tray soon.
      int first = rng.Next(cols);
      for (int c = first; c < first + size && c < cols; ++c) cells.emplace_back(c * 2, 0);
      lv.Cfg.LinkedPigGroups.push_back(cells);
      continue;
    }
    for (int i = 0; i < size; ++i) {
      auto [c, r] = shooters[static_cast<std::size_t>(rng.Next(static_cast<int>(shooters.size())))];
      cells.emplace_back(c, r);  // may repeat a cell, within or across groups
    }
    lv.Cfg.LinkedPigGroups.push_back(cells);
  }
  return lv;
}

// Random play: taps, grabs, walking, workers using ammunition, keys, props and revives, with
// the model's invariants checked after every step.
TEST(OpsModelInvariants, HoldThroughRandomPlay) {
  int compactions = 0, groupActivations = 0;
  for (int seed = 1; seed <= 300; ++seed) {
    SeededRandom rng(static_cast<std::uint64_t>(seed));
    WarehouseLevel lv = RandomLevel(rng);
    OpsModel ops;
    ops.OnTrayCompacted = [&](const std::array<int, 8>&) { ++compactions; };
    ops.InitLevel(lv.Cfg);
    ASSERT_EQ(Breach(ops), "") << "seed " << seed << " after set-up";
    int units = static_cast<int>(ops.UnitsById().size());
    for (int step = 0; step < 200; ++step) {
      int op = rng.Next(12);
      if (op > 8) op = 3;  // workers run more often than anything else happens
      int id = 1 + rng.Next(units + 1);
      switch (op) {
        case 0:
        case 1: {
          bool can = ops.CanActivateUnit(id, op == 1);
          auto result = ops.TryActivateUnit(id, op == 1, false);
          ASSERT_EQ(result.Accepted, can) << "seed " << seed;
          if (result.ActivatedUnitIds.size() > 1) ++groupActivations;
          break;
        }
        case 2:
          ops.StepAnimations(0.1f);
          break;
        case 3: {  // a worker leaves from one slot
          int s = rng.Next(ops.AvailableSlotCount);
          WarehouseUnitModel* u = ops.GetUnit(ops.TraySlots()[static_cast<std::size_t>(s)].UnitId);
          if (!u || u->State != PigState::InTray) break;
          if (u->RemainingAmmo > 0) --u->RemainingAmmo;
          if (u->RemainingAmmo <= 0) ops.DepleteAndRemoveFromTray(u->Id, false);
          break;
        }
        case 4: {
          int lock = ops.MatchFirstRowLockForKey(rng.Next(5) - 1);
          if (lock >= 0) {
            ASSERT_TRUE(ops.RemoveLock(lock));
          }
          break;
        }
        case 5:
          ops.RemovePigsBySuperPig(rng.Next(4));
          break;
        case 6: {
          SeededRandom shuffleRng(static_cast<std::uint64_t>(seed * 1000 + step));
          bool can = ops.CanShuffleWarehouse();
          ASSERT_EQ(ops.ShuffleWarehouse(&shuffleRng), can) << "seed " << seed;
          break;
        }
        case 7:
          for (const ReviveEntry& e : ops.CollectReviveEntries(2)) ops.DepleteAndRemoveFromTray(e.UnitId, true);
          break;
        case 8:
          ops.TryExpandTraySlot(3);
          break;
      }
      ASSERT_EQ(Breach(ops), "") << "seed " << seed << " step " << step << " op " << op;
    }
  }
  // The play must reach the group paths at all (tray packing is rare here; its own tests cover it).
  EXPECT_GT(groupActivations, 100);
  EXPECT_GT(compactions, 0);
}

}  // namespace
}  // namespace Brindlemoor::Core
