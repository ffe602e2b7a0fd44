/*
 * Covers the props and end-of-game tests of OpsModel: shuffling the warehouse, removing a colour,
 * spotting a full tray or a stuck front row, and choosing units for a revive. Each test lays out
 * columns with WarehouseLevel, loads them with InitLevel and moves units to the tray by activating
 * them. An activated unit holds its slot from the start of its walk, and several results depend on
 * whether StepAnimations has let it arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/values/SeededRandom.h"
#include "core/warehouse/OpsModel.h"
#include "tests/core/warehouse/WarehouseLevel.h"

namespace Brindlemoor::Core {
namespace {

using Testing::SlotUnits;
using Testing::WarehouseLevel;
using Ids = std::vector<int>;

TEST(OpsModelShuffle, TwoColoursAlwaysEndExchanged) {
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1, 4);
  int b = lv.Shooter(1, 0, 2, 9);
  for (int seed = 1; seed <= 200; ++seed) {
    // Shuffling changes the units, so each seed starts from a fresh model.
    OpsModel ops;
    ops.InitLevel(lv.Cfg);
    SeededRandom rng(static_cast<std::uint64_t>(seed));
    // A lone draw of 0 or 1 sets the order of two units, and one of the two outcomes leaves them
    // as they were. The model must then exchange them itself, so the result is the same for every
    // seed. Ammunition travels with the colour: a goes from colour 1 with 4 to colour 2 with 9.
    ASSERT_TRUE(ops.ShuffleWarehouse(&rng));
    ASSERT_EQ(ops.GetUnit(a)->Color, 2) << seed;
    ASSERT_EQ(ops.GetUnit(a)->RemainingAmmo, 9) << seed;
    ASSERT_EQ(ops.GetUnit(a)->InitialAmmo, 9) << seed;
    ASSERT_EQ(ops.GetUnit(b)->Color, 1) << seed;
  }
  // Without a generator the model makes its own.
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  ASSERT_TRUE(ops.ShuffleWarehouse());
  EXPECT_EQ(ops.GetUnit(a)->Color, 2);
}

TEST(OpsModelShuffle, OneColourKeepsColoursAndPermutesAmmunition) {
  WarehouseLevel lv;
  lv.Shooter(0, 0, 4, 3);
  lv.Shooter(0, 1, 4, 5);
  lv.Shooter(1, 0, 4, 7);
  for (int seed = 1; seed <= 20; ++seed) {
    OpsModel ops;
    ops.InitLevel(lv.Cfg);
    SeededRandom rng(static_cast<std::uint64_t>(seed));
    ASSERT_TRUE(ops.ShuffleWarehouse(&rng));
    Ids ammo;
    for (const auto& [id, u] : ops.UnitsById()) {
      EXPECT_EQ(u.Color, 4);
      EXPECT_EQ(u.InitialAmmo, u.RemainingAmmo);
      ammo.push_back(u.RemainingAmmo);
    }
    // Which unit receives which amount depends on the seed, so the amounts are compared sorted.
    std::sort(ammo.begin(), ammo.end());
    EXPECT_EQ(ammo, (Ids{3, 5, 7}));
  }
}

TEST(OpsModelShuffle, DrawsOncePerUnitAfterTheFirstInColumnOrder) {
  // Eligible in column order: P (col 0 row 0), Q (col 0 row 1), R (col 2 row 0). The hidden,
  // linked, locked and parked units take no part.
  WarehouseLevel lv;
  // P, Q and R each have ammunition equal to their colour, so a later comparison of the two shows
  // that they moved as a pair.
  int p = lv.Shooter(0, 0, 1, 1);
  int q = lv.Shooter(0, 1, 2, 2);
  int hidden = lv.Shooter(0, 2, 8, 8);
  int r = lv.Shooter(2, 0, 3, 3);
  int lock = lv.Lock(3, 0, 6);
  int l1 = lv.Shooter(4, 0, 9, 9);
  int l2 = lv.Shooter(5, 0, 9, 9);
  int parked = lv.Shooter(6, 0, 5, 5);
  lv.Mystery(0, 2).Group({{4, 0}, {5, 0}});
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  ASSERT_TRUE(ops.TryActivateUnit(parked, false, false).Accepted);

  const std::uint64_t seed = 12345;
  SeededRandom rng(seed);
  ASSERT_TRUE(ops.ShuffleWarehouse(&rng));

  // Replay the draws on a twin generator.
  SeededRandom twin(seed);
  std::vector<int> colours{1, 2, 3};
  // Three units take two draws, below 3 and then below 2. Draws of 0 and 0 turn {1, 2, 3} into {3,
  // 2, 1} and then {2, 3, 1}.
  for (int i = 2; i >= 1; --i) std::swap(colours[static_cast<std::size_t>(i)], colours[static_cast<std::size_t>(twin.Next(i + 1))]);
  // Draws of 2 and 1 swap each element with itself. An unchanged colour order gets its first two
  // exchanged, giving {2, 1, 3}.
  if (colours == std::vector<int>{1, 2, 3}) std::swap(colours[0], colours[1]);
  EXPECT_EQ((Ids{ops.GetUnit(p)->Color, ops.GetUnit(q)->Color, ops.GetUnit(r)->Color}), colours);
  // Equal next outputs show that the model drew exactly as often as the replay; one draw more or
  // less would put the generators out of step.
  EXPECT_EQ(rng.NextUInt32(), twin.NextUInt32());
  for (int id : {p, q, r}) EXPECT_EQ(ops.GetUnit(id)->RemainingAmmo, ops.GetUnit(id)->Color);

  for (int id : {hidden, l1, l2, parked}) {
    // Uses id - 1 as an index, which relies on ids starting at 1 in the order the units were
    // added.
    EXPECT_EQ(ops.GetUnit(id)->Color, lv.Cfg.WarehouseUnits[static_cast<std::size_t>(id - 1)].Color);
  }
  EXPECT_EQ(ops.GetUnit(lock)->Color, 6);
}

TEST(OpsModelShuffle, FewerThanTwoEligibleUnitsRefuse) {
  WarehouseLevel lv;
  int shooter = lv.Shooter(0, 0, 1);
  lv.Lock(1, 0, 2);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  // The lock does not count as eligible, which leaves one unit and nothing to exchange it with.
  EXPECT_FALSE(ops.CanShuffleWarehouse());
  SeededRandom rng(3);
  EXPECT_FALSE(ops.ShuffleWarehouse(&rng));
  EXPECT_EQ(ops.GetUnit(shooter)->Color, 1);
  EXPECT_FALSE(OpsModel::IsShuffleEligible(nullptr));
}

TEST(OpsModelSuperPig, RemovesWarehouseBackToFrontThenTrayUnitsAndRevealsNewFronts) {
  // Column 0: [A (2), H (2, hidden), B (2)]; column 1: [W (2)] walks to the tray first;
  // column 2: lock of colour 2 (untouched); column 3: unit of colour 3.
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 2);
  int h = lv.Shooter(0, 1, 2);
  int b = lv.Shooter(0, 2, 2);
  int w = lv.Shooter(1, 0, 2);
  int lock = lv.Lock(2, 0, 2);
  int other = lv.Shooter(3, 0, 3);
  lv.Mystery(0, 1);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  // This one goes first to take slot 0, so w gets slot 1. No animation is stepped, and both are
  // still walking when the colour is removed.
  ASSERT_TRUE(ops.TryActivateUnit(other, false, false).Accepted);
  ASSERT_TRUE(ops.TryActivateUnit(w, false, false).Accepted);
  std::vector<int> revealed;
  ops.OnMysteryPigRevealed = [&](WarehouseUnitModel& u) { revealed.push_back(u.Id); };

  EXPECT_TRUE(ops.RemovePigsBySuperPig(-1).empty());
  // Column 0 is swept from the back: b goes, h is passed over because it is hidden, then a goes,
  // and the walking w follows from the tray. h is revealed only once it has become the front,
  // after the sweep, so it survives despite having the same colour.
  EXPECT_EQ(ops.RemovePigsBySuperPig(2), (Ids{b, a, w}));
  EXPECT_EQ(ops.GetColumn(0), (Ids{h}));
  EXPECT_EQ(revealed, (Ids{h}));
  EXPECT_FALSE(ops.GetUnit(h)->IsMystery);
  for (int id : {a, b, w}) {
    EXPECT_EQ(ops.GetUnit(id)->State, PigState::Depleted);
    EXPECT_EQ(ops.GetUnit(id)->RemainingAmmo, 0);
  }
  EXPECT_EQ(SlotUnits(ops, 3), (Ids{other, -1, -1}));
  EXPECT_EQ(ops.GetUnit(lock)->State, PigState::InWarehouse);
  // Only the unit of colour 3 is still on its way; w gave up its walk along with its slot.
  EXPECT_EQ(ops.CountMovingToTray(), 1);
}

TEST(OpsModelEndTests, TrayIsFullOnlyWhenNoSlotIsFreeAndNobodyWalks) {
  WarehouseLevel lv;
  lv.Tray(5);
  for (int c = 0; c < 5; ++c) lv.Shooter(c, 0, 1);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  for (int id = 1; id <= 5; ++id) ASSERT_TRUE(ops.TryActivateUnit(id, false, false).Accepted);
  // Slots are taken on activation, so none is free although nobody has arrived. The walk takes
  // longer than 0.1 and is over by 0.3.
  EXPECT_EQ(ops.CountAvailableSlots(), 0);
  EXPECT_FALSE(ops.IsParkingTrayFull());
  ops.StepAnimations(0.1f);
  EXPECT_FALSE(ops.IsParkingTrayFull());
  ops.StepAnimations(0.2f);
  EXPECT_TRUE(ops.IsParkingTrayFull());
}

TEST(OpsModelEndTests, FrontRowDeadlocks) {
  struct Case {
    std::string Name;
    std::string Fronts;  // L lock, U unlinked unit, G member of the one linked group
    int TraySlots;
    int FilledSlots;
    bool Locks;
    bool Linked;
  };
  // Each test needs every front to be of its own kind, so a mixed or empty front row satisfies
  // neither. For the pair, 5 slots with 4 filled leave one, too few for both; 6 slots leave two,
  // enough to move.
  const Case cases[] = {
      {"two locks", "LL", 6, 0, true, false},
      {"lock and unlinked unit", "LU", 6, 0, false, false},
      {"empty warehouse", "", 6, 0, false, false},
      {"group of two, one free slot", "GG", 5, 4, false, true},
      {"group of two, two free slots", "GG", 6, 4, false, false},
      {"group and a lock", "GGL", 5, 4, false, false},
  };
  for (const Case& c : cases) {
    WarehouseLevel lv;
    lv.Tray(c.TraySlots);
    int col = 0;
    std::vector<GridCoord> group;
    for (char f : c.Fronts) {
      if (f == 'L') lv.Lock(col, 0);
      if (f == 'U') lv.Shooter(col, 0, 1);
      if (f == 'G') {
        lv.Shooter(col, 0, 2);
        group.emplace_back(col, 0);
      }
      ++col;
    }
    if (!group.empty()) lv.Cfg.LinkedPigGroups.push_back(group);
    Ids fillers;
    // Fillers stand alone in columns from 20 on and all go to the tray, so they use up slots
    // without adding a front unit.
    for (int i = 0; i < c.FilledSlots; ++i) fillers.push_back(lv.Shooter(20 + i, 0, 3));
    OpsModel ops;
    ops.InitLevel(lv.Cfg);
    for (int id : fillers) ASSERT_TRUE(ops.TryActivateUnit(id, false, false).Accepted) << c.Name;
    ops.StepAnimations(1.0f);

    EXPECT_EQ(ops.IsFirstRowAllLocksDeadlock(), c.Locks) << c.Name;
    EXPECT_EQ(ops.IsFirstRowAllLinkedDeadlock(), c.Linked) << c.Name;
    EXPECT_EQ(ops.HasAnyWarehouseUnits(), !c.Fronts.empty()) << c.Name;
  }
}

TEST(OpsModelEndTests, GroupsWaitingBehindEachOtherAreADeadlock) {
  // Columns 0 [A, Q] and 1 [B, P]: groups {A, P} and {B, Q}, each member behind the other
  // group's front. Column 2 holds a lock.
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1);
  lv.Shooter(0, 1, 2);  // Q
  int b = lv.Shooter(1, 0, 2);
  lv.Shooter(1, 1, 1);  // P
  int lock = lv.Lock(2, 0);
  lv.Group({{0, 0}, {1, 1}}).Group({{1, 0}, {0, 1}});
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  // With the lock the front row is mixed: neither test holds.
  EXPECT_FALSE(ops.IsFirstRowAllLinkedDeadlock());
  EXPECT_FALSE(ops.IsFirstRowAllLocksDeadlock());
  ASSERT_TRUE(ops.RemoveLock(lock));
  EXPECT_TRUE(ops.IsFirstRowAllLinkedDeadlock());
  // A taps in vain because its partner P stands behind B, and B is held up by Q behind A in the
  // same way.
  EXPECT_TRUE(ops.TryActivateUnit(a, false, false).ShookRejected);
  EXPECT_TRUE(ops.TryActivateUnit(b, false, false).ShookRejected);
  // A grab still frees it.
  EXPECT_TRUE(ops.TryActivateUnit(a, true, false).Accepted);
  // With A gone, Q comes to the front beside B. That group now stands wholly in the front row and
  // has free slots to go to.
  EXPECT_FALSE(ops.IsFirstRowAllLinkedDeadlock());
}

TEST(OpsModelRevive, PrefersUnitsWithAmmunitionLeastFirst) {
  WarehouseLevel lv;
  // Colour 10 + c and id c + 1 let the loop below work out every expected field from the slot
  // index.
  for (int c = 0; c < 5; ++c) lv.Shooter(c, 0, 10 + c, 9);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  for (int id = 1; id <= 4; ++id) ASSERT_TRUE(ops.TryActivateUnit(id, false, false).Accepted);
  ops.StepAnimations(1.0f);
  ASSERT_TRUE(ops.TryActivateUnit(5, false, false).Accepted);  // still walking: never chosen
  const int ammo[] = {5, 0, 2, 1};
  // Units were activated in id order into an empty tray, so slot s holds unit s + 1.
  for (int slot = 0; slot < 4; ++slot) ops.GetUnit(slot + 1)->RemainingAmmo = ammo[slot];

  struct Case {
    int MaxRemove;
    Ids Slots;
  };
  // Ammunition by slot is 5, 0, 2, 1. Those with some left come first in rising order, slots 3, 2
  // and 0, and the spent slot 1 comes last. Asking for 9 still gives four because the fifth unit
  // is walking, and zero or a negative limit gives none.
  for (Case c : {Case{2, {3, 2}}, Case{4, {3, 2, 0, 1}}, Case{9, {3, 2, 0, 1}}, Case{0, {}}, Case{-3, {}}}) {
    auto entries = ops.CollectReviveEntries(c.MaxRemove);
    Ids slots;
    for (const ReviveEntry& e : entries) {
      slots.push_back(e.SlotIndex);
      EXPECT_EQ(e.UnitId, e.SlotIndex + 1);
      EXPECT_EQ(e.Color, 10 + e.SlotIndex);
      EXPECT_EQ(e.RemainingAmmo, ammo[e.SlotIndex]);
    }
    EXPECT_EQ(slots, c.Slots) << c.MaxRemove;
  }
  // Choosing changes nothing.
  EXPECT_EQ(ops.GetUnit(1)->State, PigState::InTray);
  EXPECT_EQ(SlotUnits(ops, 5), (Ids{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace Brindlemoor::Core
