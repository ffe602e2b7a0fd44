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

namespace {

// Every public field of every worker, compared exactly.
struct WorkerSnapshot {
  int Id, Phase, Direction, Lift, Segment;
  float X, Y, FacingX, FacingY, Anim, Elapsed, Progress, CarriedX, CarriedY, Throw, Scale;
  std::vector<float> Path;
  bool operator==(const WorkerSnapshot&) const = default;
};

std::vector<WorkerSnapshot> Snapshot(const HamalSimulation& sim) {
  std::vector<WorkerSnapshot> all;
  for (const auto& w : sim.Workers()) {
    WorkerSnapshot s{w->WorkerId, static_cast<int>(w->Phase), w->DirectionIndex, w->LiftDirection,
                     w->PathSegmentIndex, w->Position.X, w->Position.Y, w->FacingDir.X, w->FacingDir.Y,
                     w->AnimTime, w->PhaseElapsed, w->PathSegmentProgress, w->CarriedWorldPos.X,
                     w->CarriedWorldPos.Y, w->ThrowProgress, w->Scale, {}};
    for (const Float2& p : w->PathPoints) s.Path.insert(s.Path.end(), {p.X, p.Y});
    all.push_back(std::move(s));
  }
  return all;
}

}  // namespace

TEST(WorkerPlaythroughTest, PlainFramesAppliedInOneGoMatchEveryFrameInFull) {
  // The step applies a worker's plain frames (walking on along a segment, waiting) only when
  // someone looks or its next full frame comes. Against every frame run in full, looking every
  // frame, every 23rd frame or only at the end must give the same workers, also across changes
  // of speed mid-walk (the third unit parked late, so the boost waits) and of the carriage the
  // carriers walk to (trains sized for three blocks a carriage, so the carriage changes every
  // third delivery while others are on their way).
  for (int seed : {3, 41}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::vector<std::vector<WorkerSnapshot>> reference;
    std::vector<int> framesOf;
    for (int look : {-1, 1, 23, 0}) {
      SCOPED_TRACE(testing::Message() << "looking every " << look << " frames");
      WorkerWorld world(seed);
      world.Start(SmallLevel(), 0, true);
      world.Sim->StepEveryFrame = look < 0;
      world.Trains.Init(63, 0);
      ASSERT_TRUE(world.Park(1));
      ASSERT_TRUE(world.Park(2));
      int frame = 0;
      std::vector<int> carriages;
      while ((world.Board.CountRemainingBlocks() > 0 || world.Sim->ActiveWorkerCount() > 0) && frame < 60 * 120) {
        if (frame == 40) world.Sim->ManualSpeedMultiplier = 2.0f;
        if (frame == 90) world.Sim->ManualSpeedMultiplier = 1.0f;
        if (frame == 150) {
          ASSERT_TRUE(world.Park(3));
        }
        if (carriages.empty() || carriages.back() != world.Trains.CurrentCarriageIndex()) {
          carriages.push_back(world.Trains.CurrentCarriageIndex());
        }
        world.Sim->Step(FrameTime);
        ++frame;
        if (look < 0) {
          reference.push_back(Snapshot(*world.Sim));
        } else if (look > 0 && frame % look == 0) {
          ASSERT_LE(static_cast<std::size_t>(frame), reference.size());
          ASSERT_TRUE(Snapshot(*world.Sim) == reference[static_cast<std::size_t>(frame) - 1]) << "frame " << frame;
        }
      }
      framesOf.push_back(frame);
      EXPECT_EQ(world.Board.CountRemainingBlocks(), 0);
      EXPECT_EQ(world.Sim->ActiveWorkerCount(), 0);
      EXPECT_GE(carriages.size(), 5u);
      EXPECT_TRUE(world.Sim->PostExitSpeedBoostApplied());
    }
    EXPECT_EQ(framesOf, std::vector<int>(4, framesOf.front()));
  }
}
