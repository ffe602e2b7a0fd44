/*
 * Checks which block WorkerTargetService picks for a colour and how many random numbers that
 * costs. A successful call also reserves the block on the board, so repeated calls walk through
 * the candidates until none is left. Settings 0 and 1 draw from the generator, while 2 takes the
 * best score and draws nothing. A second generator with the same seed shows how far the first one
 * has moved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/board/BoardModel.h"
#include "core/values/SeededRandom.h"
#include "core/workers/WorkerTargetService.h"
#include "tests/core/workers/WorkerWorld.h"

using namespace Brindlemoor::Core;
using namespace Brindlemoor::Core::Testing;

namespace {

// Ends because each pick is reserved and so drops out of the next search. The board is left with
// those blocks reserved, so a second drain needs a freshly launched board.
std::vector<GridCoord> DrainTargets(BoardModel& board, int color, int algorithm, SeededRandom& rng) {
  std::vector<GridCoord> picked;
  GridCoord c;
  while (WorkerTargetService::TrySelectTarget(board, color, algorithm, rng, c)) picked.push_back(c);
  return picked;
}

}  // namespace

TEST(WorkerTargetServiceTest, BestScoreTakesTheMiddleBottomBorderBlock) {
  BoardModel board;
  board.LaunchLevel(Level(9, 4, {Block(0, 0, 0), Block(8, 3, 0), Block(4, 0, 0), Block(4, 3, 0)}, {}));
  SeededRandom rng = SeededRandom::FromSeed(3);
  SeededRandom twin = SeededRandom::FromSeed(3);
  GridCoord c;
  // The block at the same column on the top border is a candidate too, so this also shows the
  // bottom winning over the top.
  ASSERT_TRUE(WorkerTargetService::TrySelectTarget(board, 0, 2, rng, c));
  EXPECT_EQ(c, GridCoord(4, 0));
  EXPECT_EQ(board.QueryBlock(c)->State, BlockState::Reserved);
  EXPECT_EQ(rng.NextUInt32(), twin.NextUInt32());  // no number drawn
}

TEST(WorkerTargetServiceTest, EqualScoresGoToTheFirstInScanOrder) {
  BoardModel board;
  // (5,0) and (3,0) both score 1 on nine columns; (4,1) on the top border scores 1 too.
  board.LaunchLevel(Level(9, 2, {Block(5, 0, 0), Block(4, 1, 0), Block(3, 0, 0)}, {}));
  // The level lists (5,0) first, yet (3,0) is picked first: the order comes from scanning the
  // board, lower row first and then by column, not from the level's list.
  SeededRandom rng = SeededRandom::FromSeed(3);
  EXPECT_EQ(DrainTargets(board, 0, 2, rng), (std::vector<GridCoord>{{3, 0}, {5, 0}, {4, 1}}));
}

TEST(WorkerTargetServiceTest, RandomSettingsDrawOncePerFindAndAgree) {
  const LevelConfigData cfg =
      Level(6, 3, {Block(0, 0, 0, 6, 1), Block(0, 2, 0, 6, 1), Block(0, 1, 0), Block(5, 1, 0)}, {});
  BoardModel board0;
  BoardModel board1;
  board0.LaunchLevel(cfg);
  board1.LaunchLevel(cfg);
  SeededRandom rng0 = SeededRandom::FromSeed(41);
  SeededRandom rng1 = SeededRandom::FromSeed(41);
  const std::vector<GridCoord> a = DrainTargets(board0, 0, 0, rng0);
  const std::vector<GridCoord> b = DrainTargets(board1, 0, 1, rng1);
  EXPECT_EQ(a.size(), 14u);
  EXPECT_EQ(a, b);

  // Exactly one draw per call that found candidates (14), none for the failing last call.
  SeededRandom twin = SeededRandom::FromSeed(41);
  // The bounds run from 14 down to 1 because each find takes one block out of the candidates.
  for (int n = 14; n >= 1; --n) twin.Next(n);
  EXPECT_EQ(rng0.NextUInt32(), twin.NextUInt32());
}

TEST(WorkerTargetServiceTest, OnlyFreeReachableUncoveredBlocksOfTheColourQualify) {
  LevelConfigData cfg = Level(7, 5,
                              {
                                  Block(0, 0, 1),  // another colour
                                  Block(2, 0, 0),  // reserved below
                                  Block(4, 0, 0),  // under a mystery mask
                                  Block(6, 0, 0),  // under a pipe's footprint
                                  // (3,2) walled in by blocks of colour 1
                                  Block(2, 1, 1, 3, 1), Block(2, 3, 1, 3, 1), Block(2, 2, 1), Block(4, 2, 1),
                                  Block(3, 2, 0),
                              },
                              {});
  cfg.MysteryMasks.push_back(Mystery(4, 0, 1, 1));
  cfg.Pipes.push_back(Pipe(6, 0, 1, {{0, 2}}));
  BoardModel board;
  board.LaunchLevel(cfg);
  // Reserved after the launch, since launching the level sets up the board's blocks.
  ASSERT_TRUE(board.ReserveCell(GridCoord(2, 0), false));

  SeededRandom rng = SeededRandom::FromSeed(8);
  // Starts away from the origin so that the reset to (0,0) on failure can be seen.
  GridCoord c(5, 5);
  EXPECT_FALSE(WorkerTargetService::TrySelectTarget(board, 0, 0, rng, c));
  EXPECT_EQ(c, GridCoord(0, 0));
  EXPECT_FALSE(WorkerTargetService::TrySelectTarget(board, -1, 0, rng, c));
  EXPECT_FALSE(WorkerTargetService::TrySelectTarget(board, 0, 2, rng, c));
  EXPECT_FALSE(WorkerTargetService::TrySelectTarget(board, 3, 0, rng, c));
  // Colour 1 still has reachable blocks.
  EXPECT_TRUE(WorkerTargetService::TrySelectTarget(board, 1, 2, rng, c));
}
