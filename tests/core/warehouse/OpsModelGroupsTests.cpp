/*
 * Drives OpsModel through the life of linked groups and of locks. Activating one member sends its
 * whole group towards the tray, stepping the animations parks it, and removal then depends on
 * whether the other members still have ammunition. A group list keeps its index in LinkedGroups
 * even when it is emptied. GroupLevel sets up the linked cases, while the lock tests lay out their
 * own columns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/warehouse/OpsModel.h"
#include "tests/core/warehouse/WarehouseLevel.h"

namespace Brindlemoor::Core {
namespace {

using Testing::SlotUnits;
using Testing::WarehouseLevel;
using Ids = std::vector<int>;

// A linked group of `size` units side by side in columns 0.., each with 3 ammunition, plus an
// unlinked unit in column 9; optionally already parked in slots 0..size-1.
struct GroupLevel {
  OpsModel Ops;
  Ids Members;
  int Loner = 0;

  GroupLevel(int size, bool park) {
    WarehouseLevel lv;
    std::vector<GridCoord> cells;
    for (int c = 0; c < size; ++c) {
      // Colours run from 1 by column, so a test can single out member i by colour i + 1.
      Members.push_back(lv.Shooter(c, 0, c + 1));
      cells.emplace_back(c, 0);
    }
    Loner = lv.Shooter(9, 0, 7);
    lv.Cfg.LinkedPigGroups.push_back(cells);
    Ops.InitLevel(lv.Cfg);
    if (park) {
      // One call on the first member is enough for the group, and a step of 1.0 is long enough for
      // every member to arrive.
      EXPECT_TRUE(Ops.TryActivateUnit(Members[0], false, false).Accepted);
      Ops.StepAnimations(1.0f);
    }
  }

  // Dereferences without a null check, so i must be below the group size. Depleted units can still
  // be looked up.
  WarehouseUnitModel& U(int i) { return *Ops.GetUnit(Members[static_cast<std::size_t>(i)]); }
};

TEST(OpsModelGroups, SpentMemberWaitsForItsGroupThenAllLeave) {
  GroupLevel g(2, true);
  g.U(0).RemainingAmmo = 0;
  // Member 1 still has its 3 ammunition, so the spent member keeps both its state and slot 0.
  g.Ops.DepleteAndRemoveFromTray(g.Members[0], false);
  EXPECT_EQ(g.U(0).State, PigState::InTray);
  EXPECT_EQ(g.U(0).ParkedSlotIndex, 0);
  EXPECT_EQ(SlotUnits(g.Ops, 2), (Ids{g.Members[0], g.Members[1]}));

  g.U(1).RemainingAmmo = 0;
  g.Ops.DepleteAndRemoveFromTray(g.Members[1], false);
  EXPECT_EQ(g.U(0).State, PigState::Depleted);
  EXPECT_EQ(g.U(1).State, PigState::Depleted);
  EXPECT_EQ(g.U(0).ParkedSlotIndex, -1);
  EXPECT_EQ(SlotUnits(g.Ops, 2), (Ids{-1, -1}));
  // The list stays, and a late call changes nothing.
  EXPECT_EQ(g.Ops.LinkedGroups()[0].size(), 2u);
  g.Ops.DepleteAndRemoveFromTray(g.Members[0], false);
  EXPECT_EQ(g.Ops.CountAvailableSlots(), 6);
}

TEST(OpsModelGroups, WalkingMemberIsNotSpent) {
  GroupLevel g(2, false);
  ASSERT_TRUE(g.Ops.TryActivateUnit(g.Members[0], false, false).Accepted);
  // Only member 0 is put in its slot; its partner goes on walking.
  g.Ops.CompleteMoveToTray(g.Members[0]);
  g.U(1).RemainingAmmo = 0;  // still walking
  // Member 0 arrived with 3 ammunition, so the zero read below is set by this call even though the
  // unit stays parked. The partner has none left either, but a walking unit holds the group back.
  g.Ops.DepleteAndRemoveFromTray(g.Members[0], false);
  EXPECT_EQ(g.U(0).State, PigState::InTray);
  EXPECT_EQ(g.U(0).RemainingAmmo, 0);
  EXPECT_EQ(g.U(1).State, PigState::MovingToTray);
}

TEST(OpsModelGroups, UnlinkedUnitLeavesAtOnceWhateverItsAmmunition) {
  GroupLevel g(2, false);
  ASSERT_TRUE(g.Ops.TryActivateUnit(g.Loner, false, false).Accepted);
  g.Ops.StepAnimations(1.0f);
  EXPECT_EQ(g.Ops.GetUnit(g.Loner)->RemainingAmmo, 3);
  g.Ops.DepleteAndRemoveFromTray(g.Loner, false);
  EXPECT_EQ(g.Ops.GetUnit(g.Loner)->State, PigState::Depleted);
  EXPECT_EQ(g.Ops.GetUnit(g.Loner)->RemainingAmmo, 0);
  EXPECT_EQ(g.Ops.TraySlots()[0].UnitId, -1);
  g.Ops.DepleteAndRemoveFromTray(12345, false);  // unknown: ignored
}

TEST(OpsModelGroups, ForcedRemovalFromAParkedGroupOfThree) {
  struct Case {
    std::string Name;
    int OthersAmmo;
    PigState OthersAfter;
    std::size_t ListAfter;
  };
  const Case cases[] = {
      {"others spent: they leave with it", 0, PigState::Depleted, 0},
      {"others still working: they stay a group", 2, PigState::InTray, 2},
  };
  for (const Case& c : cases) {
    GroupLevel g(3, true);
    g.U(1).RemainingAmmo = c.OthersAmmo;
    g.U(2).RemainingAmmo = c.OthersAmmo;
    // The forced flag takes the unit out at once, whatever the others hold. What is left is then
    // judged by itself: with 0 ammunition both leave and the list drops to 0, with 2 they stay and
    // the list holds 2. An ordinary group exit, as in the first test, leaves the list at full
    // length.
    g.Ops.DepleteAndRemoveFromTray(g.Members[0], true);
    EXPECT_EQ(g.U(0).State, PigState::Depleted) << c.Name;
    EXPECT_EQ(g.U(0).LinkedGroupId, -1) << c.Name;
    EXPECT_EQ(g.U(1).State, c.OthersAfter) << c.Name;
    EXPECT_EQ(g.U(2).State, c.OthersAfter) << c.Name;
    EXPECT_EQ(g.Ops.LinkedGroups()[0].size(), c.ListAfter) << c.Name;
    EXPECT_EQ(g.Ops.TraySlots()[0].UnitId, -1) << c.Name;
  }
}

TEST(OpsModelGroups, SuperPigSplitsAGroupStandingInTheWarehouse) {
  // Group of two: the partner becomes an ordinary unit and can be shuffled.
  GroupLevel two(2, false);
  // Only the unlinked unit is eligible at this point and a shuffle needs two. Dissolving the pair
  // supplies the second.
  EXPECT_FALSE(two.Ops.CanShuffleWarehouse());
  EXPECT_EQ(two.Ops.RemovePigsBySuperPig(1), (Ids{two.Members[0]}));
  EXPECT_EQ(two.U(1).LinkedGroupId, -1);
  EXPECT_TRUE(two.Ops.LinkedGroups()[0].empty());
  EXPECT_TRUE(two.Ops.CanShuffleWarehouse());

  // Group of three: the other two stay a group and still go to the tray together.
  GroupLevel three(3, false);
  EXPECT_EQ(three.Ops.RemovePigsBySuperPig(2), (Ids{three.Members[1]}));
  EXPECT_EQ(three.Ops.LinkedGroups()[0], (Ids{three.Members[0], three.Members[2]}));
  auto result = three.Ops.TryActivateUnit(three.Members[2], false, false);
  ASSERT_TRUE(result.Accepted);
  // The ids come back in list order, although the call named the last member.
  EXPECT_EQ(result.ActivatedUnitIds, (Ids{three.Members[0], three.Members[2]}));
}

TEST(OpsModelGroups, KeyOpensTheFirstMatchingFrontLock) {
  WarehouseLevel lv;
  int l1 = lv.Lock(1, 0, 5);
  int l4 = lv.Lock(4, 0, -1);
  int l6 = lv.Lock(6, 0, 2);
  lv.Lock(2, 1, 3);  // not at a front
  lv.Shooter(2, 0, 3);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  struct Case {
    int Key;
    int Expected;
  };
  // A lock of colour -1 takes any key, and an exact match gets no preference: key 2 fits both l4
  // and l6 and gets l4. Key -1 fits every lock, so it gets l1. For key 3 the lock of that colour
  // is behind a shooter, which leaves l4.
  for (Case c : {Case{2, l4}, Case{-1, l1}, Case{5, l1}, Case{3, l4}}) {
    EXPECT_EQ(ops.MatchFirstRowLockForKey(c.Key), c.Expected) << c.Key;
  }
  ASSERT_TRUE(ops.RemoveLock(l4));
  ASSERT_TRUE(ops.RemoveLock(l6));
  EXPECT_EQ(ops.MatchFirstRowLockForKey(3), -1);
  EXPECT_EQ(ops.MatchFirstRowLockForKey(2), -1);
  EXPECT_EQ(ops.MatchFirstRowLockForKey(5), l1);
}

TEST(OpsModelGroups, OpeningALockRevealsTheUnitBehindBeforeReportingTheLock) {
  WarehouseLevel lv;
  int lock = lv.Lock(0, 0, 1);
  int hidden = lv.Shooter(0, 1, 4);
  int shooter = lv.Shooter(1, 0, 4);
  lv.Mystery(0, 1);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  std::vector<std::string> events;
  // Both callbacks append to one list, so the order of the calls can be compared.
  ops.OnMysteryPigRevealed = [&](WarehouseUnitModel& u) { events.push_back("reveal " + std::to_string(u.Id)); };
  ops.OnLockUnlocked = [&](int id) { events.push_back("unlock " + std::to_string(id)); };

  ASSERT_TRUE(ops.RemoveLock(lock));
  EXPECT_EQ(events, (std::vector<std::string>{"reveal " + std::to_string(hidden), "unlock " + std::to_string(lock)}));
  // The opened lock leaves its column but stays in the unit table as depleted.
  EXPECT_EQ(ops.GetColumn(0), (Ids{hidden}));
  EXPECT_EQ(ops.GetUnit(lock)->State, PigState::Depleted);

  events.clear();
  EXPECT_FALSE(ops.RemoveLock(lock));     // already open
  EXPECT_FALSE(ops.RemoveLock(shooter));  // not a lock
  EXPECT_FALSE(ops.RemoveLock(77));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ops.GetUnit(shooter)->State, PigState::InWarehouse);
}

TEST(OpsModelGroups, DetachAndCleanupIgnoreBadGroupIndices) {
  GroupLevel g(2, false);
  // The level has one group, so 0 is the only valid index.
  g.Ops.CleanupLinkedGroupAfterDetach(-1);
  g.Ops.CleanupLinkedGroupAfterDetach(5);
  WarehouseUnitModel stray;
  stray.Id = 500;
  stray.LinkedGroupId = 9;
  // The unit's group id is cleared even though 9 names no list, and the real group keeps both
  // members.
  g.Ops.DetachFromLinkedGroupRaw(stray);
  EXPECT_EQ(stray.LinkedGroupId, -1);
  EXPECT_EQ(g.Ops.LinkedGroups()[0].size(), 2u);
}

}  // namespace
}  // namespace Brindlemoor::Core
