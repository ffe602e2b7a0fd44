/*
 * Drives an OpsModel through the moves between warehouse columns and tray slots: taps, grabs,
 * group placement, packing, reservation, expansion and the timed walk. The tests describe a level
 * with WarehouseLevel, hand its Cfg to InitLevel, and then compare the result lists, slot contents
 * and callbacks. Ids come from the builder calls before set-up, so they depend on the order of
 * those calls. Slots fill from the left, which is why many expectations follow from how many units
 * were activated earlier in the same test.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/warehouse/OpsModel.h"
#include "tests/core/warehouse/WarehouseLevel.h"

namespace Brindlemoor::Core {
namespace {

using Testing::SlotUnits;
using Testing::WarehouseLevel;
using Ids = std::vector<int>;

// Five unlocked slots with parked units in slots 0 and 2 (slot 1 freed again), plus a linked
// group standing in the warehouse: members in column 5 row 0, column 3 rows 0 and 1 (group
// size three), or only the two in column 3.
struct ScatteredTray {
  OpsModel Ops;
  int Left = 0, Gone = 0, Right = 0;
  // G5 stays 0 when only the pair is linked; real ids start at 1, so 0 names no unit.
  int G5 = 0, G3Front = 0, G3Back = 0;
  // One entry per callback. The array index is a slot's old position and the value its new one,
  // with -1 for a slot that held nothing.
  std::vector<std::array<int, 8>> Compactions;

  // Three activations fill slots 0, 1 and 2, then depleting the middle unit opens slot 1. Three
  // slots are free (1, 3 and 4) but the longest run is two, so a group of three needs packing and
  // a group of two does not.
  explicit ScatteredTray(bool groupOfThree) {
    WarehouseLevel lv;
    lv.Tray(5);
    Left = lv.Shooter(0, 0, 1);
    Gone = lv.Shooter(1, 0, 1);
    Right = lv.Shooter(2, 0, 1);
    G3Front = lv.Shooter(3, 0, 2);
    G3Back = lv.Shooter(3, 1, 2);
    if (groupOfThree) {
      G5 = lv.Shooter(5, 0, 2);
      // The cells are listed out of column order on purpose, so a placement that merely followed
      // the group's own list would be noticed.
      lv.Group({{5, 0}, {3, 1}, {3, 0}});
    } else {
      lv.Group({{3, 1}, {3, 0}});
    }
    Ops.InitLevel(lv.Cfg);
    // The lambda holds a pointer to this fixture, so a copied or moved fixture would still record
    // into the old object. Build it in place and leave it there.
    Ops.OnTrayCompacted = [this](const std::array<int, 8>& map) { Compactions.push_back(map); };
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function with a value
    // expression that a constructor does not allow.
    for (int id : {Left, Gone, Right}) EXPECT_TRUE(Ops.TryActivateUnit(id, false, false).Accepted);
    Ops.DepleteAndRemoveFromTray(Gone, false);
    EXPECT_EQ(SlotUnits(Ops, 5), (Ids{Left, -1, Right, -1, -1}));
  }
};

// Packing moves Right from slot 2 to slot 1, which turns the free slots 1, 3 and 4 into the run 2,
// 3, 4. The tapped unit is in column 5, yet it is placed last because members go in by column and
// then by row.
TEST(OpsModelTray, GroupPacksScatteredTrayThenTakesARunInColumnOrder) {
  ScatteredTray t(true);
  auto result = t.Ops.TryActivateUnit(t.G5, false, false);
  ASSERT_TRUE(result.Accepted);
  ASSERT_EQ(t.Compactions.size(), 1u);
  EXPECT_EQ(t.Compactions[0], (std::array<int, 8>{0, -1, 1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(result.ActivatedUnitIds, (Ids{t.G3Front, t.G3Back, t.G5}));
  EXPECT_EQ(result.ReservedSlotIndices, (Ids{2, 3, 4}));
  EXPECT_EQ(SlotUnits(t.Ops, 5), (Ids{t.Left, t.Right, t.G3Front, t.G3Back, t.G5}));
  // The slot and the unit each record the pairing, so packing has to update both; the slot side is
  // compared just above.
  EXPECT_EQ(t.Ops.GetUnit(t.Right)->ParkedSlotIndex, 1);
  // The unit moved by the packing keeps walking; it is still the same state.
  EXPECT_EQ(t.Ops.GetUnit(t.Right)->State, PigState::MovingToTray);
  // A reservation only bridges the time between choosing the slots and filling them. A flag left
  // set would make a slot count as taken after its unit has gone.
  for (const ParkingSlot& s : t.Ops.TraySlots()) EXPECT_FALSE(s.Reserved);
}

// The lone free slot 1 is passed over and the run 3, 4 is used, so Right keeps its place. Tapping
// the rear member still puts the front one in first.
TEST(OpsModelTray, GroupThatFitsBehindScatteredUnitsDoesNotPack) {
  ScatteredTray t(false);
  auto result = t.Ops.TryActivateUnit(t.G3Back, false, false);
  ASSERT_TRUE(result.Accepted);
  EXPECT_TRUE(t.Compactions.empty());
  EXPECT_EQ(result.ActivatedUnitIds, (Ids{t.G3Front, t.G3Back}));
  EXPECT_EQ(result.ReservedSlotIndices, (Ids{3, 4}));
}

// Covers both ways of having nothing to move: no units at all, and units already in slots 0 and 1.
TEST(OpsModelTray, PackingThatMovesNothingRaisesNoCallback) {
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1);
  int b = lv.Shooter(1, 0, 1);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  int calls = 0;
  ops.OnTrayCompacted = [&](const std::array<int, 8>&) { ++calls; };
  EXPECT_FALSE(ops.CompactTraySlotsLeft());  // empty tray
  ASSERT_TRUE(ops.TryActivateUnit(a, false, false).Accepted);
  ASSERT_TRUE(ops.TryActivateUnit(b, false, false).Accepted);
  EXPECT_FALSE(ops.CompactTraySlotsLeft());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(SlotUnits(ops, 3), (Ids{a, b, -1}));
}

// One tap in a small warehouse, with what it must do and whether the side-effect-free twin
// agrees beforehand.
TEST(OpsModelTray, TapOutcomes) {
  // Columns: 0 [F, S, T]; 1 [L] (lock); 2 [A]; 3 [U, P] with A and P linked, so P stands
  // behind an unlinked unit; 4 [M, N] linked in one column; 5 [V, H] with H hidden.
  struct Case {
    std::string Name;
    char Target;
    bool Grab;
    bool Accepted;
    // Set for a refusal that concerns a unit standing in the warehouse. An unknown id leaves both
    // this and Accepted false.
    bool Shook;
    // Units that reach the tray, counting linked partners as well as the target.
    int Placed;
  };
  // A grab lifts the demand for a clear way to the front, for partners too, but does not make a
  // lock movable. N is accepted without a grab because the only unit ahead of it, M, leaves with
  // it; P has the unlinked U ahead, so tapping A is refused.
  const Case cases[] = {
      {"front unit", 'F', false, true, false, 1},
      {"unit at row 1", 'S', false, false, true, 0},
      {"unit at row 1, grabbed", 'S', true, true, false, 1},
      {"lock", 'L', false, false, true, 0},
      {"lock, grabbed", 'L', true, false, true, 0},
      {"partner behind another unit", 'A', false, false, true, 0},
      {"partner behind another unit, grabbed", 'A', true, true, false, 2},
      {"group in one column, tapped from behind", 'N', false, true, false, 2},
      {"hidden unit behind the front", 'H', false, false, true, 0},
      {"hidden unit, grabbed", 'H', true, true, false, 1},
      {"unknown id", '?', false, false, false, 0},
  };
  // Every case gets a fresh level and model, since an accepted tap changes columns and slots for
  // whatever follows.
  for (const Case& c : cases) {
    WarehouseLevel lv;
    std::map<char, int> id;
    id['F'] = lv.Shooter(0, 0, 1);
    id['S'] = lv.Shooter(0, 1, 1);
    id['T'] = lv.Shooter(0, 2, 1);
    id['L'] = lv.Lock(1, 0);
    id['A'] = lv.Shooter(2, 0, 2);
    id['U'] = lv.Shooter(3, 0, 3);
    id['P'] = lv.Shooter(3, 1, 2);
    id['M'] = lv.Shooter(4, 0, 4);
    id['N'] = lv.Shooter(4, 1, 4);
    id['V'] = lv.Shooter(5, 0, 5);
    id['H'] = lv.Shooter(5, 1, 5);
    // Only eleven units are created, so 99 matches none of them.
    id['?'] = 99;
    lv.Group({{2, 0}, {3, 1}}).Group({{4, 0}, {4, 1}}).Mystery(5, 1);
    OpsModel ops;
    ops.InitLevel(lv.Cfg);

    int target = id[c.Target];
    // The query has to run before the real tap: once the unit has left its column the answer would
    // no longer describe the same situation.
    EXPECT_EQ(ops.CanActivateUnit(target, c.Grab), c.Accepted) << c.Name;
    auto result = ops.TryActivateUnit(target, c.Grab, false);
    EXPECT_EQ(result.Accepted, c.Accepted) << c.Name;
    EXPECT_EQ(result.ShookRejected, c.Shook) << c.Name;
    EXPECT_EQ(result.ActivatedUnitIds.size(), static_cast<std::size_t>(c.Placed)) << c.Name;
    // The builder leaves the tray at its default of six open slots. A refused tap must leave all
    // six free, and the grabbed pair leaves four.
    EXPECT_EQ(ops.CountAvailableSlots(), 6 - c.Placed) << c.Name;
    for (const ParkingSlot& s : ops.TraySlots()) EXPECT_FALSE(s.Reserved) << c.Name;
    for (int placed : result.ActivatedUnitIds) {
      const WarehouseUnitModel* u = ops.GetUnit(placed);
      EXPECT_EQ(u->State, PigState::MovingToTray) << c.Name;
      // Placement uncovers a hidden unit, so the grabbed H arrives in the tray with its flag
      // cleared.
      EXPECT_FALSE(u->IsMystery) << c.Name;
      int col = 0, row = 0;
      EXPECT_FALSE(ops.FindWarehousePos(placed, col, row)) << c.Name;
    }
  }
}

// Taking the middle unit closes the gap at once: the last one goes from row 2 to row 1 and the
// front stays put.
TEST(OpsModelTray, GrabFromBehindMovesTheRestForwardAndSecondTapIsIgnored) {
  WarehouseLevel lv;
  int f = lv.Shooter(0, 0, 1);
  int s = lv.Shooter(0, 1, 1);
  int t = lv.Shooter(0, 2, 1);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  ASSERT_TRUE(ops.TryActivateUnit(s, true, false).Accepted);
  EXPECT_EQ(ops.GetColumn(0), (Ids{f, t}));
  // Walking, then parked: a tap concerns no warehouse unit.
  auto again = ops.TryActivateUnit(s, false, false);
  EXPECT_FALSE(again.Accepted);
  // No shake here, unlike a refused tap on a standing unit, because the unit has already left the
  // warehouse.
  EXPECT_FALSE(again.ShookRejected);
  ops.CompleteMoveToTray(s);
  EXPECT_EQ(ops.GetUnit(s)->State, PigState::InTray);
  again = ops.TryActivateUnit(s, true, false);
  EXPECT_FALSE(again.Accepted);
  EXPECT_FALSE(again.ShookRejected);
}

// The reveal happens before the search for a slot and is not taken back when that search fails.
// The unit stays in row 1, now visible.
TEST(OpsModelTray, GrabOnHiddenUnitWithFullTrayRevealsItButShakes) {
  WarehouseLevel lv;
  lv.Tray(5);
  for (int c = 0; c < 5; ++c) lv.Shooter(c, 0, 1);
  int front = lv.Shooter(5, 0, 2);
  int hidden = lv.Shooter(5, 1, 2);
  lv.Mystery(5, 1);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  // Ids 1 to 5 are the units from the loop above, as ids follow the order in which units were
  // added. They use up all five slots.
  for (int id = 1; id <= 5; ++id) ASSERT_TRUE(ops.TryActivateUnit(id, false, false).Accepted);
  std::vector<int> revealed;
  // Attached after the tray is filled, so the list holds only what the grab itself reveals.
  ops.OnMysteryPigRevealed = [&](WarehouseUnitModel& u) { revealed.push_back(u.Id); };

  auto result = ops.TryActivateUnit(hidden, true, false);
  EXPECT_TRUE(result.ShookRejected);
  EXPECT_EQ(result.RevealedMysteryIds, (Ids{hidden}));
  EXPECT_EQ(revealed, (Ids{hidden}));
  EXPECT_FALSE(ops.GetUnit(hidden)->IsMystery);
  EXPECT_EQ(ops.GetColumn(5), (Ids{front, hidden}));
}

// H is revealed because it is about to be placed, Z because the departure of both members brings
// it to the front. The order in the result list must match the order of the callbacks.
TEST(OpsModelTray, GroupRevealsItsHiddenMembersBeforeTheNewFronts) {
  // Column 0: [A, H, Z]: A and H (hidden) linked, Z hidden behind them.
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1);
  int h = lv.Shooter(0, 1, 1);
  int z = lv.Shooter(0, 2, 1);
  lv.Group({{0, 0}, {0, 1}}).Mystery(0, 1).Mystery(0, 2);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  std::vector<std::string> events;
  ops.OnMysteryPigRevealed = [&](WarehouseUnitModel& u) {
    // The state is read inside the callback, which proves that H is announced while it still
    // stands in the warehouse, before it starts walking.
    events.push_back("reveal " + std::to_string(u.Id) + (u.State == PigState::InWarehouse ? " standing" : " placed"));
  };
  auto result = ops.TryActivateUnit(a, false, false);
  ASSERT_TRUE(result.Accepted);
  EXPECT_EQ(result.RevealedMysteryIds, (Ids{h, z}));
  EXPECT_EQ(events, (std::vector<std::string>{"reveal " + std::to_string(h) + " standing",
                                              "reveal " + std::to_string(z) + " standing"}));
}

// All three members stand at the front, so space is the only reason to refuse: three of five slots
// are taken and the group needs three. No member may go in alone.
TEST(OpsModelTray, GroupLargerThanTheFreeSlotsShakesAndReservesNothing) {
  WarehouseLevel lv;
  lv.Tray(5);
  for (int c = 0; c < 3; ++c) lv.Shooter(c, 0, 1);
  int m = lv.Shooter(5, 0, 2);
  lv.Shooter(6, 0, 2);
  lv.Shooter(7, 0, 2);
  lv.Group({{5, 0}, {6, 0}, {7, 0}});
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(ops.TryActivateUnit(id, false, false).Accepted);
  EXPECT_FALSE(ops.CanActivateUnit(m, false));
  auto result = ops.TryActivateUnit(m, false, false);
  EXPECT_TRUE(result.ShookRejected);
  EXPECT_EQ(ops.CountAvailableSlots(), 2);
  for (const ParkingSlot& s : ops.TraySlots()) EXPECT_FALSE(s.Reserved);
  // The tapped member is still in its column, so the refusal did not half-move the group.
  EXPECT_TRUE(ops.IsInFirstRow(m));
}

// A walk lasts 0.22 seconds by default. Steps of 0.1 give 0.1, 0.2 and then about 0.3, so the
// third step is the first to pass the end.
TEST(OpsModelTray, WalkEndsOnTheThirdTenthOfASecond) {
  WarehouseLevel lv;
  int a = lv.Shooter(0, 0, 1);
  int b = lv.Shooter(1, 0, 1);
  OpsModel ops;
  ops.InitLevel(lv.Cfg);
  ASSERT_TRUE(ops.TryActivateUnit(a, false, false).Accepted);
  ASSERT_TRUE(ops.TryActivateUnit(b, false, true).Accepted);  // instant park
  EXPECT_EQ(ops.GetUnit(b)->State, PigState::InTray);

  const WarehouseUnitModel& u = *ops.GetUnit(a);
  // Zero and negative steps must leave the elapsed time alone; otherwise a walk could run
  // backwards.
  ops.StepAnimations(0.0f);
  ops.StepAnimations(-0.5f);
  EXPECT_EQ(u.MoveToTrayElapsed, 0.0f);
  // Only the first unit is counted, because the second was parked at once and skipped the walk.
  EXPECT_EQ(ops.CountMovingToTray(), 1);
  ops.StepAnimations(0.1f);
  EXPECT_EQ(u.State, PigState::MovingToTray);
  ops.StepAnimations(0.1f);
  EXPECT_EQ(u.State, PigState::MovingToTray);
  ops.StepAnimations(0.1f);
  EXPECT_EQ(u.State, PigState::InTray);
  EXPECT_GT(u.MoveToTrayElapsed, 0.22f);  // not clamped
  // Elapsed time is about 0.3 of 0.22, a ratio near 1.36, and progress caps it at 1.
  EXPECT_FLOAT_EQ(u.MoveToTrayProgress(), 1.0f);
  EXPECT_EQ(u.ParkedSlotIndex, 0);
  EXPECT_EQ(ops.TraySlots()[0].UnitId, a);
  EXPECT_EQ(ops.CountMovingToTray(), 0);
}

// Two limits apply, and either one is enough to refuse. With six slots and a limit of 1 the second
// try fails on the limit; with eight slots even the first fails although no expansion was used;
// from five slots, three tries reach eight.
TEST(OpsModelTray, ExpansionStopsAtItsLimitAndAtEightSlots) {
  struct Case {
    int TraySlots;
    int Limit;
    int Tries;
    std::vector<bool> Results;
    int FinalSlots;
  };
  const Case cases[] = {
      {6, 1, 2, {true, false}, 7},
      {8, 3, 2, {false, false}, 8},
      {5, 3, 4, {true, true, true, false}, 8},
      {5, 0, 1, {false}, 5},
  };
  for (const Case& c : cases) {
    WarehouseLevel lv;
    lv.Tray(c.TraySlots);
    OpsModel ops;
    ops.InitLevel(lv.Cfg);
    std::vector<bool> results;
    for (int i = 0; i < c.Tries; ++i) results.push_back(ops.TryExpandTraySlot(c.Limit));
    EXPECT_EQ(results, c.Results) << c.TraySlots << "/" << c.Limit;
    EXPECT_EQ(ops.AvailableSlotCount, c.FinalSlots);
    // The last counted slot must really be open, so the count and the unlock flags grow together.
    EXPECT_EQ(ops.TraySlots()[static_cast<std::size_t>(c.FinalSlots - 1)].Unlocked, true);
  }
}

TEST(OpsModelTray, ReservationEdges) {
  OpsModel ops;
  // The temporary builder lives until the end of this statement, which covers the whole InitLevel
  // call.
  ops.InitLevel(WarehouseLevel().Tray(5).Cfg);
  // Zero, a negative count and more than the five open slots all give an empty list and reserve
  // nothing, as the count afterwards shows.
  EXPECT_TRUE(ops.ReserveContiguousSlots(0).empty());
  EXPECT_TRUE(ops.ReserveContiguousSlots(-2).empty());
  EXPECT_TRUE(ops.ReserveContiguousSlots(6).empty());
  EXPECT_EQ(ops.CountAvailableSlots(), 5);

  // Reservation looks at the slots alone, so made-up ids without units are enough to occupy them.
  // Slots 0, 1 and 3 remain free, with a longest run of two.
  ops.TraySlots()[2].UnitId = 42;
  ops.TraySlots()[4].UnitId = 43;
  EXPECT_TRUE(ops.ReserveContiguousSlots(3).empty());  // no partial run is left reserved
  EXPECT_EQ(ops.CountAvailableSlots(), 3);
  EXPECT_EQ(ops.ReserveContiguousSlots(2), (Ids{0, 1}));
  EXPECT_EQ(ops.ReserveAvailableSlot(), 3);
  // Slots 0, 1 and 3 are reserved but hold no unit yet, and they still count as unavailable.
  EXPECT_EQ(ops.ReserveAvailableSlot(), -1);

  // Indices just outside 0 to 7 are ignored, so the count stays at zero.
  ops.ReleaseSlot(8);
  ops.ReleaseSlot(-1);
  EXPECT_EQ(ops.CountAvailableSlots(), 0);
  // Release empties the slot but keeps it unlocked, which makes it available again.
  ops.ReleaseSlot(2);
  EXPECT_EQ(ops.TraySlots()[2].UnitId, -1);
  EXPECT_TRUE(ops.TraySlots()[2].Unlocked);
  EXPECT_EQ(ops.CountAvailableSlots(), 1);
}

}  // namespace
}  // namespace Brindlemoor::Core
