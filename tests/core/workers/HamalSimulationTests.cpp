#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/StateDigest.h"
#include "tests/core/workers/WorkerWorld.h"

using namespace Brindlemoor::Core;
using namespace Brindlemoor::Core::Testing;

namespace {

// Gives -1 for an empty slot. The index goes unchecked into the slot list, so it must name an
// existing slot.
int UnitIdInSlot(const OpsModel& ops, int slot) { return ops.TraySlots()[static_cast<size_t>(slot)].UnitId; }

// The size check comes first because the loop indexes both lists by the expected length. A failed
// ASSERT leaves only this helper, so the calling test carries on after it.
void ExpectPathNear(const std::vector<Float2>& actual, const std::vector<Float2>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(actual[i].X, expected[i].X) << "point " << i;
    EXPECT_FLOAT_EQ(actual[i].Y, expected[i].Y) << "point " << i;
  }
}

// A unit that stays in the warehouse, so that the end-of-level boost keeps out of timings.
std::vector<ShooterUnitConfig> WithSpare(std::vector<ShooterUnitConfig> units) {
  // Colour 9 and one round of ammunition. Going last in the list leaves the ids of the units
  // before it unchanged, since ids count from 1 in list order.
  units.push_back(Unit(9, 0, 9, 1));
  return units;
}

}  // namespace

// The boosted values fit the largest of the manual speed, the configured win multiplier and 3. A
// configured 2.5 therefore still gives 3, and a manual speed of 4 beats both. Without art data the
// boost is 3.22.
TEST(HamalSimulationTest, EffectiveSpeedFollowsTheBoostRule) {
  ArtConfigData slowWin;
  slowWin.AntWinSpeedMultiplier = 2.5f;
  struct Case {
    const ArtConfigData* art;
    float manual;
    bool boosted;
    float expected;
  };
  for (const Case& c : {Case{nullptr, 1.0f, false, 1.0f}, Case{nullptr, 2.0f, false, 2.0f},
                        Case{nullptr, 1.0f, true, 3.22f}, Case{nullptr, 2.0f, true, 3.22f},
                        Case{&slowWin, 1.0f, true, 3.0f}, Case{&slowWin, 4.0f, true, 4.0f}}) {
    SCOPED_TRACE(testing::Message() << c.manual << " boosted " << c.boosted);
    // A new world for each case, because the boost stays on for the rest of a level and would leak
    // into the next case.
    WorkerWorld world(7, c.art);
    // One unit and one block: tapping the unit empties the warehouse.
    world.Start(Level(3, 3, {Block(0, 0, 0)}, {Unit(0, 0, 0, 1)}));
    world.Sim->ManualSpeedMultiplier = c.manual;
    // Unboosted cases leave the unit in the warehouse and the block unclaimed, so neither trigger
    // for the boost is met.
    if (c.boosted) {
      ASSERT_TRUE(world.Park(1));
    }
    // Parking alone does not switch the boost on; the condition is looked at during a step.
    world.Sim->Step(0.01f);
    EXPECT_EQ(world.Sim->PostExitSpeedBoostApplied(), c.boosted);
    EXPECT_EQ(world.Sim->EffectiveSpeedMultiplier(), c.expected);
  }
}

// The flag is raised once per level: later steps that still find the warehouse empty neither raise
// the event again nor change the speed.
TEST(HamalSimulationTest, WarehouseBoostStaysForTheLevelAndResetsWithTheNext) {
  WorkerWorld world;
  int raised = 0;
  world.Sim->OnPostExitSpeedBoostApplied = [&] { ++raised; };
  const LevelConfigData cfg = Level(3, 3, {Block(0, 0, 0), Block(2, 0, 0)}, {Unit(0, 0, 0, 2)});
  world.Start(cfg);
  world.Sim->Step(0.01f);
  EXPECT_FALSE(world.Sim->PostExitSpeedBoostApplied());
  ASSERT_TRUE(world.Park(1));
  world.Sim->Step(0.01f);
  EXPECT_TRUE(world.Sim->PostExitSpeedBoostApplied());
  EXPECT_FLOAT_EQ(world.Sim->EffectiveSpeedMultiplier(), 3.22f);
  world.Sim->ManualSpeedMultiplier = 2.0f;  // the speed switch changes nothing now
  world.Sim->Step(0.01f);
  EXPECT_FLOAT_EQ(world.Sim->EffectiveSpeedMultiplier(), 3.22f);
  EXPECT_EQ(raised, 1);

  world.Start(cfg);
  // Starting a level clears the boost at once, without a step. The manual speed belongs to the
  // simulation and survives, so the effective speed falls back to 2 and not to 1.
  EXPECT_FALSE(world.Sim->PostExitSpeedBoostApplied());
  EXPECT_EQ(world.Sim->EffectiveSpeedMultiplier(), 2.0f);
}

// A warehouse that was empty from the beginning does not count as emptied. Without that
// distinction such a level would run at boost speed from its first step.
TEST(HamalSimulationTest, LevelWithoutUnitsOnlyGetsTheAllClaimedBoost) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(1, 1, 0)}, {}));
  world.Sim->Step(0.01f);
  EXPECT_FALSE(world.Sim->PostExitSpeedBoostApplied());
  // Once the last block is claimed (or gone) and no pipe holds content, the boost comes.
  ASSERT_TRUE(world.Board.ReserveCell(GridCoord(1, 1), false));
  world.Sim->Step(0.01f);
  EXPECT_TRUE(world.Sim->PostExitSpeedBoostApplied());
}

// Each spawn starts a 0.33 s cooldown on its slot, and a spawn also needs ammunition and an
// unclaimed block of the unit's colour.
TEST(HamalSimulationTest, ParkedUnitsSpawnInSlotOrderAndWaitTheInterval) {
  WorkerWorld world;
  // Colour 1 has one block, colour 0 has two.
  world.Start(
      Level(5, 3, {Block(0, 0, 0), Block(2, 0, 0), Block(4, 0, 1)}, WithSpare({Unit(0, 0, 1, 2), Unit(1, 0, 0, 2)})));
  ASSERT_TRUE(world.Park(1));
  ASSERT_TRUE(world.Park(2));
  world.Sim->Step(0.01f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 2);
  EXPECT_EQ(world.Worker(0).SourceSlotIndex, 0);
  EXPECT_EQ(world.Worker(0).WorkerId, 1);
  EXPECT_EQ(world.Worker(0).Color, 1);
  EXPECT_EQ(world.Worker(1).SourceSlotIndex, 1);
  EXPECT_EQ(world.Worker(1).WorkerId, 2);

  // 0.33 scaled seconds later only the unit with a block left sends another worker.
  std::vector<int> spawnedAtStep;
  // Set after the first step, so the two workers already on their way are not recorded.
  world.Sim->OnWorkerSpawned = [&](const WorkerInstance& w) { spawnedAtStep.push_back(w.SourceSlotIndex); };
  // Three steps add up to 0.3 s, just short of 0.33. The fourth brings 0.4 s and lets slot 1 spawn
  // again.
  for (int i = 0; i < 3; ++i) world.Sim->Step(0.1f);
  EXPECT_TRUE(spawnedAtStep.empty());
  world.Sim->Step(0.1f);
  EXPECT_EQ(spawnedAtStep, std::vector<int>{1});
  for (int i = 0; i < 10; ++i) world.Sim->Step(0.1f);
  EXPECT_EQ(spawnedAtStep, std::vector<int>{1});
  // Unit 1 was ready for the whole time but found no block. Ammunition is spent by a spawn and not
  // by waiting, so its second round is still there.
  EXPECT_EQ(world.Ops.GetUnit(1)->RemainingAmmo, 1);
}

// A unit leaves the tray in the same step that spends its last round, but the cooldown remains
// with the slot it left.
TEST(HamalSimulationTest, LastAmmunitionDepletesTheUnitInTheSpawnStep) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(0, 0, 0), Block(1, 0, 0)}, {Unit(0, 0, 0, 1), Unit(1, 0, 0, 1)}));
  ASSERT_TRUE(world.Park(1));
  world.Sim->Step(0.01f);
  EXPECT_EQ(world.Ops.GetUnit(1)->State, PigState::Depleted);
  EXPECT_EQ(UnitIdInSlot(world.Ops, 0), -1);
  // A parked unit with nothing left is handed back whenever its slot is ready.
  ASSERT_TRUE(world.Park(2));
  // Set by hand to get a parked unit that is spent without having spawned anything from this slot.
  world.Ops.GetUnit(2)->RemainingAmmo = 0;
  world.Sim->Step(0.01f);
  EXPECT_EQ(world.Ops.GetUnit(2)->State, PigState::InTray);  // slot 0 is still cooling down
  // Longer than the 0.33 s cooldown left behind by unit 1. Unit 2 goes without sending a worker,
  // so the count stays at the one worker of unit 1.
  world.Sim->Step(0.4f);
  EXPECT_EQ(world.Ops.GetUnit(2)->State, PigState::Depleted);
  EXPECT_EQ(world.Sim->ActiveWorkerCount(), 1);
}

// Starting a level drops the active workers but not the id counter: ids 1 and 2 are used up, so
// the next worker is 3. Because the walking lane follows from the id, the lane order also runs on
// across levels.
TEST(HamalSimulationTest, WorkerIdsKeepCountingAcrossLevels) {
  WorkerWorld world;
  const LevelConfigData cfg = Level(3, 3, {Block(0, 0, 0), Block(2, 0, 1)}, {Unit(0, 0, 0, 1), Unit(1, 0, 1, 1)});
  world.Start(cfg);
  world.Park(1);
  world.Park(2);
  world.Sim->Step(0.01f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 2);
  world.Start(cfg);
  EXPECT_EQ(world.Sim->ActiveWorkerCount(), 0);
  world.Park(1);
  world.Sim->Step(0.01f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 1);
  EXPECT_EQ(world.Worker(0).WorkerId, 3);
}

// Within one step a worker can cross several path segments but can't pass from one phase into the
// one after next. Tests elsewhere rely on this when they count 10-second steps to reach a given
// phase.
TEST(HamalSimulationTest, EachPhaseEndsAtMostOncePerStep) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(1, 0, 0)}, {Unit(0, 0, 0, 1)}));
  world.Park(1);
  int picked = 0;
  int entered = 0;
  world.Sim->OnWorkerPickedPixel = [&](const WorkerInstance&) { ++picked; };
  world.Sim->OnWorkerEnteredTrain = [&](const WorkerInstance&) { ++entered; };

  // Ten seconds cover every walk many times over; leftover distance is dropped.
  world.Sim->Step(10.0f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 1);
  // This reference is not read after the last step below, which removes the worker.
  WorkerInstance& w = world.Worker(0);
  EXPECT_EQ(w.Phase, WorkerPhase::Lifting);
  // The lift starts at zero although most of the ten seconds was left over on arrival.
  EXPECT_EQ(w.AnimTime, 0.0f);
  EXPECT_FLOAT_EQ(w.PhaseDuration, 0.4f);
  // The pick is reported on arrival, when the lift begins, and the block is off the board by then.
  // Code that waits for the lift to end would see the cell change too early.
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(world.Board.QueryBlock(GridCoord(1, 0)), nullptr);
  const Float2 cell = world.CellPoint(GridCoord(1, 0));
  EXPECT_FLOAT_EQ(w.Position.X, cell.X);
  EXPECT_FLOAT_EQ(w.Position.Y, cell.Y);

  world.Sim->Step(10.0f);
  EXPECT_EQ(w.Phase, WorkerPhase::MovingToTrain);
  EXPECT_EQ(w.TargetTrainIndex, 6);
  EXPECT_EQ(w.TargetCarriageIndex, 2);

  world.Sim->Step(10.0f);
  EXPECT_EQ(w.Phase, WorkerPhase::EnteringTrain);
  EXPECT_FLOAT_EQ(w.Position.X, world.Drops[2].X);  // worker 1 walks the middle lane
  EXPECT_FLOAT_EQ(w.Position.Y, world.Drops[2].Y);
  EXPECT_FLOAT_EQ(w.PeakJumpOffsetY, 54.0f);
  // The carried block rides 26 above the worker's own position, which makes this the height where
  // the throw starts.
  EXPECT_FLOAT_EQ(w.CarriedWorldPos.Y, world.Drops[2].Y + 26.0f);
  // Entering is reported when the throw ends and not when it begins. Only then does the block
  // count as loaded, which here completes the last train.
  EXPECT_EQ(entered, 0);

  world.Sim->Step(10.0f);
  EXPECT_EQ(world.Sim->ActiveWorkerCount(), 0);
  EXPECT_EQ(entered, 1);
  EXPECT_TRUE(world.Trains.AllCompleted());
}

// The block moves in a straight line from 26 above the worker to the landing point, with an arc
// laid on top that reaches its full height of 54 halfway.
TEST(HamalSimulationTest, ThrowFollowsTheArc) {
  WorkerWorld world;
  // The spare unit and a block nobody fetches keep the speed at 1.
  world.Start(Level(3, 3, {Block(1, 0, 0), Block(0, 2, 9)}, WithSpare({Unit(0, 0, 0, 1)})));
  world.Park(1);
  // One step each for walking out, lifting and carrying, which leaves the throw at its very
  // beginning.
  for (int i = 0; i < 3; ++i) world.Sim->Step(10.0f);
  WorkerInstance& w = world.Worker(0);
  ASSERT_EQ(w.Phase, WorkerPhase::EnteringTrain);
  world.Sim->Step(0.25f);  // half of the 0.5 s throw
  EXPECT_FLOAT_EQ(w.ThrowProgress, 0.5f);
  const Float2 s = w.EnterStartPos;
  const Float2 e = w.EnterEndPos;
  EXPECT_FLOAT_EQ(w.CarriedWorldPos.X, s.X + 0.5f * (e.X - s.X));
  EXPECT_FLOAT_EQ(w.CarriedWorldPos.Y, (s.Y + 26.0f + e.Y) / 2.0f + 54.0f);
  EXPECT_EQ(w.DirectionIndex, 1);  // the landing point lies straight below
}

// The lane is the worker id modulo 3, and its sideways offset shrinks along the way: 16 on the
// bridge, 14 at the drop point and 5.6 inside the carriage.
TEST(HamalSimulationTest, ConsecutiveWorkersUseThreeLanes) {
  WorkerWorld world;
  world.Start(Level(5, 3, {Block(0, 0, 0), Block(2, 0, 0), Block(4, 0, 0)}, {Unit(0, 0, 0, 3)}));
  world.Park(1);
  std::map<int, std::vector<Float2>> outbound;
  std::map<int, Float2> dropPoint;
  std::map<int, Float2> landing;
  // The route is copied at spawn because the way back later replaces the worker's path points.
  world.Sim->OnWorkerSpawned = [&](const WorkerInstance& w) { outbound[w.WorkerId] = w.PathPoints; };
  world.Sim->OnWorkerEnteredTrain = [&](const WorkerInstance& w) {
    dropPoint[w.WorkerId] = w.EnterStartPos;
    landing[w.WorkerId] = w.EnterEndPos;
  };
  // The loop ends as soon as all three have landed; the 40 steps only keep a stuck worker from
  // hanging the test.
  for (int i = 0; i < 40 && landing.size() < 3; ++i) world.Sim->Step(0.5f);
  ASSERT_EQ(landing.size(), 3u);

  // Ids 1, 2, 3 have remainders 1, 2, 0: lanes 0, +1, -1.
  const std::map<int, float> laneSign{{1, 0.0f}, {2, 1.0f}, {3, -1.0f}};
  // Worker 2, for example, crosses the bridge at 173 + 16 = 189 and stops at 700 + 14 = 714.
  for (const auto& [id, sign] : laneSign) {
    SCOPED_TRACE(id);
    const std::vector<Float2>& pts = outbound[id];
    ASSERT_GE(pts.size(), 6u);
    EXPECT_FLOAT_EQ(pts[3].X, WorkerWorld::BridgeSouth.X + 16.0f * sign);
    EXPECT_FLOAT_EQ(pts[3].Y, WorkerWorld::BridgeSouth.Y);
    EXPECT_FLOAT_EQ(pts[4].X, WorkerWorld::BridgeNorth.X + 16.0f * sign);
    EXPECT_FLOAT_EQ(pts[4].Y, WorkerWorld::BridgeNorth.Y);
    EXPECT_FLOAT_EQ(dropPoint[id].X, world.Drops[2].X + 14.0f * sign);
    EXPECT_FLOAT_EQ(dropPoint[id].Y, world.Drops[2].Y);
    EXPECT_FLOAT_EQ(landing[id].X, world.Interiors[2].X + 5.6f * sign);
    EXPECT_FLOAT_EQ(landing[id].Y, world.Interiors[2].Y);
  }
}

TEST(HamalSimulationTest, OutboundRouteRunsFromSlotOverBridgeAroundRimIntoBoard) {
  WorkerWorld world;
  world.Start(Level(5, 3, {Block(4, 2, 0)}, {Unit(0, 0, 0, 1)}));
  world.Park(1);
  // A tiny step is enough to spawn the worker and build its route, and ends long before the way
  // back replaces it.
  world.Sim->Step(0.001f);
  const std::vector<Float2>& pts = world.Worker(0).PathPoints;
  ASSERT_GE(pts.size(), 7u);
  const Float2 slot = world.Slots[0];
  EXPECT_FLOAT_EQ(pts[0].X, slot.X);
  EXPECT_FLOAT_EQ(pts[0].Y, slot.Y);
  EXPECT_FLOAT_EQ(pts[1].X, slot.X);
  // The rise of 64 is capped at 18 below the bridge's south end, here 772 - 18 = 754, so 600 + 64
  // = 664 stays uncapped.
  EXPECT_FLOAT_EQ(pts[1].Y, slot.Y + 64.0f);  // 664 is below 18 short of the bridge
  EXPECT_FLOAT_EQ(pts[2].X, WorkerWorld::BridgeSouth.X);
  EXPECT_FLOAT_EQ(pts[2].Y, slot.Y + 64.0f);
  // The route ends on the target's cell point, and every point differs from the one before.
  const Float2 target = world.CellPoint(GridCoord(4, 2));
  EXPECT_FLOAT_EQ(pts.back().X, target.X);
  EXPECT_FLOAT_EQ(pts.back().Y, target.Y);
  // Points within half a unit of the one before are dropped while the route is built, so no
  // segment is too short to give a direction.
  for (size_t i = 1; i < pts.size(); ++i) EXPECT_GT(Float2::Distance(pts[i - 1], pts[i]), 0.5f) << i;
  // The worker faces up the first segment.
  EXPECT_EQ(world.Worker(0).DirectionIndex, 17);
}

// The tray grows from five to six slots while the spawn loop is running. If the loop took the
// count once at its start, unit 6 would have to wait for the next step.
TEST(HamalSimulationTest, SlotLoopRereadsTheAvailableCount) {
  WorkerWorld world;
  std::vector<PixelBlockConfig> blocks;
  std::vector<ShooterUnitConfig> units;
  for (int c = 0; c < 6; ++c) {
    blocks.push_back(Block(c, 0, c));
    units.push_back(Unit(c, 0, c, 1));
  }
  world.Start(Level(6, 3, blocks, units, 5));
  for (int id = 1; id <= 5; ++id) ASSERT_TRUE(world.Park(id));
  bool expanded = false;
  world.Sim->OnWorkerSpawned = [&](const WorkerInstance&) {
    if (expanded) return;
    // Set before the changes, so that the callbacks for the remaining workers do not expand the
    // tray again.
    expanded = true;
    ASSERT_TRUE(world.Ops.TryExpandTraySlot(1));
    ASSERT_TRUE(world.Park(6));
  };
  world.Sim->Step(0.01f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 6);
  EXPECT_EQ(world.Worker(5).SourceSlotIndex, 5);
  EXPECT_EQ(world.Worker(5).SourceUnitId, 6);
}

// The loop goes by slot index and looks up the unit on each visit. After slot 0 it comes to slot 1
// and finds unit 3, which spawns once; slot 2 is empty by then.
TEST(HamalSimulationTest, SlotLoopContinuesOverATrayCompactedMidStep) {
  WorkerWorld world;
  world.Start(Level(5, 3, {Block(0, 0, 0), Block(2, 0, 1), Block(4, 0, 2)},
                    {Unit(0, 0, 0, 1), Unit(1, 0, 1, 1), Unit(2, 0, 2, 1)}));
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(world.Park(id));
  bool done = false;
  world.Sim->OnWorkerSpawned = [&](const WorkerInstance&) {
    if (done) return;
    done = true;
    world.Ops.DepleteAndRemoveFromTray(2, true);  // slot 1 empties
    // Unit 1 still holds slot 0 during its own spawn callback, so unit 3 moves only as far as slot
    // 1.
    ASSERT_TRUE(world.Ops.CompactTraySlotsLeft());  // unit 3 moves from slot 2 to slot 1
  };
  world.Sim->Step(0.01f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 2);
  EXPECT_EQ(world.Worker(1).SourceUnitId, 3);
  EXPECT_EQ(world.Worker(1).SourceSlotIndex, 1);
}

// Had the cooldowns stayed with the slot numbers, unit 4 would take over the 0.13 s of slot 2 and
// miss the next step.
TEST(HamalSimulationTest, CompactionMovesCooldownsWithTheirUnits) {
  WorkerWorld world;
  // Units 1..3 each have two blocks so they would spawn again; unit 4 comes later.
  world.Start(Level(8, 3,
                    {Block(0, 0, 0), Block(0, 2, 0), Block(2, 0, 1), Block(2, 2, 1), Block(4, 0, 2),
                     Block(4, 2, 2), Block(6, 0, 3)},
                    WithSpare({Unit(0, 0, 0, 2), Unit(1, 0, 1, 2), Unit(2, 0, 2, 2), Unit(3, 0, 3, 1)})));
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(world.Park(id));
  world.Sim->Step(0.01f);  // all three spawn: cooldowns 0.33
  world.Sim->Step(0.2f);   // 0.13 left each
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 3);

  world.Ops.DepleteAndRemoveFromTray(2, true);
  ASSERT_TRUE(world.Ops.CompactTraySlotsLeft());  // unit 3: slot 2 -> slot 1, keeps 0.13
  ASSERT_TRUE(world.Park(4));                     // slot 2, which starts from 0
  ASSERT_EQ(UnitIdInSlot(world.Ops, 1), 3);
  ASSERT_EQ(UnitIdInSlot(world.Ops, 2), 4);

  std::vector<int> spawned;
  world.Sim->OnWorkerSpawned = [&](const WorkerInstance& w) { spawned.push_back(w.SourceUnitId); };
  // Units 1 and 3 go from 0.13 to 0.03 s and still wait, while unit 4 has nothing to wait for.
  world.Sim->Step(0.1f);
  EXPECT_EQ(spawned, std::vector<int>{4});
  world.Sim->Step(0.05f);
  // The further 0.05 s uses up the last 0.03 s of both, and they spawn in slot order: slot 0, then
  // slot 1.
  EXPECT_EQ(spawned, (std::vector<int>{4, 1, 3}));
}

TEST(HamalSimulationTest, CarrierFollowsTheCarriageThatIsCurrentNow) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(1, 0, 0)}, {Unit(0, 0, 0, 1)}));
  // Has to follow Start, which sets the trains up for the level; this replaces that setup.
  world.Trains.Init(42, 0);  // two blocks per carriage
  world.Park(1);
  world.Sim->Step(10.0f);
  world.Sim->Step(10.0f);
  WorkerInstance& w = world.Worker(0);
  ASSERT_EQ(w.Phase, WorkerPhase::MovingToTrain);
  ASSERT_EQ(w.TargetCarriageIndex, 0);
  EXPECT_FLOAT_EQ(w.PathPoints.back().X, world.Drops[0].X);

  // Stands in for other workers delivering while this one is still on its way.
  world.Trains.LoadOneBlock();
  world.Trains.LoadOneBlock();  // carriage 0 is full, carriage 1 current
  world.Sim->Step(10.0f);
  ASSERT_EQ(w.Phase, WorkerPhase::EnteringTrain);
  // The index keeps the carriage chosen when the way back began, while the throw's start and end
  // are taken afresh on arrival. It therefore does not tell where the block lands.
  EXPECT_EQ(w.TargetCarriageIndex, 0);
  EXPECT_FLOAT_EQ(w.EnterStartPos.X, world.Drops[1].X);
  EXPECT_FLOAT_EQ(w.EnterEndPos.X, world.Interiors[1].X);
  EXPECT_FLOAT_EQ(w.EnterEndPos.Y, world.Interiors[1].Y);
  world.Sim->Step(10.0f);
  EXPECT_EQ(world.Trains.Trains()[0]->Carriages[1].Loaded, 1);
}

// What happens to a cancelled worker's block depends on its phase: one that is still walking out
// gives its reservation back, while one that already carries has taken its block off the board for
// good.
TEST(HamalSimulationTest, CancellingAColourReleasesWalkersAndLosesCarriedBlocks) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(0, 0, 0), Block(2, 0, 0), Block(1, 2, 1)}, WithSpare({Unit(0, 0, 0, 2), Unit(1, 0, 1, 1)})));
  world.Park(1);
  world.Sim->Step(10.0f);  // worker 1 lifts its block
  world.Park(2);
  // Long enough for both the 0.4 s lift and the 0.33 s cooldown of unit 1, which sends its second
  // worker in this step.
  world.Sim->Step(0.5f);   // worker 1 carries, worker 2 (colour 0) and worker 3 (colour 1) walk out
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 3);
  ASSERT_EQ(world.Worker(0).Phase, WorkerPhase::MovingToTrain);
  ASSERT_EQ(world.Worker(1).Phase, WorkerPhase::MovingToTarget);
  // Copied by value because the cancellation below removes this worker.
  const GridCoord walkerTarget = world.Worker(1).TargetCoord;
  // Only the two workers without a block are counted. Worker 1 also belongs to colour 0 but
  // already carries, so that colour gets 1 and not 2.
  EXPECT_EQ(world.Sim->CountUncarriedAmmoRefundByColor(), (std::map<int, int>{{0, 1}, {1, 1}}));

  world.Sim->CancelWorkersForColor(0);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 1);
  EXPECT_EQ(world.Worker(0).Color, 1);
  const BlockModel* released = world.Board.QueryBlock(walkerTarget);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->State, BlockState::Interactive);
  for (int i = 0; i < 10; ++i) world.Sim->Step(10.0f);
  int loaded = 0;
  for (const auto& train : world.Trains.Trains()) loaded += train->TotalLoaded;
  EXPECT_EQ(loaded, 1);  // only colour 1's block arrived
  // The released block stays behind, since unit 1 has spent both rounds and nobody else fetches
  // colour 0.
  EXPECT_EQ(world.Board.CountRemainingBlocks(), 1);
}

TEST(HamalSimulationTest, WorkerWhoseBlockVanishedEndsSilently) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(1, 0, 0)}, {Unit(0, 0, 0, 1)}));
  world.Park(1);
  int picked = 0;
  world.Sim->OnWorkerPickedPixel = [&](const WorkerInstance&) { ++picked; };
  world.Sim->Step(0.01f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 1);
  // The block goes while it is reserved and its worker is still walking towards it.
  ASSERT_TRUE(world.Board.RemoveCell(world.Worker(0).TargetCoord, false));
  world.Sim->Step(10.0f);
  // The arrival is still reported as a pick, but the worker is dropped in the same step and
  // nothing reaches a train. Listeners can't take this event as proof of a delivery.
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(world.Sim->ActiveWorkerCount(), 0);
  EXPECT_EQ(world.Trains.Trains()[6]->TotalLoaded, 0);
}

TEST(HamalSimulationTest, SpawnableTrayPigNeedsAmmunitionAndACarriableBlock) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(0, 0, 0)}, {Unit(0, 0, 0, 2), Unit(1, 0, 1, 1)}));
  EXPECT_FALSE(world.Sim->HasAnySpawnableTrayPig());
  world.Park(2);  // colour 1 has no block
  EXPECT_FALSE(world.Sim->HasAnySpawnableTrayPig());
  world.Park(1);
  EXPECT_TRUE(world.Sim->HasAnySpawnableTrayPig());
  world.Sim->Step(0.01f);  // the only block of colour 0 is reserved now
  // Unit 1 still has one round, so here it is the missing block that makes the answer false.
  EXPECT_FALSE(world.Sim->HasAnySpawnableTrayPig());
}

// A step that is not a finite time above zero does nothing: no spawn, and no phase (a lift,
// a throw) ends or moves on, whichever phase the workers are in.
TEST(HamalSimulationTest, NothingHappensForStepsOfNoTime) {
  const float steps[] = {0.0f,
                         -0.0f,
                         -1.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  auto play = [](bool withNoTime, float noTime) {
    WorkerWorld world;
    world.Start(Level(3, 3, {Block(1, 0, 0), Block(1, 1, 0)}, WithSpare({Unit(0, 0, 0, 2)})));
    world.Park(1);
    std::vector<std::string> states;
    for (int f = 0; f < 60 * 20; ++f) {
      if (withNoTime) world.Sim->Step(noTime);
      states.push_back(::Brindlemoor::Testing::WorkersDigest(*world.Sim) + std::to_string(world.Board.CountRemainingBlocks()));
      world.Sim->Step(1.0f / 60.0f);
    }
    return states;
  };
  const std::vector<std::string> reference = play(false, 0.0f);
  ASSERT_EQ(reference.back(), "0");  // both blocks carried off, every phase gone through
  for (const float dt : steps) {
    SCOPED_TRACE("dt " + std::to_string(dt));
    EXPECT_EQ(::Brindlemoor::Testing::FirstDifference(play(true, dt), reference), "");
  }
}

// This overload takes only the bridge centre and puts the ends 72 to either side: 845 - 72 = 773
// and 845 + 72 = 917. The landing points lie 46 below the drop points. The world's own bridge ends
// are 772 and 918, so leftovers of the earlier setup would show.
TEST(HamalSimulationTest, FiveArgumentGeometryDerivesInteriorAndBridge) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(1, 0, 0)}, {Unit(0, 0, 0, 1)}));
  world.Sim->ConfigureGeometry(world.Transform, WorkerWorld::AreaOrigin, &world.Slots, &world.Drops,
                               Float2(173.0f, 845.0f));
  world.Park(1);
  world.Sim->Step(0.001f);
  const std::vector<Float2>& pts = world.Worker(0).PathPoints;
  ASSERT_GE(pts.size(), 5u);
  EXPECT_FLOAT_EQ(pts[3].Y, 773.0f);
  EXPECT_FLOAT_EQ(pts[4].Y, 917.0f);
  for (int i = 0; i < 3; ++i) world.Sim->Step(10.0f);
  ASSERT_EQ(world.Worker(0).Phase, WorkerPhase::EnteringTrain);
  EXPECT_FLOAT_EQ(world.Worker(0).EnterEndPos.Y, world.Drops[2].Y - 46.0f);
}

// A linked unit without ammunition keeps its slot until the whole group is spent, and then all its
// members leave in the same step.
TEST(HamalSimulationTest, SpentLinkedUnitWaitsParkedForItsGroup) {
  WorkerWorld world;
  LevelConfigData cfg = Level(5, 3, {Block(0, 0, 0), Block(2, 0, 1), Block(3, 0, 1), Block(4, 0, 1)},
                              WithSpare({Unit(0, 0, 0, 1), Unit(1, 0, 1, 3)}));
  cfg.LinkedPigGroups.push_back({GridCoord(0, 0), GridCoord(1, 0)});
  world.Start(cfg);
  ASSERT_TRUE(world.Park(1));  // the whole group goes to the tray
  ASSERT_EQ(UnitIdInSlot(world.Ops, 1), 2);
  world.Sim->Step(0.01f);
  EXPECT_EQ(world.Ops.GetUnit(1)->RemainingAmmo, 0);
  EXPECT_EQ(world.Ops.GetUnit(1)->State, PigState::InTray);
  // Cooldown of 0.33 s again: the spawn falls in the fourth step, at 0.4 s, and the next four
  // steps repeat the pattern.
  for (int i = 0; i < 4; ++i) world.Sim->Step(0.1f);  // unit 2's second worker
  EXPECT_EQ(world.Ops.GetUnit(1)->State, PigState::InTray);
  for (int i = 0; i < 4; ++i) world.Sim->Step(0.1f);  // its third and last
  EXPECT_EQ(world.Ops.GetUnit(1)->State, PigState::Depleted);
  EXPECT_EQ(world.Ops.GetUnit(2)->State, PigState::Depleted);
  EXPECT_EQ(UnitIdInSlot(world.Ops, 0), -1);
  EXPECT_EQ(UnitIdInSlot(world.Ops, 1), -1);
  // One worker from unit 1 and three from unit 2, with none of them finished yet.
  EXPECT_EQ(world.Sim->ActiveWorkerCount(), 4);
}

// Pins both routes point by point, so a change in the order of corners, in the rim margin or in
// the way into the board shows up here.
TEST(HamalSimulationTest, RoutesRunOverTheBridgeAroundTheRimAndBack) {
  WorkerWorld world;
  // 10 x 10 fills the 915 x 900 area at scale 1.5: cells 91.5 x 81, drawn bounds (0,45)-(915,855).
  // The block at (8,9) walls the target in from the left, so its only way in is from below.
  world.Start(Level(10, 10, {Block(9, 9, 0), Block(8, 9, 1)}, WithSpare({Unit(0, 0, 0, 1)})));
  world.Park(1);
  // The last two points are cell centres in column 9. With the board starting at x 82.5, 82.5 +
  // 9.5 x 91.5 = 951.75; rows 8 and 9 give y 1693.5 and 1774.5.
  world.Sim->Step(0.001f);
  // Rim in the world: x 56.5..1023.5, y 979..1841 (its bottom is already above the bridge).
  ExpectPathNear(world.Worker(0).PathPoints, {{150, 600},
                                              {150, 664},
                                              {173, 664},
                                              {173, 772},
                                              {173, 918},
                                              {173, 979},
                                              {1023.5f, 979},
                                              {1023.5f, 1693.5f},
                                              {951.75f, 1693.5f},
                                              {951.75f, 1774.5f}});
  world.Sim->Step(10.0f);  // arrives and lifts
  // The way back is worked out when the lift ends, and the worker does not walk it in that step,
  // so the full route can be read.
  world.Sim->Step(10.0f);  // turns back
  ASSERT_EQ(world.Worker(0).Phase, WorkerPhase::MovingToTrain);
  // Out of the (now open) corner cell onto the top edge, clockwise round to the bottom above
  // the last carriage, then down to its drop point.
  ExpectPathNear(world.Worker(0).PathPoints, {{951.75f, 1774.5f},
                                              {951.75f, 1841},
                                              {1023.5f, 1841},
                                              {1023.5f, 979},
                                              {700, 979},
                                              {700, 440},
                                              {700, 420}});
}

// Two clocks run in one step: walking and lifting use the time multiplied by the speed, while the
// board's timers use the time as passed in.
TEST(HamalSimulationTest, ManualSpeedScalesWorkersButNotBoardTimers) {
  WorkerWorld world;
  LevelConfigData cfg = Level(4, 4, {Block(0, 0, 0)}, WithSpare({Unit(0, 0, 0, 1)}));
  // The pipe refills the lifted cell with a block that stays invincible for 4 s.
  cfg.Pipes.push_back(Pipe(2, 2, 1, {{0, 1}}));
  world.Start(cfg);
  world.Sim->ManualSpeedMultiplier = 2.0f;
  world.Park(1);
  world.Sim->Step(10.0f);
  WorkerInstance& w = world.Worker(0);
  ASSERT_EQ(w.Phase, WorkerPhase::Lifting);
  const BlockModel* refilled = world.Board.QueryBlock(GridCoord(0, 0));
  ASSERT_NE(refilled, nullptr);
  // The 10 seconds of the step that placed this block are not charged to its timer, which starts
  // in full.
  ASSERT_TRUE(refilled->ReviveInvincible);

  world.Sim->Step(0.15f);  // 0.3 of the 0.4 s lift
  EXPECT_EQ(w.Phase, WorkerPhase::Lifting);
  EXPECT_FLOAT_EQ(w.AnimTime, 0.3f);
  world.Sim->Step(0.06f);  // 0.42: done at double speed
  EXPECT_EQ(w.Phase, WorkerPhase::MovingToTrain);

  // 4 s on the plain clock, however fast the workers run.
  world.Sim->Step(1.0f);
  world.Sim->Step(1.0f);
  world.Sim->Step(1.0f);
  // Plain time since the refill is 0.15 + 0.06 + 3 = 3.21 s, still under 4. On the doubled clock
  // it would be 6.42 and the block long vulnerable. One more second makes 4.21.
  EXPECT_TRUE(world.Board.QueryBlock(GridCoord(0, 0))->ReviveInvincible);
  world.Sim->Step(1.0f);
  EXPECT_FALSE(world.Board.QueryBlock(GridCoord(0, 0))->ReviveInvincible);
}

// The simulation hooks into the tray's single compaction callback. It has to pass calls on to the
// handler it found there and must leave that handler working when it is destroyed.
TEST(HamalSimulationTest, CompactionHandlerChainsAndOutlivesNoSimulation) {
  BoardModel board;
  OpsModel ops;
  TrainController trains;
  int earlier = 0;
  // Installed before the simulation is built, so that there is an earlier handler to chain to.
  ops.OnTrayCompacted = [&](const std::array<int, 8>&) { ++earlier; };
  const LevelConfigData cfg = Level(3, 3, {}, {Unit(0, 0, 0, 1), Unit(1, 0, 0, 1)});
  ops.InitLevel(cfg);
  {
    // Board, tray and trains are declared outside this block and so outlive the simulation that
    // works on them.
    HamalSimulation sim(nullptr, board, ops, trains, 1);
    ASSERT_TRUE(ops.TryActivateUnit(1, false, true).Accepted);
    ASSERT_TRUE(ops.TryActivateUnit(2, false, true).Accepted);
    ops.DepleteAndRemoveFromTray(1, true);
    ASSERT_TRUE(ops.CompactTraySlotsLeft());
    EXPECT_EQ(earlier, 1);
  }
  // The simulation is gone; compacting again must not reach it.
  ops.InitLevel(cfg);
  ASSERT_TRUE(ops.TryActivateUnit(1, false, true).Accepted);
  ASSERT_TRUE(ops.TryActivateUnit(2, false, true).Accepted);
  ops.DepleteAndRemoveFromTray(1, true);
  ASSERT_TRUE(ops.CompactTraySlotsLeft());
  // One more call than before: the earlier handler has survived both the end of the simulation and
  // a new InitLevel.
  EXPECT_EQ(earlier, 2);
}

TEST(HamalSimulationTest, LiftFollowsTheFacingOfTheLastSegmentWalked) {
  WorkerWorld world;
  // The target on the right border is walled in on its other three sides, so the worker
  // comes in from the rim to its right and walks left onto it.
  world.Start(Level(3, 3, {Block(2, 1, 0), Block(2, 0, 1), Block(2, 2, 1), Block(1, 1, 1)},
                    WithSpare({Unit(0, 0, 0, 1)})));
  world.Park(1);
  world.Sim->Step(0.001f);
  WorkerInstance& w = world.Worker(0);
  // Still 3 although the route already ends with a leftward segment; the lift direction is settled
  // on arrival.
  EXPECT_EQ(w.LiftDirection, 3);
  const std::vector<Float2>& pts = w.PathPoints;
  ASSERT_GE(pts.size(), 2u);
  EXPECT_GT(pts[pts.size() - 2].X, pts.back().X);
  world.Sim->Step(10.0f);
  ASSERT_EQ(w.Phase, WorkerPhase::Lifting);
  // Facing indices lie eight apart per quarter turn: 1 is down, 9 right, 17 up and 25 left. A
  // worker facing left lifts with direction 4.
  EXPECT_EQ(w.DirectionIndex, 25);
  EXPECT_EQ(w.LiftDirection, 4);
}

// The walking speed is 345 units per second at multiplier 1. Distance left at a corner carries
// over into the next segment of the same step, unlike distance left at the end of a phase.
TEST(HamalSimulationTest, WalkingMovesPartWayAlongASegment) {
  WorkerWorld world;
  // A block nobody fetches keeps the speed at 1.
  world.Start(Level(3, 3, {Block(1, 0, 0), Block(0, 2, 9)}, WithSpare({Unit(0, 0, 0, 1)})));
  world.Park(1);
  world.Sim->Step(0.1f);  // 34.5 of the 64 up from the slot
  WorkerInstance& w = world.Worker(0);
  EXPECT_EQ(w.PathSegmentIndex, 0);
  EXPECT_FLOAT_EQ(w.PathSegmentProgress, 34.5f / 64.0f);
  EXPECT_FLOAT_EQ(w.Position.X, world.Slots[0].X);
  EXPECT_FLOAT_EQ(w.Position.Y, world.Slots[0].Y + 34.5f);
  // Together 69 units: 64 for the first segment and 5 into the second.
  world.Sim->Step(0.1f);  // 29.5 to the corner, then 5 of the 23 across to the bridge lane
  EXPECT_EQ(w.PathSegmentIndex, 1);
  EXPECT_FLOAT_EQ(w.Position.Y, world.Slots[0].Y + 64.0f);
  // A fixed tolerance is used because the 5 is what remains after subtracting larger rounded
  // distances.
  EXPECT_NEAR(w.Position.X, world.Slots[0].X + 5.0f, 1e-3f);
  EXPECT_EQ(w.DirectionIndex, 9);
}

// Null or shorter lists leave the remaining points as they were, so a caller can update part of
// the geometry without passing the rest again.
TEST(HamalSimulationTest, ReconfiguringOverwritesOnlyWhatIsGiven) {
  WorkerWorld world;
  world.Start(Level(3, 3, {Block(1, 0, 0), Block(0, 0, 1)}, WithSpare({Unit(0, 0, 0, 1), Unit(1, 0, 1, 1)})));
  // One slot point given: slot 0 moves, slot 1 keeps its point; no drop points given.
  const std::vector<Float2> oneSlot{{120.0f, 610.0f}};
  world.Sim->ConfigureGeometry(world.Transform, WorkerWorld::AreaOrigin, &oneSlot, nullptr, nullptr,
                               WorkerWorld::BridgeSouth, WorkerWorld::BridgeNorth);
  world.Park(1);
  world.Park(2);
  world.Sim->Step(0.001f);
  ASSERT_EQ(world.Sim->ActiveWorkerCount(), 2);
  EXPECT_FLOAT_EQ(world.Worker(0).PathPoints[0].X, 120.0f);
  EXPECT_FLOAT_EQ(world.Worker(0).PathPoints[0].Y, 610.0f);
  // The lane offset does not apply at the slot: worker 2 walks a side lane but starts exactly on
  // the slot point.
  EXPECT_FLOAT_EQ(world.Worker(1).PathPoints[0].X, world.Slots[1].X);
  EXPECT_FLOAT_EQ(world.Worker(1).PathPoints[0].Y, world.Slots[1].Y);
  for (int i = 0; i < 3; ++i) world.Sim->Step(10.0f);
  ASSERT_EQ(world.Worker(0).Phase, WorkerPhase::EnteringTrain);
  // Both the drop and the landing points were passed as null, and the values from the world's
  // first setup are still in use.
  EXPECT_FLOAT_EQ(world.Worker(0).EnterStartPos.Y, world.Drops[2].Y);
  EXPECT_FLOAT_EQ(world.Worker(0).EnterEndPos.Y, world.Interiors[2].Y);
}
