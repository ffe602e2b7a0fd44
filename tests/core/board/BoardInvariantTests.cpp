// Random play on random boards: whatever order removals, reservations, releases, timers, pipe
// consumption and key pairings come in, the board's bookkeeping must agree with its elements.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "BoardText.h"
#include "core/board/BoardModel.h"
#include "core/values/SeededRandom.h"

namespace Brindlemoor::Core {
namespace {

// The far edges are exclusive: a rectangle at 2 with width 3 holds columns 2, 3 and 4.
bool Inside(int x, int y, int rx, int ry, int w, int h) { return x >= rx && y >= ry && x < rx + w && y < ry + h; }

// Checks the board's lists, grid and per-cell answers against each other. A failed ASSERT leaves
// only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test too. The
// board is not const because the last step recomputes its states.
void ExpectConsistent(BoardModel& board, const char* when) {
  const int cols = board.Cols(), rows = board.Rows();
  // Every listed block is the block of its cell, once.
  std::set<const BlockModel*> seen;
  for (const BlockModel* b : board.ActiveBlocks()) {
    ASSERT_TRUE(seen.insert(b).second) << when;
    ASSERT_EQ(board.QueryBlock(GridCoord(b->X, b->Y)), b) << when;
  }
  // Counted from the grid and compared with the board's own count at the end, which would expose a
  // block that the grid holds but the bookkeeping has lost.
  int gridBlocks = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const GridCoord c(x, y);
      if (board.QueryBlock(c) != nullptr) ++gridBlocks;
      // Cover and pipe counts against the live elements.
      bool anyCover = false, mystery = false, pipe = false;
      // Mystery, gift box and biscuit masks count as cover for as long as they are listed, so a
      // finished mask has to leave its list.
      for (const MysteryMaskModel* m : board.MysteryMasks()) {
        if (Inside(x, y, m->X, m->Y, m->Width, m->Height)) anyCover = mystery = true;
      }
      for (const auto* list : {&board.GiftBoxMasks(), &board.BiscuitMasks()}) {
        for (const UnlockMaskModel* m : *list) {
          if (Inside(x, y, m->X, m->Y, m->Width, m->Height)) anyCover = true;
        }
      }
      // Pipes are different: a dead one may stay listed, so Alive decides. Width is used for both
      // sides because a pipe is square.
      for (const PipeModel* p : board.Pipes()) {
        if (p->Alive && Inside(x, y, p->X, p->Y, p->Width, p->Width)) pipe = true;
      }
      ASSERT_EQ(board.IsMaskCoverObstacle(c), anyCover) << when << " " << c.ToString();
      ASSERT_EQ(board.IsMysteryCovered(c), mystery) << when << " " << c.ToString();
      ASSERT_EQ(board.IsPipeObstacle(c), pipe) << when << " " << c.ToString();
      // Checked in one direction only: the covered state needs a cover, but a cover does not have
      // to give this state.
      if (const BlockModel* b = board.QueryBlock(c); b != nullptr && b->State == BlockState::CoveredByUnlockMask) {
        ASSERT_TRUE(anyCover) << when << " covered state without a cover at " << c.ToString();
      }
      // A cell without an owner is accepted. Where there is one, it must be alive and reach this
      // cell.
      if (const MysteryMaskModel* owner = board.MysteryOwnerAt(c)) {
        ASSERT_TRUE(owner->Alive) << when;
        ASSERT_TRUE(Inside(x, y, owner->X, owner->Y, owner->Width, owner->Height)) << when;
      }
    }
  }
  ASSERT_EQ(gridBlocks, board.CountRemainingBlocks()) << when;
  // The interactive states are those a fresh fill gives.
  const std::vector<std::string> states = BoardText::States(board);
  // A full recomputation must change nothing. If it does, an earlier step changed the board
  // without refreshing the states.
  board.RefreshInteractiveStates();
  ASSERT_EQ(BoardText::States(board), states) << when;
}

TEST(BoardInvariantTests, RandomPlayKeepsTheBookkeepingConsistent) {
  // The fixed seed lets a failure be repeated in the same build. Boards, moves and the handler's
  // answers draw from this one sequence, so an added draw changes everything after it.
  SeededRandom rng(77);
  BoardModel board;
  int keysTaken = 0;
  // The handler accepts about half of the matches, so both the accepted and the refused path are
  // played.
  board.KeyLockMatchHandler = [&](const KeyLockMatchRequest&) {
    const bool take = rng.Next(2) == 0;
    keysTaken += take ? 1 : 0;
    return take;
  };
  // The same board is launched again each round, so anything left over from the previous level
  // would show up in the launch check.
  for (int round = 0; round < 120; ++round) {
    LevelConfigData cfg;
    cfg.BoardCols = 2 + rng.Next(10);
    cfg.BoardRows = 2 + rng.Next(10);
    for (int y = 0; y < cfg.BoardRows; ++y) {
      for (int x = 0; x < cfg.BoardCols; ++x) {
        if (rng.Next(100) < 80) {
          cfg.NormalPixels.push_back(Testing::Block(x, y, rng.Next(3)));
        }
      }
    }
    // Starts run from -1 to the column count. With 4 columns that is -1 to 4, so elements can hang
    // over an edge or lie just outside.
    auto rx = [&] { return rng.Next(cfg.BoardCols + 2) - 1; };
    auto ry = [&] { return rng.Next(cfg.BoardRows + 2) - 1; };
    for (int i = rng.Next(4); i > 0; --i) cfg.MysteryMasks.push_back(Testing::Mystery(rx(), ry(), 1 + rng.Next(3), 1 + rng.Next(3)));
    // The last argument is the unlock count, 0 to 3, so boxes that start with nothing left to
    // unlock are covered too.
    for (int i = rng.Next(3); i > 0; --i) cfg.GiftBoxMasks.push_back(Testing::Unlock(rx(), ry(), 1 + rng.Next(3), 1 + rng.Next(2), rng.Next(3), rng.Next(4)));
    for (int i = rng.Next(3); i > 0; --i) cfg.BiscuitMasks.push_back(Testing::Unlock(rx(), ry(), 1 + rng.Next(2), 1 + rng.Next(3), -1, rng.Next(6)));
    // The first queue entry may hold 0 pixels, but the second has at least 1, so these pipes start
    // with content.
    for (int i = rng.Next(3); i > 0; --i) cfg.Pipes.push_back(Testing::Pipe(rx(), ry(), 1 + rng.Next(2), {{rng.Next(3), rng.Next(3)}, {rng.Next(3), 1 + rng.Next(3)}}));
    for (int i = rng.Next(3); i > 0; --i) cfg.Keys.push_back(Testing::Key(rx(), ry(), 1 + rng.Next(2), 1 + rng.Next(2), rng.Next(3)));
    board.LaunchLevel(cfg);
    ASSERT_NO_FATAL_FAILURE(ExpectConsistent(board, "launch"));
    const int initial = board.InitialBlockCount();

    // The loop also ends when no blocks are left, since the pick below needs a list that is not
    // empty.
    for (int step = 0; step < 60 && board.CountRemainingBlocks() > 0; ++step) {
      const auto& blocks = board.ActiveBlocks();
      const BlockModel* b = blocks[static_cast<std::size_t>(rng.Next(static_cast<int>(blocks.size())))];
      // The position is copied before the move, which may remove the block that b points to.
      const GridCoord c(b->X, b->Y);
      // Values 4 and 5 both fall to default, so about a third of the moves are removals. Refused
      // moves are fine: the board must be consistent after them as well.
      switch (rng.Next(6)) {
        case 0: board.ReserveCell(c, rng.Next(2) == 0); break;
        case 1: board.UnreserveCell(c, rng.Next(2)); break;
        case 2: board.Tick(0.25f + static_cast<float>(rng.Next(3))); break;
        case 3: board.ConsumePipePixelsByColor(rng.Next(3)); break;
        default: board.RemoveCell(c, rng.Next(2) == 0); break;
      }
      ASSERT_NO_FATAL_FAILURE(ExpectConsistent(board, "step"));
      // Pipe content only ever turns into blocks or leaves with the super pig.
      ASSERT_LE(board.CountRemainingBlocks() + board.TotalPipeRemainingHp(), initial);
    }
  }
  // Guards the test itself: without one accepted match, the key pairing path would have gone
  // untested.
  EXPECT_GT(keysTaken, 0);
}

}  // namespace
}  // namespace Brindlemoor::Core
