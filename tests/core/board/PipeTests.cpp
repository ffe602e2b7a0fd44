/*
 * Pipes are exercised on two levels: first as a bare PipeModel, a queue of (colour, hp) stages
 * that is used up unit by unit or stripped of one colour, then on a launched board, where removing
 * a block can draw a refill and living pipes block cells. The model cases run as sequences, with
 * ExpectPipe comparing the state left by the calls before it. The board cases attach their
 * callbacks before LaunchLevel and read versions just before the operation they measure. In the
 * level texts the last string is row y = 0.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "BoardText.h"
#include "core/board/BoardModel.h"
#include "core/board/FlowFieldService.h"
#include "core/board/PipeModel.h"

namespace Brindlemoor::Core {
namespace {

using BoardText::Level;

// Adding even 1 to this overflows a plain int, so sums of hp have to saturate and the far edge of
// a footprint cannot be taken as a simple X + Width.
constexpr int IntMax = std::numeric_limits<int>::max();

PipeModel MakePipe(std::vector<std::pair<int, int>> colorHp) {
  PipeModel pipe;
  pipe.Width = 1;
  for (auto [color, hp] : colorHp) {
    PipeStageConfig s;
    s.Color = color;
    s.Hp = hp;
    pipe.Stages.push_back(s);
  }
  // Has to follow the filling of Stages, because the current stage is chosen from them. A queue
  // without positive hp, such as {{1, 0}, {2, -3}}, leaves the pipe dead from the start.
  pipe.InitStageFromQueue();
  return pipe;
}

// A dead pipe shows StageIndex equal to the number of stages, StageRemaining 0, Color -1 and Total
// 0.
struct PipeView {
  bool Alive;
  int StageIndex, StageRemaining, Color, Total;
};

void ExpectPipe(const PipeModel& p, PipeView v, const char* when) {
  EXPECT_EQ(p.Alive, v.Alive) << when;
  EXPECT_EQ(p.StageIndex, v.StageIndex) << when;
  EXPECT_EQ(p.StageRemaining, v.StageRemaining) << when;
  EXPECT_EQ(p.CurrentStageColor(), v.Color) << when;
  EXPECT_EQ(p.TotalRemainingHp(), v.Total) << when;
}

// Three units in all: two from stage 0, then the index goes from 0 straight to 2 because stage 1
// holds nothing. The unit that empties the pipe returns true; only a call on a pipe that is
// already dry returns false.
TEST(PipeModelTests, ConsumingSkipsEmptyStages) {
  PipeModel p = MakePipe({{3, 2}, {5, 0}, {3, 1}});
  ExpectPipe(p, {true, 0, 2, 3, 3}, "start");
  EXPECT_TRUE(p.ConsumeOne());
  ExpectPipe(p, {true, 0, 1, 3, 2}, "first refill");
  EXPECT_TRUE(p.ConsumeOne());
  ExpectPipe(p, {true, 2, 1, 3, 1}, "second refill skips the empty stage");
  EXPECT_TRUE(p.ConsumeOne());  // the last unit still counts
  ExpectPipe(p, {false, 3, 0, -1, 0}, "dry");
  EXPECT_FALSE(p.ConsumeOne());
  ExpectPipe(p, {false, 3, 0, -1, 0}, "dry, again");
}

TEST(PipeModelTests, StartsDeadWithoutUsableStages) {
  for (const auto& stages : {std::vector<std::pair<int, int>>{}, {{1, 0}, {2, -3}}}) {
    const PipeModel p = MakePipe(stages);
    // The index has run past the end of the queue: 0 for no stages, 2 for the two unusable ones.
    ExpectPipe(p, {false, static_cast<int>(stages.size()), 0, -1, 0}, "dead queue");
  }
}

TEST(PipeModelTests, RemovingAColourTakesItOnce) {
  PipeModel p = MakePipe({{3, 2}, {4, 1}, {3, 5}});
  // Both stages of the colour count, 2 + 5 = 7, although only the first was current. The current
  // stage then moves on to colour 4 at index 1.
  EXPECT_EQ(p.RemoveColor(3), 7);
  ExpectPipe(p, {true, 1, 1, 4, 1}, "after colour 3");
  EXPECT_EQ(p.RemoveColor(3), 0);
  ExpectPipe(p, {true, 1, 1, 4, 1}, "colour 3 again");
  EXPECT_EQ(p.RemoveColor(-1), 0);
  EXPECT_EQ(p.RemoveColor(4), 1);
  ExpectPipe(p, {false, 3, 0, -1, 0}, "emptied");
  EXPECT_EQ(p.RemoveColor(7), 0);
  EXPECT_TRUE(p.RemovedColors.count(7) == 0) << "a dead pipe records nothing";
}

// Colour 3 yields 5 + 1 = 6, since the stage with -2 adds nothing instead of lowering the sum.
// Colour 4 keeps 2 + 3 = 5 units, and the two consumed afterwards empty stage 0, so the index
// jumps from 0 to 4.
TEST(PipeModelTests, RemovingALaterColourLeavesTheCurrentStage) {
  PipeModel p = MakePipe({{4, 2}, {3, 5}, {3, -2}, {3, 1}, {4, 3}});
  EXPECT_EQ(p.RemoveColor(3), 6);
  ExpectPipe(p, {true, 0, 2, 4, 5}, "current colour 4 untouched");
  // Consuming now skips the removed colour's stages.
  p.ConsumeOne();
  p.ConsumeOne();
  ExpectPipe(p, {true, 4, 3, 4, 3}, "jumped to the last stage");
}

TEST(PipeModelTests, ContentSumsSaturateInsteadOfOverflowing) {
  PipeModel p = MakePipe({{1, IntMax}, {2, IntMax}, {1, IntMax}});
  EXPECT_EQ(p.TotalRemainingHp(), IntMax);
  EXPECT_EQ(p.RemoveColor(1), IntMax);
  // Only the colour 2 stage is left, and it holds IntMax by itself. Subtracting the removed amount
  // from the saturated total would give 0 here.
  EXPECT_EQ(p.TotalRemainingHp(), IntMax);

  LevelConfigData cfg = Level({"1.", ".."});
  // Saturation has to hold across pipes too: colour 2 alone sums to twice IntMax over both, and
  // the one block on the board is added on top for InitialBlockCount. After colour 2 is taken, the
  // colour 3 stage still accounts for a full IntMax.
  cfg.Pipes = {Testing::Pipe(1, 1, 1, {{2, IntMax}, {3, IntMax}}), Testing::Pipe(1, 0, 1, {{2, IntMax}})};
  BoardModel board;
  board.LaunchLevel(cfg);
  EXPECT_EQ(board.TotalPipeRemainingHp(), IntMax);
  EXPECT_EQ(board.InitialBlockCount(), IntMax);
  EXPECT_EQ(board.WholeLevelCompletedPercent(), 0);
  EXPECT_EQ(board.ConsumePipePixelsByColor(2), IntMax);
  EXPECT_EQ(board.TotalPipeRemainingHp(), IntMax);
}

TEST(PipeBoardTests, OnlyTheFirstPipeOfTheColourRefills) {
  LevelConfigData cfg = Level({"....", "2222"});
  cfg.Pipes = {Testing::Pipe(0, 1, 1, {{5, 1}}), Testing::Pipe(1, 1, 1, {{2, 2}}),
               Testing::Pipe(2, 1, 1, {{2, 4}})};
  BoardModel board;
  std::vector<PipeEmissionEvent> events;
  board.OnPipeReplenished = [&](const PipeEmissionEvent& e) { events.push_back(e); };
  board.LaunchLevel(cfg);
  // Four blocks on the board plus the pipes' 1 + 2 + 4 units, since blocks still waiting in pipes
  // belong to the level.
  EXPECT_EQ(board.InitialBlockCount(), 4 + 7);

  ASSERT_TRUE(board.RemoveCell(GridCoord(3, 0), false));
  ASSERT_EQ(events.size(), 1u);
  // The pipe at list index 1 carries id 2. The colour 5 pipe before it is passed over, and the
  // later colour 2 pipe must not refill as well.
  EXPECT_EQ(events[0].PipeId, 2);
  EXPECT_EQ(events[0].TargetCoord, GridCoord(3, 0));
  EXPECT_EQ(events[0].Color, 2);
  const BlockModel* refilled = board.QueryBlock(GridCoord(3, 0));
  ASSERT_NE(refilled, nullptr);
  EXPECT_EQ(refilled->Color, 2);
  EXPECT_TRUE(refilled->ReviveInvincible);
  EXPECT_EQ(board.ActiveBlocks().back(), refilled) << "a refill is a new block at the end of the list";
  EXPECT_EQ(board.Pipes()[1]->TotalRemainingHp(), 1);
  EXPECT_EQ(board.Pipes()[2]->TotalRemainingHp(), 4);
  // The refill takes the removed block's place, so the count stays at 4 while the pipes' total
  // falls from 7 to 6.
  EXPECT_EQ(board.CountRemainingBlocks(), 4);
  EXPECT_EQ(board.TotalPipeRemainingHp(), 6);
}

TEST(PipeBoardTests, ARefillThatEmptiesThePipeFreesItsFootprint) {
  LevelConfigData cfg = Level({"...", "...", "11."});
  // Width applies to both axes, so this pipe covers x 0 to 1 and y 1 to 2. Its single unit is used
  // up by the first removal of colour 1.
  cfg.Pipes = {Testing::Pipe(0, 1, 2, {{1, 1}})};
  BoardModel board;
  int emitted = 0;
  board.OnPipeReplenished = [&](const PipeEmissionEvent&) { ++emitted; };
  board.LaunchLevel(cfg);
  ASSERT_TRUE(board.IsPipeObstacle(GridCoord(1, 2)));
  EXPECT_EQ(board.GetFlowField().GetDist(GridCoord(1, 1)), 1) << "pipe cells are solid but reachable";
  // Read after the field has been fetched and right before the removal, so that the difference
  // below counts only what the removal chain does.
  const int version = board.TopologyVersion();

  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 0), false));
  EXPECT_EQ(emitted, 1);
  EXPECT_NE(board.QueryBlock(GridCoord(0, 0)), nullptr);
  EXPECT_FALSE(board.Pipes()[0]->Alive);
  for (const GridCoord c : {GridCoord(0, 1), GridCoord(1, 1), GridCoord(0, 2), GridCoord(1, 2)}) {
    EXPECT_FALSE(board.IsPipeObstacle(c));
  }
  // The distance is 1 before and after, because the open border cell (2, 1) lies next to it either
  // way. The change shows only in the classification, which goes from solid to walkable.
  EXPECT_EQ(board.GetFlowField().GetDist(GridCoord(1, 1)), 1);
  EXPECT_EQ(FlowFieldService::ClassifyCell(board, 1, 1), FlowCellState::EmptyWalkable);
  // Removal, the pipe running dry, and the end of the chain.
  EXPECT_EQ(board.TopologyVersion(), version + 3);
}

TEST(PipeBoardTests, SuperPigConsumptionOfPipes) {
  LevelConfigData cfg = Level({"....", "1111"});
  cfg.Pipes = {Testing::Pipe(0, 1, 1, {{3, 2}, {4, 1}}), Testing::Pipe(3, 1, 1, {{3, 5}})};
  BoardModel board;
  board.LaunchLevel(cfg);
  ASSERT_EQ(board.QueryBlock(GridCoord(3, 0))->State, BlockState::Interactive);
  // Cleared by hand so that the checks below can tell a call that takes nothing, which must leave
  // both flag and version alone, from one that takes something.
  board.IsDirty = false;
  const int version = board.TopologyVersion();

  EXPECT_EQ(board.ConsumePipePixelsByColor(9), 0);
  EXPECT_EQ(board.ConsumePipePixelsByColor(-1), 0);
  EXPECT_EQ(board.TopologyVersion(), version);
  EXPECT_FALSE(board.IsDirty);

  // Takes 2 units from the first pipe and 5 from the second in one call, which raises the version
  // once, not once per pipe. The first pipe lives on with its colour 4 unit and keeps its cell
  // blocked.
  EXPECT_EQ(board.ConsumePipePixelsByColor(3), 7);
  EXPECT_EQ(board.TopologyVersion(), version + 1);
  EXPECT_TRUE(board.IsDirty);
  EXPECT_TRUE(board.Pipes()[0]->Alive);
  EXPECT_FALSE(board.Pipes()[1]->Alive);
  EXPECT_FALSE(board.IsPipeObstacle(GridCoord(3, 1)));
  EXPECT_TRUE(board.IsPipeObstacle(GridCoord(0, 1)));
  EXPECT_EQ(board.TotalPipeRemainingHp(), 1);
}

TEST(PipeBoardTests, FootprintsAreClippedToTheBoard) {
  struct Case {
    const char* Name;
    int X, Y, Width;
    int Blocked;
  };
  // Blocked counts the cells of the 3x3 board inside the footprint. Width 2 from (-1, -1) spans -1
  // to 0 and so covers only (0, 0). The last case ends just before -IntMax + IntMax = 0 and covers
  // none, so its start must not be clamped to 0 before the end is worked out.
  const Case cases[] = {
      {"reaching beyond the corner", 2, 2, 3, 1},
      {"starting off the board", -1, -1, 2, 1},
      {"entirely off", 5, 0, 2, 0},
      {"huge", 0, 0, IntMax, 9},
      {"huge from far below", -IntMax, -IntMax, IntMax, 0},
  };
  for (const Case& c : cases) {
    LevelConfigData cfg = Level({"...", "...", "..."});
    cfg.Pipes = {Testing::Pipe(c.X, c.Y, c.Width, {{1, 1}})};
    BoardModel board;
    board.LaunchLevel(cfg);
    int blocked = 0;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) blocked += board.IsPipeObstacle(GridCoord(x, y)) ? 1 : 0;
    }
    EXPECT_EQ(blocked, c.Blocked) << c.Name;
  }
}

}  // namespace
}  // namespace Brindlemoor::Core
