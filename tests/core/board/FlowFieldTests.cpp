#include <gtest/gtest.h>

#include <cstdlib>

#include "BoardText.h"
#include "ReferenceFlowField.h"
#include "core/board/BoardModel.h"
#include "core/board/FlowFieldService.h"
#include "core/values/SeededRandom.h"

namespace Brindlemoor::Core {
namespace {

using BoardText::Distances;
using BoardText::Level;
using BoardText::States;

const GridCoord None(-1, -1);

TEST(FlowFieldTests, OpenBoardCentreComesFromItsLeftNeighbour) {
  BoardModel board;
  board.LaunchLevel(Level({"...", "...", "..."}));
  const FlowField& f = board.GetFlowField();
  EXPECT_EQ(Distances(f), (std::vector<std::string>{"000", "010", "000"}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1) continue;
      EXPECT_EQ(f.GetParent(GridCoord(x, y)), None);
    }
  }
  // All four ways tie in distance and turns; the arrival in direction 0 (rightward) wins.
  EXPECT_EQ(f.GetParent(GridCoord(1, 1)), GridCoord(0, 1));
  EXPECT_EQ(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(1, 1)),
            (std::vector<GridCoord>{{0, 1}, {1, 1}}));
}

TEST(FlowFieldTests, BlocksOnTheBorderAndEnclosedBlocks) {
  BoardModel board;
  board.LaunchLevel(Level({"..222", "..222", "..222", "1...."}));
  const FlowField& f = board.GetFlowField();
  EXPECT_EQ(Distances(f), (std::vector<std::string>{"00100", "012-0", "01111", "10000"}));

  // The corner block is one step from two open border cells; the leftward arrival (direction 1)
  // beats the downward one (direction 3).
  EXPECT_EQ(f.GetParent(GridCoord(0, 0)), GridCoord(1, 0));
  EXPECT_EQ(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(0, 0)),
            (std::vector<GridCoord>{{1, 0}, {0, 0}}));
  // A border block whose neighbours are all blocks keeps 0 with no parent; its path is itself.
  EXPECT_EQ(f.GetParent(GridCoord(3, 3)), None);
  EXPECT_EQ(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(3, 3)), (std::vector<GridCoord>{{3, 3}}));
  // A border block beside an open cell has its 0 replaced by 1.
  EXPECT_EQ(f.GetDist(GridCoord(4, 1)), 1);
  EXPECT_EQ(f.GetParent(GridCoord(4, 1)), GridCoord(4, 0));
  // Enclosed: no distance, no path; off the field likewise.
  EXPECT_EQ(f.GetDist(GridCoord(3, 2)), -1);
  EXPECT_TRUE(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(3, 2)).empty());
  EXPECT_TRUE(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(5, 0)).empty());
  EXPECT_TRUE(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(-1, 0)).empty());
}

TEST(FlowFieldTests, FewerTurnsWinAmongEquallyShortWays) {
  // Walled room with one entrance at (0,2).
  BoardModel board;
  board.LaunchLevel(Level({"11111", "1...1", "....1", "1...1", "11111"}));
  const FlowField& f = board.GetFlowField();
  // (2,3) is 3 steps away both over (1,3) (two turns, arriving rightward) and over (2,2) (one
  // turn, arriving upward): the lower direction index loses to the fewer turns.
  EXPECT_EQ(f.GetDist(GridCoord(2, 3)), 3);
  EXPECT_EQ(f.GetParent(GridCoord(2, 3)), GridCoord(2, 2));
  EXPECT_EQ(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(3, 3)),
            (std::vector<GridCoord>{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 3}}));
  // The wall block right of the room is entered from the room's far cell, straight on.
  EXPECT_EQ(f.GetDist(GridCoord(4, 2)), 4);
  EXPECT_EQ(f.GetParent(GridCoord(4, 2)), GridCoord(3, 2));
}

TEST(FlowFieldTests, CoveredBorderLeavesNoWayIn) {
  LevelConfigData cfg = Level({"....", ".11.", ".11.", "...."});
  cfg.BiscuitMasks = {Testing::Unlock(0, 0, 4, 1, -1, 5), Testing::Unlock(0, 3, 4, 1, -1, 5),
                      Testing::Unlock(0, 1, 1, 2, -1, 5)};
  cfg.GiftBoxMasks = {Testing::Unlock(3, 1, 1, 2, 2, 5)};
  BoardModel board;
  board.LaunchLevel(cfg);
  EXPECT_EQ(Distances(board.GetFlowField()), (std::vector<std::string>{"----", "----", "----", "----"}));
  EXPECT_FALSE(board.HasAnyCarriableForColor(1));
}

TEST(FlowFieldTests, FieldObjectOutsideItsArrays) {
  FlowField f;
  f.Cols = 3;
  f.Rows = 3;  // arrays still empty
  EXPECT_EQ(f.GetDist(GridCoord(1, 1)), -1);
  EXPECT_EQ(f.GetParent(GridCoord(1, 1)), None);
  EXPECT_TRUE(FlowFieldService::BuildPathBorderToTarget(f, GridCoord(1, 1)).empty());
}

TEST(FlowFieldTests, ClassifiesCellsByCoverBlockAndPipe) {
  LevelConfigData cfg = Level({"1111", "...."});
  cfg.MysteryMasks = {Testing::Mystery(0, 0, 1, 1)};
  cfg.GiftBoxMasks = {Testing::Unlock(1, 1, 1, 1, 1, 3)};
  cfg.Pipes = {Testing::Pipe(2, 0, 1, {{1, 1}}), Testing::Pipe(3, 1, 1, {{1, 1}})};
  BoardModel board;
  board.LaunchLevel(cfg);
  ASSERT_TRUE(board.ReserveCell(GridCoord(0, 1), false));
  struct Case {
    int X, Y;
    FlowCellState State;
  };
  const Case cases[] = {
      {0, 0, FlowCellState::HardObstacle},  // empty cell under a mystery mask
      {1, 1, FlowCellState::HardObstacle},  // block under a gift box
      {0, 1, FlowCellState::Solid},         // reserved block
      {2, 0, FlowCellState::Solid},         // empty pipe cell
      {3, 1, FlowCellState::Solid},         // block under a pipe
      {1, 0, FlowCellState::EmptyWalkable},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowFieldService::ClassifyCell(board, c.X, c.Y), c.State) << c.X << "," << c.Y;
}

// Random boards of every kind of cell, held against the step-by-step search, also while the
// board is taken apart and the same field object is rebuilt in place.
TEST(FlowFieldTests, MatchesTheOrderedSearchOnRandomBoards) {
  SeededRandom rng(20261227);
  int compared = 0;
  BoardModel board;
  for (int round = 0; round < 300; ++round) {
    LevelConfigData cfg;
    cfg.BoardCols = 1 + rng.Next(14);
    cfg.BoardRows = 1 + rng.Next(14);
    const int fill = rng.Next(101);
    for (int y = 0; y < cfg.BoardRows; ++y) {
      for (int x = 0; x < cfg.BoardCols; ++x) {
        if (rng.Next(100) >= fill) continue;
        cfg.NormalPixels.push_back(Testing::Block(x, y, rng.Next(3)));
      }
    }
    const int extras = rng.Next(4);
    for (int i = 0; i < extras; ++i) {
      const int x = rng.Next(cfg.BoardCols), y = rng.Next(cfg.BoardRows);
      switch (rng.Next(4)) {
        case 0: cfg.MysteryMasks.push_back(Testing::Mystery(x, y, 1 + rng.Next(3), 1 + rng.Next(3))); break;
        case 1: cfg.GiftBoxMasks.push_back(Testing::Unlock(x, y, 1 + rng.Next(3), 1 + rng.Next(3), rng.Next(3), 1 + rng.Next(3))); break;
        case 2: cfg.BiscuitMasks.push_back(Testing::Unlock(x, y, 1 + rng.Next(3), 1 + rng.Next(3), -1, 1 + rng.Next(4))); break;
        default: cfg.Pipes.push_back(Testing::Pipe(x, y, 1 + rng.Next(2), {{rng.Next(3), 1 + rng.Next(2)}})); break;
      }
    }
    board.LaunchLevel(cfg);
    for (int step = 0; step < 40; ++step) {
      const Reference::Field expected = Reference::Build(board);
      const FlowField& actual = board.GetFlowField();
      ASSERT_EQ(actual.Cols, expected.Cols);
      ASSERT_EQ(actual.Rows, expected.Rows);
      ASSERT_EQ(actual.Dist, expected.Dist) << "round " << round << " step " << step;
      ASSERT_EQ(actual.Parent, expected.Parent) << "round " << round << " step " << step;
      ++compared;
      if (board.CountRemainingBlocks() == 0) break;
      const auto& blocks = board.ActiveBlocks();
      const BlockModel* b = blocks[static_cast<std::size_t>(rng.Next(static_cast<int>(blocks.size())))];
      if (rng.Next(4) == 0) {
        board.ReserveCell(GridCoord(b->X, b->Y), true);
        board.MarkTopologyDirty();
      } else {
        board.RemoveCell(GridCoord(b->X, b->Y), true);
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST(FlowFieldTests, PathsFollowParentsDownToTheBorder) {
  BoardModel board;
  board.LaunchLevel(Level({"1111111", "1.....1", "1.111.1", "1.1.1.1", "1...1..", "1111111"}));
  const FlowField& f = board.GetFlowField();
  for (int y = 0; y < f.Rows; ++y) {
    for (int x = 0; x < f.Cols; ++x) {
      const GridCoord target(x, y);
      const int d = f.GetDist(target);
      const std::vector<GridCoord> path = FlowFieldService::BuildPathBorderToTarget(f, target);
      if (d < 0) {
        EXPECT_TRUE(path.empty());
        continue;
      }
      ASSERT_EQ(path.size(), static_cast<std::size_t>(d) + 1);
      EXPECT_EQ(path.back(), target);
      EXPECT_EQ(f.GetDist(path.front()), 0);
      for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_EQ(std::abs(path[i].X - path[i - 1].X) + std::abs(path[i].Y - path[i - 1].Y), 1);
        if (i + 1 < path.size()) {
          EXPECT_EQ(FlowFieldService::ClassifyCell(board, path[i].X, path[i].Y), FlowCellState::EmptyWalkable);
        }
      }
    }
  }
  EXPECT_EQ(f.GetDist(GridCoord(3, 2)), 14);  // the far end of the serpentine
}

TEST(InteractiveFillTests, OpenNeighboursMakeBlocksInteractive) {
  BoardModel board;
  board.LaunchLevel(Level({"11111", "1...1", "1.1.1", "1...1", "11111"}));
  // The inner ring is cut off from outside: the centre block and the walls' inner faces stay idle.
  EXPECT_EQ(States(board), (std::vector<std::string>{"IIIII", "I...I", "I.i.I", "I...I", "IIIII"}));
  ASSERT_TRUE(board.RemoveCell(GridCoord(2, 0), false));
  EXPECT_EQ(States(board), (std::vector<std::string>{"IIIII", "I...I", "I.I.I", "I...I", "II.II"}));
}

TEST(InteractiveFillTests, CoversAndPipesStopTheFill) {
  struct Case {
    const char* Name;
    bool MaskTheGap;
    bool PipeOnCorner;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {"open gap", false, false, {"IIIII", "...II", "IIIII"}},
      // The empty cell beside the 2 reaches the ring only through the cell under the mask.
      {"masked gap", true, false, {"IIIII", "...iI", "IIIII"}},
      // A block under a pipe is always idle, even on the rim.
      {"pipe on a corner block", false, true, {"IIIII", "...II", "iIIII"}},
  };
  for (const Case& c : cases) {
    LevelConfigData cfg = Level({"11111", "...21", "11111"});
    if (c.MaskTheGap) cfg.MysteryMasks = {Testing::Mystery(1, 1, 1, 1)};
    if (c.PipeOnCorner) cfg.Pipes = {Testing::Pipe(0, 0, 1, {{7, 1}})};
    BoardModel board;
    board.LaunchLevel(cfg);
    EXPECT_EQ(States(board), c.Expected) << c.Name;
  }
}

TEST(InteractiveFillTests, TheFillStartsAtTheRingAroundTheBlocksNotAtTheBoardsEdge) {
  // One block in the middle, an empty ring around it, and a frame of mystery-covered cells
  // around that. The fill seeds the ring next to the block's bounding box, so the block counts
  // as interactive although no way leads to it from the board's edge.
  LevelConfigData cfg = Level({".......", ".......", ".......", "...1...", ".......", ".......", "......."});
  cfg.MysteryMasks = {Testing::Mystery(1, 1, 5, 1), Testing::Mystery(1, 5, 5, 1), Testing::Mystery(1, 2, 1, 3),
                      Testing::Mystery(5, 2, 1, 3)};
  BoardModel board;
  board.LaunchLevel(cfg);
  EXPECT_EQ(board.QueryBlock(GridCoord(3, 3))->State, BlockState::Interactive);
  EXPECT_EQ(board.GetFlowField().GetDist(GridCoord(3, 3)), -1);
  EXPECT_FALSE(board.IsCarriableCell(GridCoord(3, 3), false));
}

}  // namespace
}  // namespace Brindlemoor::Core
