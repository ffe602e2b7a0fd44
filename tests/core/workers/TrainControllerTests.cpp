/*
 * Drives a TrainController through loading, write-offs, preloads and forced departure, and checks
 * the state it leaves against the callbacks it raises. Init spreads the blocks over seven trains
 * of three carriages; LoadOneBlock then fills them from the front, while DiscardUndeliveredBlocks
 * uses up room from the back. Both move the current position past whatever has become full, until
 * the train index reaches 7. A Recorder attached before Init catches events raised during setup as
 * well as later ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/workers/TrainController.h"

using namespace Brindlemoor::Core;

namespace {

// The callbacks capture this, so a Recorder must stay at the same address and outlive the last
// call that can raise an event. Some tests clear its vectors midway to see the events of one step
// alone.
struct Recorder {
  std::vector<std::tuple<int, int, int>> progress;
  std::vector<int> departed;

  void Attach(TrainController& trains) {
    trains.OnCarriageProgressChanged = [this](int t, int c, int s) { progress.emplace_back(t, c, s); };
    trains.OnTrainDepartedAndNextPromoted = [this](int next) { departed.push_back(next); };
  }
};

// Flattens in train order, so carriage c of train t lands at index t * 3 + c, and index 20 is the
// last carriage of train 6. Init must have run first, because the train entries are null before
// it.
std::vector<int> Capacities(const TrainController& trains) {
  std::vector<int> out;
  for (const auto& train : trains.Trains())
    for (const auto& carriage : train->Carriages) out.push_back(carriage.Capacity);
  return out;
}

int FreeRoom(const TrainController& trains, int t, int c) {
  const auto& carriage = trains.Trains()[t]->Carriages[c];
  return carriage.Capacity - carriage.Loaded;
}

}  // namespace

TEST(TrainControllerTest, FreshControllerHasEmptyEntries) {
  TrainController trains;
  for (const auto& train : trains.Trains()) EXPECT_EQ(train, nullptr);
  EXPECT_EQ(trains.CurrentTrainIndex(), 0);
  EXPECT_EQ(trains.CurrentCarriageIndex(), 0);
  EXPECT_FALSE(trains.AllCompleted());
  EXPECT_EQ(trains.CurrentTrain(), nullptr);
}

TEST(TrainControllerTest, CapacitySplitsTotalOverTwentyOneWithRestInLastCarriage) {
  struct Case {
    int total;
    int base;
    int last;
  };
  // Integer division gives the base and the last carriage takes the rest: 100 / 21 = 4, then 100 -
  // 20 * 4 = 20. Below 21 blocks the base is 0 and everything lands in the last carriage; a
  // negative total counts as 0.
  for (const Case& c : {Case{100, 4, 20}, Case{21, 1, 1}, Case{41, 1, 21}, Case{20, 0, 20},
                        Case{1, 0, 1}, Case{0, 0, 0}, Case{-5, 0, 0}, Case{2100, 100, 100}}) {
    SCOPED_TRACE(c.total);
    TrainController trains;
    trains.Init(c.total, 0);
    const std::vector<int> caps = Capacities(trains);
    ASSERT_EQ(caps.size(), 21u);
    int sum = 0;
    for (size_t i = 0; i < 20; ++i) {
      EXPECT_EQ(caps[i], c.base) << "carriage " << i;
      sum += caps[i];
    }
    EXPECT_EQ(caps[20], c.last);
    EXPECT_EQ(sum + caps[20], std::max(0, c.total));
    for (int t = 0; t < 7; ++t) {
      const auto& train = *trains.Trains()[t];
      EXPECT_EQ(train.TrainIndex, t);
      EXPECT_EQ(train.TotalCapacity,
                train.Carriages[0].Capacity + train.Carriages[1].Capacity + train.Carriages[2].Capacity);
      EXPECT_EQ(train.TotalLoaded, 0);
    }
  }
}

TEST(TrainControllerTest, InitSkipsEmptyCarriagesWithoutCallbacks) {
  struct Case {
    int total;
    int train;
    int carriage;
    bool complete;
  };
  // With 10 blocks the first twenty carriages have no capacity, so the position starts at train 6,
  // carriage 2, with trains 0 to 5 already marked departed. With nothing to load it starts past
  // the end, at train 7.
  for (const Case& c : {Case{100, 0, 0, false}, Case{10, 6, 2, false}, Case{0, 7, 0, true},
                        Case{-3, 7, 0, true}}) {
    SCOPED_TRACE(c.total);
    TrainController trains;
    Recorder rec;
    rec.Attach(trains);
    trains.Init(c.total, 0);
    EXPECT_EQ(trains.CurrentTrainIndex(), c.train);
    EXPECT_EQ(trains.CurrentCarriageIndex(), c.carriage);
    EXPECT_EQ(trains.AllCompleted(), c.complete);
    EXPECT_TRUE(rec.progress.empty());
    EXPECT_TRUE(rec.departed.empty());
    for (int t = 0; t < 7; ++t) EXPECT_EQ(trains.Trains()[t]->Departed, t < c.train);
    if (c.complete) {
      EXPECT_EQ(trains.CurrentTrain(), nullptr);
    }
  }
}

TEST(TrainControllerTest, InitWithTenBlocksLeavesOnlyTheVeryLastCarriage) {
  TrainController trains;
  trains.Init(10, 0);
  ASSERT_NE(trains.CurrentTrain(), nullptr);
  EXPECT_EQ(trains.CurrentTrain()->TrainIndex, 6);
  EXPECT_EQ(trains.CurrentTrain()->Carriages[2].Capacity, 10);
  EXPECT_EQ(trains.QueuedTrain(), nullptr);
}

TEST(TrainControllerTest, ReinitReplacesTheRecords) {
  TrainController trains;
  trains.Init(42, 0);
  // One loaded block makes the old records differ from fresh ones, so the zero checked below has
  // to come from the second Init.
  trains.LoadOneBlock();
  trains.Init(42, 0);
  EXPECT_EQ(trains.Trains()[0]->TotalLoaded, 0);
  EXPECT_EQ(trains.CurrentTrainIndex(), 0);
}

TEST(TrainControllerTest, ProgressStageIsTruncatedAndTenOnlyWhenFull) {
  struct Case {
    int capacity;
    int loaded;
    int stage;
  };
  // The stage is loaded * 10 / capacity, cut off: 5 of 7 gives 50 / 7 = 7, and 999999 of 1000000
  // still gives 9. A capacity of zero or less counts as full, and loads outside the range are held
  // at 0 or 10.
  for (const Case& c : {Case{3, 0, 0}, Case{3, 1, 3}, Case{3, 2, 6}, Case{3, 3, 10}, Case{10, 9, 9},
                        Case{7, 5, 7}, Case{0, 0, 10}, Case{-1, 0, 10}, Case{4, -2, 0}, Case{4, 9, 10},
                        Case{1000000, 999999, 9}}) {
    CarriageState carriage{c.capacity, c.loaded};
    EXPECT_EQ(carriage.ProgressStage(), c.stage) << c.loaded << "/" << c.capacity;
  }
  EXPECT_TRUE((CarriageState{0, 0}).IsFull());
  EXPECT_FALSE((CarriageState{1, 0}).IsFull());
}

TEST(TrainControllerTest, LoadingFillsCarriagesAndDepartsTrains) {
  TrainController trains;
  Recorder rec;
  rec.Attach(trains);
  trains.Init(100, 0);  // 4 per carriage, 20 in the last
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(trains.LoadOneBlock());
  EXPECT_EQ(rec.progress.size(), 3u);  // stages 2, 5, 7 all differ
  // The return value says whether the last train is done, so filling one carriage still answers
  // false.
  EXPECT_FALSE(trains.LoadOneBlock());
  EXPECT_EQ(rec.progress.back(), std::make_tuple(0, 0, 10));
  EXPECT_EQ(trains.CurrentCarriageIndex(), 1);
  EXPECT_TRUE(rec.departed.empty());

  for (int i = 0; i < 8; ++i) trains.LoadOneBlock();  // 12th block of train 0
  // The event carries the index of the train that moves up, not of the one that left.
  EXPECT_EQ(rec.departed, std::vector<int>{1});
  EXPECT_TRUE(trains.Trains()[0]->Departed);
  EXPECT_EQ(trains.Trains()[0]->TotalLoaded, 12);
  EXPECT_EQ(trains.CurrentTrainIndex(), 1);
  EXPECT_EQ(trains.CurrentCarriageIndex(), 0);
}

TEST(TrainControllerTest, LastBlockCompletesAndExtraBlocksAreIgnored) {
  TrainController trains;
  Recorder rec;
  rec.Attach(trains);
  trains.Init(22, 0);  // twenty carriages of 1, last of 2
  for (int i = 0; i < 21; ++i) EXPECT_FALSE(trains.LoadOneBlock()) << i;
  EXPECT_TRUE(trains.LoadOneBlock());
  EXPECT_TRUE(trains.AllCompleted());
  EXPECT_EQ(trains.CurrentTrainIndex(), 7);
  // After train 6 there is no train to move up, which the event reports as -1.
  EXPECT_EQ(rec.departed, (std::vector<int>{1, 2, 3, 4, 5, 6, -1}));
  const size_t progressCount = rec.progress.size();
  EXPECT_TRUE(trains.LoadOneBlock());
  EXPECT_EQ(rec.progress.size(), progressCount);
  EXPECT_EQ(trains.Trains()[6]->Carriages[2].Loaded, 2);
}

TEST(TrainControllerTest, CarriageOfThreePassesStagesZeroThreeSixTen) {
  TrainController trains;
  Recorder rec;
  rec.Attach(trains);
  // 63 / 21 puts 3 in each carriage, the last included. Stage 0 is the starting state and raises
  // no event, so the first one recorded is stage 3.
  trains.Init(63, 0);
  for (int i = 0; i < 3; ++i) trains.LoadOneBlock();
  EXPECT_EQ(rec.progress,
            (std::vector<std::tuple<int, int, int>>{{0, 0, 3}, {0, 0, 6}, {0, 0, 10}}));
}

TEST(TrainControllerTest, WriteOffsTakeRoomFromTheBack) {
  TrainController trains;
  Recorder rec;
  rec.Attach(trains);
  trains.Init(88, 0);  // 4 per carriage, last carriage 8
  // Fill the last carriage down to 4 free, so the back has 4 + 4 free.
  trains.DiscardUndeliveredBlocks(4);
  ASSERT_EQ(FreeRoom(trains, 6, 2), 4);
  rec.progress.clear();
  // The last carriage takes 4 of the 5 and the one before it takes 1, leaving 3 free there. With
  // the 4 written off earlier, train 6 then counts 4 + 4 + 1 = 9 as loaded.
  trains.DiscardUndeliveredBlocks(5);
  EXPECT_EQ(FreeRoom(trains, 6, 2), 0);
  EXPECT_EQ(FreeRoom(trains, 6, 1), 3);
  EXPECT_EQ(FreeRoom(trains, 6, 0), 4);
  EXPECT_EQ(trains.Trains()[6]->TotalLoaded, 9);
  EXPECT_TRUE(rec.progress.empty());  // not the current train
  EXPECT_TRUE(rec.departed.empty());
  EXPECT_EQ(trains.CurrentTrainIndex(), 0);
}

TEST(TrainControllerTest, WriteOffReachingCurrentTrainRaisesProgressAndMovesOn) {
  TrainController trains;
  Recorder rec;
  rec.Attach(trains);
  trains.Init(21, 0);  // one block per carriage
  // Fifteen blocks send off trains 0 to 4 and the sixteenth fills carriage 0 of train 5.
  for (int i = 0; i < 16; ++i) trains.LoadOneBlock();  // train 5 carriage 1 is current
  ASSERT_EQ(trains.CurrentTrainIndex(), 5);
  ASSERT_EQ(trains.CurrentCarriageIndex(), 1);
  rec.progress.clear();
  rec.departed.clear();
  trains.DiscardUndeliveredBlocks(4);  // train 6 (3) and train 5 carriage 2 (1)
  EXPECT_EQ(rec.progress, (std::vector<std::tuple<int, int, int>>{{5, 2, 10}}));
  EXPECT_EQ(trains.CurrentTrainIndex(), 5);
  EXPECT_EQ(trains.CurrentCarriageIndex(), 1);
  // Only carriage 1 of train 5 still has room, so one of the 100 is used. That sends train 5 off,
  // and train 6, already filled from the back, follows in the same call without another block.
  trains.DiscardUndeliveredBlocks(100);  // more than the room left: the rest is dropped
  EXPECT_TRUE(trains.AllCompleted());
  EXPECT_EQ(rec.departed, (std::vector<int>{6, -1}));
  trains.DiscardUndeliveredBlocks(3);  // ignored once complete
  EXPECT_EQ(trains.Trains()[6]->TotalLoaded, 3);
}

TEST(TrainControllerTest, WriteOffOfNothingChangesNothing) {
  TrainController trains;
  trains.Init(42, 0);
  trains.DiscardUndeliveredBlocks(0);
  trains.DiscardUndeliveredBlocks(-7);
  for (const auto& train : trains.Trains()) EXPECT_EQ(train->TotalLoaded, 0);
}

TEST(TrainControllerTest, DepartAllKeepsThePosition) {
  TrainController trains;
  Recorder rec;
  rec.Attach(trains);
  trains.Init(42, 0);  // 2 per carriage
  for (int i = 0; i < 18; ++i) trains.LoadOneBlock();
  ASSERT_EQ(trains.CurrentTrainIndex(), 3);
  rec.departed.clear();
  // A forced departure raises a single -1 instead of one event per train. The position stays at 3,
  // so CurrentTrain still returns a train here, unlike after normal completion, where it is null.
  trains.DepartAll();
  EXPECT_TRUE(trains.AllCompleted());
  EXPECT_EQ(rec.departed, std::vector<int>{-1});
  EXPECT_EQ(trains.CurrentTrainIndex(), 3);
  for (int t = 0; t < 7; ++t) EXPECT_TRUE(trains.Trains()[t]->Departed);
  ASSERT_NE(trains.CurrentTrain(), nullptr);
  EXPECT_TRUE(trains.CurrentTrain()->Departed);

  // Raised even when everything had already gone.
  trains.DepartAll();
  EXPECT_EQ(rec.departed.size(), 2u);
}

TEST(TrainControllerTest, PreloadFillsInOrderAndStopsAtTheLastCarriage) {
  struct Case {
    int total;
    int preload;
    int train;
    int carriage;
    bool complete;
  };
  // At 2 per carriage, a preload of 5 fills two carriages and leaves one block in carriage 2 of
  // train 0. A preload above the total is cut to the total, and a negative one loads nothing.
  for (const Case& c : {Case{42, 5, 0, 2, false}, Case{42, 42, 7, 0, true}, Case{42, 1000000, 7, 0, true},
                        Case{0, 5, 7, 0, true}, Case{42, -4, 0, 0, false}}) {
    SCOPED_TRACE(c.preload);
    TrainController trains;
    Recorder rec;
    rec.Attach(trains);
    trains.Init(c.total, c.preload);
    EXPECT_EQ(trains.CurrentTrainIndex(), c.train);
    EXPECT_EQ(trains.CurrentCarriageIndex(), c.carriage);
    EXPECT_EQ(trains.AllCompleted(), c.complete);
    // Preloading happens inside Init, so even trains it fills completely leave without an event.
    EXPECT_TRUE(rec.departed.empty());
    int loaded = 0;
    for (const auto& train : trains.Trains()) {
      loaded += train->TotalLoaded;
      for (const auto& carriage : train->Carriages) EXPECT_LE(carriage.Loaded, carriage.Capacity);
    }
    EXPECT_EQ(loaded, std::clamp(c.preload, 0, std::max(0, c.total)));
  }
}
