#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/warehouse/OpsModel.h"
#include "tests/core/warehouse/WarehouseLevel.h"

namespace Brindlemoor::Core {
namespace {

using Testing::WarehouseLevel;
using Ids = std::vector<int>;

TEST(OpsModelSetup, IdsFollowRecordOrderAndColumnsSortByRow) {
  WarehouseLevel lv;
  int lock = lv.Lock(3, 0);
  int back = lv.Shooter(1, 2, 1);
  int front = lv.Shooter(1, 0, 2);
  // Row numbers with gaps and a tie: the tie keeps record order.
  int g0 = lv.Shooter(5, 9, 1);
  int g1 = lv.Shooter(5, 0, 1);
  int g2 = lv.Shooter(5, 4, 1);
  int g3 = lv.Shooter(5, 4, 2);

  OpsModel ops;
  ops.InitLevel(lv.Cfg);

  EXPECT_EQ(lock, 1);
  EXPECT_EQ(back, 2);
  EXPECT_EQ(front, 3);
  EXPECT_EQ(ops.ColumnKeys(), (Ids{1, 3, 5}));
  EXPECT_EQ(ops.GetColumn(1), (Ids{front, back}));
  EXPECT_EQ(ops.GetColumn(3), (Ids{lock}));
  EXPECT_EQ(ops.GetColumn(5), (Ids{g1, g2, g3, g0}));
  EXPECT_TRUE(ops.GetColumn(2).empty());
  EXPECT_EQ(ops.MaxInitialRow, 9);
  EXPECT_EQ(ops.InitialColCount(), 3);
  EXPECT_EQ(ops.GetFirstRowUnitIds(), (Ids{front, lock, g1}));
  EXPECT_EQ(ops.GetWarehouseFirstRowLocks(), (Ids{lock}));

  int col = 0, row = 0;
  ASSERT_TRUE(ops.FindWarehousePos(g0, col, row));
  EXPECT_EQ(col, 5);
  EXPECT_EQ(row, 3);
  EXPECT_FALSE(ops.FindWarehousePos(99, col, row));
  EXPECT_EQ(col, -1);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(ops.GetUnit(99), nullptr);
}

TEST(OpsModelSetup, UnitRecordsAreNormalised) {
  WarehouseLevel lv;
  lv.Cfg.WarehouseUnits.push_back({});
  ShooterUnitConfig& lockRec = lv.Cfg.WarehouseUnits.back();
  lockRec.IsLock = true;
  lockRec.Col = 0;
  lockRec.Row = 0;
  lockRec.BulletCount = 5;
  lockRec.Color = 4;
  int negative = lv.Shooter(1, 0, 2, -4);
  lv.Mystery(0, 0).Mystery(1, 0);

  OpsModel ops;
  ops.InitLevel(lv.Cfg);

  const WarehouseUnitModel* lock = ops.GetUnit(1);
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->IsLock);
  EXPECT_FALSE(lock->IsShooter());
  EXPECT_EQ(lock->InitialAmmo, 0);
  EXPECT_EQ(lock->RemainingAmmo, 0);
  EXPECT_FALSE(lock->IsMystery);
  EXPECT_EQ(lock->Color, 4);
  const WarehouseUnitModel* shooter = ops.GetUnit(negative);
  EXPECT_EQ(shooter->InitialAmmo, 0);
  EXPECT_EQ(shooter->RemainingAmmo, 0);
  EXPECT_EQ(shooter->State, PigState::InWarehouse);
  EXPECT_EQ(shooter->ParkedSlotIndex, -1);
  EXPECT_FLOAT_EQ(shooter->MoveToTrayDuration, 0.22f);
}

TEST(OpsModelSetup, TraySlotCountIsClampedAndUnlocksTheFirstSlots) {
  struct Case {
    int Requested;
    int Expected;
  };
  for (Case c : {Case{3, 5}, Case{12, 8}, Case{6, 6}, Case{-1, 5}, Case{8, 8}}) {
    WarehouseLevel lv;
    lv.Tray(c.Requested);
    OpsModel ops;
    ops.InitLevel(lv.Cfg);
    EXPECT_EQ(ops.AvailableSlotCount, c.Expected) << c.Requested;
    for (int i = 0; i < 8; ++i) {
      const ParkingSlot& slot = ops.TraySlots()[static_cast<std::size_t>(i)];
      EXPECT_EQ(slot.SlotIndex, i);
      EXPECT_EQ(slot.Unlocked, i < c.Expected) << c.Requested << " slot " << i;
      EXPECT_EQ(slot.UnitId, -1);
    }
    EXPECT_EQ(ops.CountAvailableSlots(), c.Expected);
  }
}

TEST(OpsModelSetup, TrayIsUsableBeforeTheFirstLevel) {
  OpsModel ops;
  EXPECT_EQ(ops.AvailableSlotCount, 6);
  EXPECT_EQ(ops.CountAvailableSlots(), 6);
  EXPECT_FALSE(ops.IsParkingTrayFull());
  EXPECT_EQ(ops.ReserveAvailableSlot(), 0);
  ops.ReleaseSlot(0);
  EXPECT_FALSE(ops.CompactTraySlotsLeft());
  EXPECT_TRUE(ops.CollectReviveEntries(2).empty());
  EXPECT_FALSE(ops.TryActivateUnit(1, false, false).ShookRejected);
  EXPECT_FALSE(ops.HasAnyWarehouseUnits());
}

TEST(OpsModelSetup, LevelStartDiscardsThePreviousLevel) {
  WarehouseLevel first;
  int a = first.Shooter(0, 0, 1);
  first.Shooter(0, 1, 2);
  first.Group({{0, 0}, {0, 1}});
  OpsModel ops;
  int compactions = 0;
  ops.OnTrayCompacted = [&](const std::array<int, 8>&) { ++compactions; };
  ops.InitLevel(first.Cfg);
  ASSERT_TRUE(ops.TryActivateUnit(a, false, false).Accepted);
  ASSERT_TRUE(ops.TryExpandTraySlot(3));

  WarehouseLevel second;
  second.Shooter(4, 0, 3);
  ops.InitLevel(second.Cfg);
  EXPECT_EQ(ops.UnitsById().size(), 1u);
  EXPECT_EQ(ops.ColumnKeys(), (Ids{4}));
  EXPECT_TRUE(ops.LinkedGroups().empty());
  EXPECT_EQ(ops.TrayExpandCountUsed, 0);
  EXPECT_EQ(ops.AvailableSlotCount, 6);
  EXPECT_EQ(Testing::SlotUnits(ops), (Ids{-1, -1, -1, -1, -1, -1, -1, -1}));
  // Callbacks survive a level start.
  EXPECT_TRUE(static_cast<bool>(ops.OnTrayCompacted));
}

TEST(OpsModelSetup, LinkedGroupsSkipLocksAndEmptyCellsAndKeepIndicesDense) {
  WarehouseLevel lv;
  lv.Lock(0, 0);
  int a = lv.Shooter(1, 0, 1);
  int b = lv.Shooter(2, 0, 2);
  lv.Group({{0, 0}});                  // only a lock: dropped
  lv.Group({{9, 9}, {1, 0}, {2, 0}});  // an empty cell is skipped
  int solo = lv.Shooter(3, 0, 3);
  lv.Group({{3, 0}});  // a group of one is stored

  OpsModel ops;
  ops.InitLevel(lv.Cfg);

  ASSERT_EQ(ops.LinkedGroups().size(), 2u);
  EXPECT_EQ(ops.LinkedGroups()[0], (Ids{a, b}));
  EXPECT_EQ(ops.LinkedGroups()[1], (Ids{solo}));
  EXPECT_EQ(ops.GetUnit(a)->LinkedGroupId, 0);
  EXPECT_EQ(ops.GetUnit(b)->LinkedGroupId, 0);
  EXPECT_EQ(ops.GetUnit(solo)->LinkedGroupId, 1);
  EXPECT_FALSE(ops.GetUnit(1)->IsLinked());
}

TEST(OpsModelSetup, CellNamedTwiceStaysWithItsFirstGroup) {
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1);
  int b = lv.Shooter(1, 0, 2);
  int c = lv.Shooter(2, 0, 3);
  lv.Group({{0, 0}, {1, 0}, {0, 0}});
  lv.Group({{1, 0}, {2, 0}});

  OpsModel ops;
  ops.InitLevel(lv.Cfg);

  ASSERT_EQ(ops.LinkedGroups().size(), 2u);
  EXPECT_EQ(ops.LinkedGroups()[0], (Ids{a, b}));
  EXPECT_EQ(ops.LinkedGroups()[1], (Ids{c}));
  EXPECT_EQ(ops.GetUnit(b)->LinkedGroupId, 0);

  // The first group goes to the tray as two units in two slots, each slot naming one unit.
  auto result = ops.TryActivateUnit(a, false, false);
  ASSERT_TRUE(result.Accepted);
  EXPECT_EQ(result.ActivatedUnitIds, (Ids{a, b}));
  EXPECT_EQ(Testing::SlotUnits(ops, 3), (Ids{a, b, -1}));
}

// One column of units before the arrangement, by letter: A and B form a group, L is a lock,
// X an unlinked shooter.
struct ArrangeCase {
  std::string Name;
  std::string Column;
  std::string Expected;
};

TEST(OpsModelSetup, LinkedMembersMoveIntoAdjacentRows) {
  const ArrangeCase cases[] = {
      {"unlinked unit between", "AXB", "ABX"},
      {"lock between", "ALB", "ALB"},
      {"lock between, room behind", "ALBX", "XLAB"},
      {"already adjacent", "XAB", "XAB"},
  };
  for (const ArrangeCase& c : cases) {
    WarehouseLevel lv;
    std::map<char, int> ids;
    int row = 0;
    for (char letter : c.Column) {
      ids[letter] = letter == 'L' ? lv.Lock(0, row) : lv.Shooter(0, row, 1);
      if (letter == 'X') lv.Mystery(0, row);
      ++row;
    }
    int aRow = static_cast<int>(c.Column.find('A'));
    int bRow = static_cast<int>(c.Column.find('B'));
    lv.Group({{0, aRow}, {0, bRow}});

    OpsModel ops;
    std::vector<int> revealed;
    ops.OnMysteryPigRevealed = [&](WarehouseUnitModel& u) { revealed.push_back(u.Id); };
    ops.InitLevel(lv.Cfg);

    Ids expected;
    for (char letter : c.Expected) expected.push_back(ids[letter]);
    EXPECT_EQ(ops.GetColumn(0), expected) << c.Name;
    // Every moved unit carries its new row index.
    for (std::size_t r = 0; r < c.Expected.size(); ++r) {
      if (c.Expected[r] != c.Column[r]) {
        EXPECT_EQ(ops.GetUnit(expected[r])->InitialRow, static_cast<int>(r)) << c.Name << " " << c.Expected[r];
      }
    }
    // A hidden unit is revealed exactly when it ends at the front.
    bool xInFront = c.Expected.front() == 'X';
    EXPECT_EQ(revealed, xInFront ? Ids{ids['X']} : Ids{}) << c.Name;
    if (ids.count('X')) {
      EXPECT_EQ(ops.GetUnit(ids['X'])->IsMystery, !xInFront) << c.Name;
    }
  }
}

TEST(OpsModelSetup, ArrangementMovesMembersAcrossColumns) {
  // Column 0: [A, P, Q]; column 1: [X, Y, B]. A at row 0 needs B within one row; B moves up to row 1.
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1);
  int p = lv.Shooter(0, 1, 2);
  int q = lv.Shooter(0, 2, 2);
  int x = lv.Shooter(1, 0, 3);
  int y = lv.Shooter(1, 1, 3);
  int b = lv.Shooter(1, 2, 1);
  lv.Group({{0, 0}, {1, 2}});
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  EXPECT_EQ(ops.GetColumn(0), (Ids{a, p, q}));
  EXPECT_EQ(ops.GetColumn(1), (Ids{x, b, y}));
  EXPECT_EQ(ops.GetUnit(b)->InitialRow, 1);
  EXPECT_EQ(ops.GetUnit(y)->InitialRow, 2);
}

TEST(OpsModelSetup, EarlierGroupIsNeverDisplacedByALaterOne) {
  // Column [A, C, D, B]: group 0 = C, D (already adjacent, settled); group 1 = A, B needs B at
  // row 1 or A at row 2 or 3, which only settled units hold, so group 1 stays where it stands.
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1);
  int c = lv.Shooter(0, 1, 2);
  int d = lv.Shooter(0, 2, 2);
  int b = lv.Shooter(0, 3, 1);
  lv.Group({{0, 1}, {0, 2}});
  lv.Group({{0, 0}, {0, 3}});
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  EXPECT_EQ(ops.GetColumn(0), (Ids{a, c, d, b}));
  EXPECT_EQ(ops.GetUnit(b)->InitialRow, 3);
}

TEST(OpsModelSetup, HugeUnsolvableGroupGivesUpAndStaysWhereItStands) {
  // Eleven members spread over two long columns and a twelfth walled in by locks in a third
  // column, with locks across rows 26 to 28 of the first two: no arrangement exists, and a full
  // search would try millions of placements before saying so.
  WarehouseLevel lv;
  const int rows = 30;
  for (int r = 0; r < rows; ++r) {
    bool wall = r >= 26 && r <= 28;
    for (int c = 0; c < 2; ++c) {
      if (wall) {
        lv.Lock(c, r);
      } else {
        lv.Shooter(c, r, c + 1);
      }
    }
    if (r == 27) {
      lv.Shooter(2, r, 3);
    } else {
      lv.Lock(2, r);
    }
  }
  std::vector<GridCoord> group;
  for (int i = 0; i < 11; ++i) group.emplace_back(i % 2, i * 2);
  group.emplace_back(2, 27);
  lv.Cfg.LinkedPigGroups.push_back(group);

  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  ASSERT_EQ(ops.LinkedGroups().size(), 1u);
  ASSERT_EQ(ops.LinkedGroups()[0].size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    int id = ops.LinkedGroups()[0][i];
    int col = -1, row = -1;
    ASSERT_TRUE(ops.FindWarehousePos(id, col, row));
    EXPECT_EQ(col, group[i].X) << i;
    EXPECT_EQ(row, group[i].Y) << i;
    EXPECT_EQ(ops.GetUnit(id)->InitialRow, group[i].Y) << i;
  }
}

TEST(OpsModelSetup, GroupWhoseRowSearchRunsOutOfBudgetStaysWhereItStands) {
  // Ten members rotate through three open columns, the last two stand in a column of locks
  // with single gaps at rows 5, 8, ..., 20 and a pair of gaps at rows 28 and 29. Only the pair
  // lets those two stand next to each other, and the search, which starts near the front,
  // wastes its whole budget on the single gaps first (a full search would succeed after about
  // 75000 steps). Running out counts as failure: nothing moves.
  WarehouseLevel lv;
  const std::vector<int> gaps{5, 8, 11, 14, 17, 20, 28, 29};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 30; ++r) {
      bool open = c < 3 || std::find(gaps.begin(), gaps.end(), r) != gaps.end();
      if (open) {
        lv.Shooter(c, r, c + 1);
      } else {
        lv.Lock(c, r);
      }
    }
  }
  std::vector<GridCoord> group;
  for (int i = 0; i < 10; ++i) group.emplace_back(i % 3, 2 * i + i % 3);
  group.emplace_back(3, 5);
  group.emplace_back(3, 29);
  lv.Cfg.LinkedPigGroups.push_back(group);

  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  ASSERT_EQ(ops.LinkedGroups().size(), 1u);
  ASSERT_EQ(ops.LinkedGroups()[0].size(), 12u);
  for (std::size_t i = 0; i < group.size(); ++i) {
    int col = -1, row = -1;
    ASSERT_TRUE(ops.FindWarehousePos(ops.LinkedGroups()[0][i], col, row));
    EXPECT_EQ(col, group[i].X) << i;
    EXPECT_EQ(row, group[i].Y) << i;
  }
}

TEST(OpsModelSetup, GroupOfThousandsOfMembersStaysWhereItStands) {
  // One column alternating members and unlinked units: every member could step up one row, so
  // the row search would go one level deeper per member and overflow the stack. The group keeps
  // its places instead.
  WarehouseLevel lv;
  const int members = 10000;
  std::vector<GridCoord> group;
  for (int r = 0; r < 2 * members; ++r) {
    lv.Shooter(0, r, 1 + r % 2, 1);
    if (r % 2 == 0) group.emplace_back(0, r);
  }
  lv.Cfg.LinkedPigGroups.push_back(group);

  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  ASSERT_EQ(ops.LinkedGroups().size(), 1u);
  const std::vector<int>& ids = ops.LinkedGroups()[0];
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(members));
  for (int i : {0, 1, members / 2, members - 1}) {
    int col = -1, row = -1;
    ASSERT_TRUE(ops.FindWarehousePos(ids[static_cast<std::size_t>(i)], col, row));
    EXPECT_EQ(row, 2 * i) << i;
  }
}

TEST(OpsModelSetup, HiddenUnitsAreRevealedOnlyAtTheFront) {
  WarehouseLevel lv;
  int front = lv.Shooter(0, 0, 1);
  int behind = lv.Shooter(0, 1, 1);
  int lock = lv.Lock(1, 0);
  lv.Mystery(0, 0).Mystery(0, 1).Mystery(1, 0).Mystery(7, 7);
  OpsModel ops;
  std::vector<int> revealed;
  ops.OnMysteryPigRevealed = [&](WarehouseUnitModel& u) { revealed.push_back(u.Id); };
  ops.InitLevel(lv.Cfg);
  EXPECT_EQ(revealed, (Ids{front}));
  EXPECT_FALSE(ops.GetUnit(front)->IsMystery);
  EXPECT_TRUE(ops.GetUnit(behind)->IsMystery);
  EXPECT_FALSE(ops.GetUnit(lock)->IsMystery);
  EXPECT_TRUE(ops.RevealMysteryPigsInFirstRow().empty());
}

TEST(OpsModelSetup, WalkProgressIsClampedAndInstantForNoDuration) {
  WarehouseUnitModel u;
  u.MoveToTrayElapsed = 0.11f;
  EXPECT_FLOAT_EQ(u.MoveToTrayProgress(), 0.5f);
  u.MoveToTrayElapsed = 1.0f;
  EXPECT_FLOAT_EQ(u.MoveToTrayProgress(), 1.0f);
  u.MoveToTrayElapsed = -1.0f;
  EXPECT_FLOAT_EQ(u.MoveToTrayProgress(), 0.0f);
  u.MoveToTrayDuration = 0.001f;
  u.MoveToTrayElapsed = 0.0f;
  EXPECT_FLOAT_EQ(u.MoveToTrayProgress(), 1.0f);
}

}  // namespace
}  // namespace Brindlemoor::Core
