#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/core/workers/WorkerWorld.h"

using namespace Brindlemoor::Core;
using namespace Brindlemoor::Core::Testing;

namespace {

constexpr float FrameTime = 1.0f / 60.0f;

// A 6 x 5 board: the lower rows are a solid slab of three colours, so the inner blocks only
// become reachable as the outer ones are carried away; a lone block sits in the top row.
LevelConfigData SmallLevel() {
  return Level(6, 5,
               {Block(0, 0, 0, 6, 1), Block(0, 1, 1, 3, 2), Block(3, 1, 2, 3, 2), Block(5, 4, 0)},
               {Unit(0, 0, 0, 7), Unit(1, 0, 1, 6), Unit(2, 0, 2, 6)}, 5);
}

struct Outcome {
  int steps = 0;
  std::vector<GridCoord> targets;
};

// Parks every unit by hand and steps the workers until the trains are full.
Outcome PlayThrough(WorkerWorld& world, int randomAlgorithm, bool configureGeometry) {
  world.Start(SmallLevel(), randomAlgorithm, configureGeometry);
  for (int id = 1; id <= 3; ++id) EXPECT_TRUE(world.Park(id));

  Outcome out;
  // The worker view keeps references to workers across frames: each live worker must stay
  // the object that was handed out when it spawned.
  std::map<int, const WorkerInstance*> spawned;
  world.Sim->OnWorkerSpawned = [&](const WorkerInstance& w) {
    spawned[w.WorkerId] = &w;
    out.targets.push_back(w.TargetCoord);
  };
  while (!world.Trains.AllCompleted() && out.steps < 60 * 120) {
    world.Sim->Step(FrameTime);
    ++out.steps;
    for (const auto& w : world.Sim->Workers()) {
      EXPECT_EQ(spawned.at(w->WorkerId), w.get());
      EXPECT_GE(w->DirectionIndex, 1);
      EXPECT_LE(w->DirectionIndex, 32);
    }
  }
  return out;
}

void ExpectEverythingDelivered(WorkerWorld& world, const Outcome& out) {
  EXPECT_TRUE(world.Trains.AllCompleted());
  EXPECT_EQ(world.Trains.CurrentTrainIndex(), 7);
  EXPECT_EQ(world.Board.CountRemainingBlocks(), 0);
  EXPECT_EQ(world.Sim->ActiveWorkerCount(), 0);
  EXPECT_EQ(out.targets.size(), 19u);
  int loaded = 0;
  for (const auto& train : world.Trains.Trains()) {
    EXPECT_TRUE(train->Departed);
    loaded += train->TotalLoaded;
  }
  EXPECT_EQ(loaded, 19);
  for (int id = 1; id <= 3; ++id) EXPECT_EQ(world.Ops.GetUnit(id)->State, PigState::Depleted);
  for (const auto& slot : world.Ops.TraySlots()) EXPECT_EQ(slot.UnitId, -1);
}

}  // namespace

TEST(WorkerPlaythroughTest, EveryBlockEndsInACarriage) {
  for (int algorithm : {0, 1, 2}) {
    for (int seed : {1, 99, 2024}) {
      SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << " seed " << seed);
      WorkerWorld world(seed);
      const Outcome out = PlayThrough(world, algorithm, true);
      ExpectEverythingDelivered(world, out);
    }
  }
}

TEST(WorkerPlaythroughTest, SameSeedSameGame) {
  WorkerWorld first(77);
  WorkerWorld second(77);
  const Outcome a = PlayThrough(first, 0, true);
  const Outcome b = PlayThrough(second, 0, true);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.targets, b.targets);
}

TEST(WorkerPlaythroughTest, UnconfiguredGeometryStillFinishesTheLevel) {
  // Without world geometry the rim's raised bottom lies above its top; the workers walk to
  // and from the origin, but nothing fails.
  WorkerWorld world(5);
  const Outcome out = PlayThrough(world, 2, false);
  ExpectEverythingDelivered(world, out);
}
