/*
 * Pins down the rules of the board model: how a level's records become blocks, masks, keys and
 * pipes, and how cells are then reserved, released, removed and queried. A test describes a small
 * level, launches it and reads the result back through the board's queries. Two signals recur:
 * IsDirty, which the tests clear by hand to see whether a call sets it again, and TopologyVersion,
 * which moves on a launch and on a release but not on a reservation. Levels drawn as text have
 * their top row first, while coordinates count rows from the bottom.
 */
#include <gtest/gtest.h>

#include <limits>

#include "BoardText.h"
#include "core/board/BoardModel.h"

namespace Brindlemoor::Core {
namespace {

using BoardText::Level;
using BoardText::States;
using Testing::Block;

// The extreme int values feed the clipping cases, where a plain X + Width would overflow.
constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

// A board is usable before its first launch: queries find nothing and changes are refused.
TEST(BoardModelTests, NewBoardIsEmptyAndAnswersEverythingSafely) {
  BoardModel board;
  EXPECT_EQ(board.Cols(), 0);
  EXPECT_EQ(board.Rows(), 0);
  EXPECT_EQ(board.TopologyVersion(), 0);
  EXPECT_FALSE(board.IsDirty);
  EXPECT_EQ(board.QueryBlock(GridCoord(0, 0)), nullptr);
  EXPECT_FALSE(board.RemoveCell(GridCoord(0, 0), true));
  EXPECT_FALSE(board.ReserveCell(GridCoord(0, 0), true));
  EXPECT_EQ(board.GetFlowField().Cols, 0);
  EXPECT_TRUE(board.GetFlowField().Dist.empty());
  // With an initial count of 0 there is nothing to divide by, so an empty board counts as
  // complete.
  EXPECT_EQ(board.WholeLevelCompletedPercent(), 100);
}

TEST(BoardModelTests, LaunchSizesAndCountsTheBoard) {
  LevelConfigData zero;
  // A size of 0 is raised to 1, so a launched board has at least one cell.
  zero.BoardCols = 0;
  zero.BoardRows = 0;
  BoardModel board;
  board.LaunchLevel(zero);
  EXPECT_EQ(board.Cols(), 1);
  EXPECT_EQ(board.Rows(), 1);
  EXPECT_EQ(board.TopologyVersion(), 1);
  EXPECT_TRUE(board.IsDirty);
  EXPECT_EQ(board.WholeLevelCompletedPercent(), 100);  // nothing to collect

  // The version keeps counting across launches.
  board.LaunchLevel(Level({"12", "3."}));
  EXPECT_EQ(board.TopologyVersion(), 2);
  EXPECT_EQ(board.Cols(), 2);
  EXPECT_EQ(board.Rows(), 2);
  EXPECT_EQ(board.CountRemainingBlocks(), 3);
  EXPECT_EQ(board.InitialBlockCount(), 3);
  EXPECT_EQ(board.WholeLevelCompletedPercent(), 0);
  ASSERT_NE(board.QueryBlock(GridCoord(0, 1)), nullptr);
  EXPECT_EQ(board.QueryBlock(GridCoord(0, 1))->Color, 1);
  EXPECT_EQ(board.QueryBlock(GridCoord(0, 0))->Color, 3);
  EXPECT_EQ(board.QueryBlock(GridCoord(1, 0)), nullptr);
  // One cell beyond each of the four sides. Queries there must answer "nothing" and not read
  // outside the grid.
  for (const GridCoord c : {GridCoord(-1, 0), GridCoord(0, -1), GridCoord(2, 0), GridCoord(0, 2)}) {
    EXPECT_EQ(board.QueryBlock(c), nullptr);
    EXPECT_FALSE(board.InBounds(c));
    EXPECT_FALSE(board.IsMaskCoverObstacle(c));
    EXPECT_FALSE(board.IsMysteryCovered(c));
    EXPECT_FALSE(board.IsPipeObstacle(c));
    EXPECT_EQ(board.MysteryOwnerAt(c), nullptr);
  }
}

TEST(BoardModelTests, OverlappingRectanglesShareOneBlockInItsFirstPlace) {
  LevelConfigData cfg;
  cfg.BoardCols = 4;
  cfg.BoardRows = 2;
  // The records hold 2 and 4 cells and share (1, 0), which gives 5 blocks. The later record sets
  // the colour there, but the block keeps its earlier place in the list.
  cfg.NormalPixels = {Block(0, 0, 1, 2, 1), Block(1, 0, 2, 2, 2)};
  BoardModel board;
  board.LaunchLevel(cfg);
  // First record: (0,0), (1,0). Second: (1,0) again, (2,0), (1,1), (2,1).
  ASSERT_EQ(board.CountRemainingBlocks(), 5);
  EXPECT_EQ(board.InitialBlockCount(), 5);
  const auto& active = board.ActiveBlocks();
  EXPECT_EQ(active[1], board.QueryBlock(GridCoord(1, 0)));
  EXPECT_EQ(active[1]->Color, 2);
  const std::vector<std::pair<int, int>> order = {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(active[i]->X, order[i].first);
    EXPECT_EQ(active[i]->Y, order[i].second);
  }
}

TEST(BoardModelTests, RectanglesAreClippedToTheBoard) {
  struct Case {
    const char* Name;
    PixelBlockConfig Rec;
    int Expected;
  };
  // The board is 4 by 3. In the first case columns 2 to 3 and rows 1 to 2 remain, 4 cells. In the
  // second only columns 0 to 1 of row 0 do, 2 cells. In the last the far edge is -2147483645 +
  // 2147483647 = 2, so columns 0 and 1 are filled.
  const Case cases[] = {
      {"reaches beyond the right and top edges", Block(2, 1, 1, 5, 5), 4},
      {"starts left of and below the board", Block(-2, -2, 1, 4, 3), 2},
      {"zero width", Block(0, 0, 1, 0, 3), 0},
      {"negative height", Block(0, 0, 1, 3, -1), 0},
      {"entirely off the board", Block(10, 10, 1, 2, 2), 0},
      // Sizes a broken file may carry: the loop runs over the board, not over 2^62 cells, and
      // X + Width does not overflow.
      {"huge rectangle", Block(0, 0, 1, IntMax, IntMax), 12},
      {"huge start and size", Block(IntMax, IntMax, 1, IntMax, IntMax), 0},
      {"most negative start", Block(IntMin, IntMin, 1, IntMax, IntMax), 0},
      {"most negative start, reaching in", Block(-2147483645, 1, 1, IntMax, 1), 2},
  };
  for (const Case& c : cases) {
    LevelConfigData cfg;
    cfg.BoardCols = 4;
    cfg.BoardRows = 3;
    cfg.NormalPixels = {c.Rec};
    BoardModel board;
    board.LaunchLevel(cfg);
    EXPECT_EQ(board.CountRemainingBlocks(), c.Expected) << c.Name;
    for (const BlockModel* b : board.ActiveBlocks()) EXPECT_TRUE(board.InBounds(b->X, b->Y)) << c.Name;
  }
}

// Masks share one run of ids in the order mystery, gift box, biscuit: 1 and 2, then 3, then 4 and
// 5. Keys and pipes each count from 1 on their own. Widths and heights below 1 become 1.
TEST(BoardModelTests, ElementIdsAndSizes) {
  LevelConfigData cfg = Level({"....", "....", "....", "...."});
  cfg.MysteryMasks = {Testing::Mystery(0, 0, 1, 1), Testing::Mystery(1, 1, 0, -3)};
  cfg.GiftBoxMasks = {Testing::Unlock(2, 2, 1, 1, 4, 2)};
  cfg.BiscuitMasks = {Testing::Unlock(3, 3, 1, 1, 7, 1), Testing::Unlock(0, 3, 1, 1, 2, 1)};
  cfg.Keys = {Testing::Key(0, 0, 0, 0, 5), Testing::Key(1, 0, 2, 1, 6)};
  cfg.Pipes = {Testing::Pipe(0, 0, 0, {{1, 1}}), Testing::Pipe(2, 0, 1, {})};
  BoardModel board;
  board.LaunchLevel(cfg);

  ASSERT_EQ(board.MysteryMasks().size(), 2u);
  EXPECT_EQ(board.MysteryMasks()[0]->Id, 1);
  EXPECT_EQ(board.MysteryMasks()[1]->Id, 2);
  EXPECT_EQ(board.MysteryMasks()[1]->Width, 1);
  EXPECT_EQ(board.MysteryMasks()[1]->Height, 1);
  ASSERT_EQ(board.GiftBoxMasks().size(), 1u);
  EXPECT_EQ(board.GiftBoxMasks()[0]->Id, 3);
  EXPECT_TRUE(board.GiftBoxMasks()[0]->IsGiftBox);
  EXPECT_EQ(board.GiftBoxMasks()[0]->Color, 4);
  EXPECT_EQ(board.GiftBoxMasks()[0]->RemainingCount, 2);
  ASSERT_EQ(board.BiscuitMasks().size(), 2u);
  EXPECT_EQ(board.BiscuitMasks()[0]->Id, 4);
  EXPECT_EQ(board.BiscuitMasks()[1]->Id, 5);
  EXPECT_FALSE(board.BiscuitMasks()[0]->IsGiftBox);
  EXPECT_EQ(board.BiscuitMasks()[0]->Color, -1);  // a biscuit's colour is not read
  ASSERT_EQ(board.Keys().size(), 2u);
  EXPECT_EQ(board.Keys()[0]->Id, 1);
  EXPECT_EQ(board.Keys()[0]->Width, 1);
  EXPECT_EQ(board.Keys()[1]->Id, 2);
  ASSERT_EQ(board.Pipes().size(), 2u);
  EXPECT_EQ(board.Pipes()[0]->Id, 1);
  EXPECT_EQ(board.Pipes()[0]->Width, 1);
  // A pipe with an empty queue is listed, dead from the start, and adds nothing.
  EXPECT_EQ(board.Pipes()[1]->Id, 2);
  EXPECT_FALSE(board.Pipes()[1]->Alive);
  EXPECT_FALSE(board.IsPipeObstacle(GridCoord(2, 0)));
  EXPECT_TRUE(board.IsPipeObstacle(GridCoord(0, 0)));
  // The text level has no blocks, so the 1 is the single pixel queued in the first pipe.
  EXPECT_EQ(board.InitialBlockCount(), 1);
}

// Each of the three covers sits on one cell of the top row, so each refusal has one cause. The
// bottom row stays free for the reservations that succeed.
TEST(BoardModelTests, ReservationIsRefusedWhereTheBlockCannotBeClaimed) {
  LevelConfigData cfg = Level({"1111", "1111"});
  cfg.BiscuitMasks = {Testing::Unlock(0, 1, 1, 1, -1, 3)};
  cfg.MysteryMasks = {Testing::Mystery(3, 1, 1, 1)};
  cfg.Pipes = {Testing::Pipe(1, 1, 1, {{2, 1}})};
  BoardModel board;
  board.LaunchLevel(cfg);
  // Launching set the flag. It is cleared here so that a refused call which touches it is noticed.
  board.IsDirty = false;
  const int version = board.TopologyVersion();

  EXPECT_FALSE(board.ReserveCell(GridCoord(0, 1), true)) << "under a biscuit";
  EXPECT_FALSE(board.ReserveCell(GridCoord(3, 1), true)) << "under a mystery mask";
  EXPECT_FALSE(board.ReserveCell(GridCoord(1, 1), true)) << "under a pipe";
  EXPECT_FALSE(board.ReserveCell(GridCoord(4, 0), true)) << "off the board";
  EXPECT_FALSE(board.IsDirty);

  ASSERT_TRUE(board.ReserveCell(GridCoord(0, 0), false));
  EXPECT_EQ(board.QueryBlock(GridCoord(0, 0))->State, BlockState::Reserved);
  EXPECT_TRUE(board.IsDirty);
  EXPECT_EQ(board.TopologyVersion(), version) << "a reserved block blocks paths as before";
  board.IsDirty = false;
  EXPECT_FALSE(board.ReserveCell(GridCoord(0, 0), true)) << "already reserved";
  EXPECT_FALSE(board.IsDirty);

  // An invincible block needs the allowance.
  board.QueryBlock(GridCoord(2, 0))->ReviveInvincible = true;
  EXPECT_FALSE(board.ReserveCell(GridCoord(2, 0), false));
  EXPECT_FALSE(board.IsDirty);
  EXPECT_TRUE(board.ReserveCell(GridCoord(2, 0), true));
}

// Releasing a block moves the version although reserving it did not, so whoever caches paths by
// version has to rebuild after a release.
TEST(BoardModelTests, ReleaseRefreshesAndMarksTheTopology) {
  BoardModel board;
  board.LaunchLevel(Level({"111", "111", "111"}));
  ASSERT_TRUE(board.ReserveCell(GridCoord(1, 1), false));
  board.IsDirty = false;
  const int version = board.TopologyVersion();

  // Releasing a block that is not reserved must not move the version, or paths would be rebuilt
  // for nothing.
  board.UnreserveCell(GridCoord(0, 0), 1);  // not reserved: nothing at all
  EXPECT_EQ(board.TopologyVersion(), version);
  EXPECT_FALSE(board.IsDirty);
  EXPECT_EQ(board.QueryBlock(GridCoord(0, 0))->State, BlockState::Interactive);

  // Mode 1 asks for Interactive, but the fill has the last word: the centre touches no open cell.
  board.UnreserveCell(GridCoord(1, 1), 1);
  EXPECT_EQ(board.QueryBlock(GridCoord(1, 1))->State, BlockState::Idle);
  EXPECT_EQ(board.TopologyVersion(), version + 1);
  EXPECT_TRUE(board.IsDirty);
}

TEST(BoardModelTests, CountsAndCollections) {
  // Row 2 (top): 3 3 .   row 1: 3 4 3   row 0: 3 3 4
  LevelConfigData cfg = Level({"33.", "343", "334"});
  cfg.GiftBoxMasks = {Testing::Unlock(0, 1, 1, 1, 9, 5)};
  BoardModel board;
  board.LaunchLevel(cfg);
  // Reserved before counting, so that the counts below can be told apart by what they leave out.
  ASSERT_TRUE(board.ReserveCell(GridCoord(1, 0), false));

  EXPECT_EQ(board.CountRemainingBlocks(), 8);
  // Only the reserved block is missing, 8 - 1 = 7. The one under the gift box still counts.
  EXPECT_EQ(board.CountUnreservedBlocks(), 7);
  const std::map<int, int> byColor = board.CountRemainingBlocksByColor();
  // The count by colour includes reserved and covered blocks: of the six blocks of colour 3, (1,
  // 0) is reserved and (0, 1) covered.
  EXPECT_EQ(byColor, (std::map<int, int>{{3, 6}, {4, 2}}));

  // Top row first; reserved (1,0) and covered (0,1) left out.
  const std::vector<GridCoord> collectible = board.CollectCollectibleCoordsByColor(3);
  EXPECT_EQ(collectible, (std::vector<GridCoord>{{0, 2}, {1, 2}, {2, 1}, {0, 0}}));
  EXPECT_TRUE(board.CollectCollectibleCoordsByColor(7).empty());
}

TEST(BoardModelTests, ReviveTargetsPreferOpenBlocksThenFillWithCoveredOnes) {
  // Colour 3: idle blocks at (0,0), (2,0), (4,0); covered blocks at (0,1)...(4,1).
  LevelConfigData cfg = Level({"33333", "31313"});
  cfg.BiscuitMasks = {Testing::Unlock(0, 1, 5, 1, -1, 9)};
  BoardModel board;
  board.LaunchLevel(cfg);

  // Four are wanted and three are open, so the first covered block fills the last place. With two
  // wanted, no covered block is used.
  EXPECT_EQ(board.CollectReviveTargetsForColor(3, 4), (std::vector<GridCoord>{{0, 0}, {2, 0}, {4, 0}, {0, 1}}));
  EXPECT_EQ(board.CollectReviveTargetsForColor(3, 2), (std::vector<GridCoord>{{0, 0}, {2, 0}}));
  // Asking for more than there are gives what exists, 3 open and 5 covered, without padding.
  EXPECT_EQ(board.CollectReviveTargetsForColor(3, 20).size(), 8u);
  EXPECT_TRUE(board.CollectReviveTargetsForColor(-1, 4).empty());
  EXPECT_TRUE(board.CollectReviveTargetsForColor(3, 0).empty());
  ASSERT_TRUE(board.ReserveCell(GridCoord(0, 0), false));
  // A reserved block is no target, so a covered one takes the place it leaves.
  EXPECT_EQ(board.CollectReviveTargetsForColor(3, 3), (std::vector<GridCoord>{{2, 0}, {4, 0}, {0, 1}}));
}

TEST(BoardModelTests, CarriabilityNeedsAWayInAndAFreeBlock) {
  // The centre 2 is walled in by 1s; the 1s on the border are carriable.
  LevelConfigData cfg = Level({"111", "121", "111"});
  BoardModel board;
  board.LaunchLevel(cfg);
  EXPECT_TRUE(board.HasAnyCarriableForColor(1));
  EXPECT_FALSE(board.HasAnyCarriableForColor(2));
  EXPECT_TRUE(board.IsCarriableCell(GridCoord(0, 0), false));
  EXPECT_FALSE(board.IsCarriableCell(GridCoord(1, 1), false));
  // The allowance for invincible blocks does not help outside the board.
  EXPECT_FALSE(board.IsCarriableCell(GridCoord(3, 0), true));

  // Removing the block below the centre opens a way in, so colour 2 becomes carriable without any
  // change to its own block.
  ASSERT_TRUE(board.RemoveCell(GridCoord(1, 0), false));
  EXPECT_TRUE(board.HasAnyCarriableForColor(2));
  board.QueryBlock(GridCoord(1, 1))->ReviveInvincible = true;
  // The search by colour has no allowance argument and leaves invincible blocks out. Only the
  // query for a single cell can let them in.
  EXPECT_FALSE(board.HasAnyCarriableForColor(2));
  EXPECT_FALSE(board.IsCarriableCell(GridCoord(1, 1), false));
  EXPECT_TRUE(board.IsCarriableCell(GridCoord(1, 1), true));
}

TEST(BoardModelTests, CompletedPercentCountsBlocksAndPipeContent) {
  LevelConfigData cfg = Level({"1111"});
  cfg.BoardRows = 2;  // row 1 empty above the blocks
  for (PixelBlockConfig& p : cfg.NormalPixels) p.Y = 0;
  // The pipe queues 2 pixels of colour 5, which join the 4 blocks for a total of 6.
  cfg.Pipes = {Testing::Pipe(0, 1, 1, {{5, 2}})};
  BoardModel board;
  board.LaunchLevel(cfg);
  EXPECT_EQ(board.InitialBlockCount(), 6);
  EXPECT_EQ(board.WholeLevelCompletedPercent(), 0);
  board.RemoveCell(GridCoord(0, 0), false);
  EXPECT_EQ(board.WholeLevelCompletedPercent(), 16);  // 1 * 100 / 6, truncated
  // Takes both queued pixels at once. With the removed block that makes 3 of 6, or 50 percent.
  board.ConsumePipePixelsByColor(5);
  EXPECT_EQ(board.WholeLevelCompletedPercent(), 50);
}

TEST(BoardModelTests, LaunchReplacesTheLevelButKeepsHandlersAndCounter) {
  BoardModel board;
  int revealed = 0;
  // Set once, before the first launch, and still expected to fire after the third.
  board.OnMysteryMaskRevealed = [&](const MysteryMaskModel&) { ++revealed; };
  LevelConfigData cfg = Level({"11", "11"});
  cfg.MysteryMasks = {Testing::Mystery(0, 0, 1, 1)};
  board.LaunchLevel(cfg);
  const int version = board.TopologyVersion();
  // The new level is wider and has no mask, so a leftover mask or cover count from the first one
  // would show at (0, 0).
  board.LaunchLevel(Level({"1..", "..."}));
  EXPECT_EQ(board.Cols(), 3);
  EXPECT_EQ(board.CountRemainingBlocks(), 1);
  EXPECT_TRUE(board.MysteryMasks().empty());
  EXPECT_FALSE(board.IsMysteryCovered(GridCoord(0, 0)));
  EXPECT_EQ(board.TopologyVersion(), version + 1);
  board.LaunchLevel(cfg);
  // The removed block is directly above the mask, and its removal reveals it. The count of 1 also
  // shows that replacing a level does not report its masks as revealed.
  board.RemoveCell(GridCoord(0, 1), false);
  EXPECT_EQ(revealed, 1);
}

}  // namespace
}  // namespace Brindlemoor::Core
