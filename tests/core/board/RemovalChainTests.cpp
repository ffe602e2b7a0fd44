#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "BoardText.h"
#include "core/board/BoardModel.h"

namespace Brindlemoor::Core {
namespace {

using BoardText::Level;
using BoardText::States;
using Testing::Mystery;
using Testing::Unlock;

constexpr int IntMax = std::numeric_limits<int>::max();

// Records every callback of the board as text, in order.
struct Log {
  std::vector<std::string> Events;
  bool AcceptKeys = false;
  std::vector<int> RefuseKeyIds;

  void Attach(BoardModel& board) {
    board.OnMysteryMaskRevealed = [this](const MysteryMaskModel& m) { Events.push_back("mystery " + std::to_string(m.Id)); };
    board.OnUnlockMaskUnlocked = [this](const UnlockMaskModel& m) {
      Events.push_back((m.IsGiftBox ? "gift " : "biscuit ") + std::to_string(m.Id));
    };
    board.OnPipeReplenished = [this](const PipeEmissionEvent& e) {
      Events.push_back("pipe " + std::to_string(e.PipeId) + " " + e.TargetCoord.ToString() + " " + std::to_string(e.Color));
    };
    board.KeyLockMatchHandler = [this](const KeyLockMatchRequest& r) {
      Events.push_back("key " + std::to_string(r.KeyId));
      for (int id : RefuseKeyIds) {
        if (id == r.KeyId) return false;
      }
      return AcceptKeys;
    };
  }
};

TEST(RemovalChainTests, RemovalReportsWhetherThereWasABlock) {
  BoardModel board;
  board.LaunchLevel(Level({"1.", "11"}));
  board.IsDirty = false;
  const int version = board.TopologyVersion();
  EXPECT_FALSE(board.RemoveCell(GridCoord(1, 1), true));
  EXPECT_FALSE(board.RemoveCell(GridCoord(2, 0), true));
  EXPECT_FALSE(board.IsDirty);
  EXPECT_EQ(board.TopologyVersion(), version);

  // Reserved blocks are removed like any other.
  ASSERT_TRUE(board.ReserveCell(GridCoord(0, 0), false));
  EXPECT_TRUE(board.RemoveCell(GridCoord(0, 0), true));
  EXPECT_EQ(board.QueryBlock(GridCoord(0, 0)), nullptr);
  EXPECT_EQ(board.CountRemainingBlocks(), 2);
  EXPECT_TRUE(board.IsDirty);
  EXPECT_EQ(board.TopologyVersion(), version + 2);
}

TEST(RemovalChainTests, MasksAroundTheCellAreRevealedAboveBelowLeftRight) {
  // The file lists the masks right, left, below, above (ids 1 to 4); the reveal goes by side.
  LevelConfigData cfg = Level({".....", ".....", ".....", ".....", "....."});
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      cfg.NormalPixels.push_back(Testing::Block(x, y, 1));
    }
  }
  cfg.MysteryMasks = {Mystery(3, 2, 1, 1), Mystery(1, 2, 1, 1), Mystery(2, 1, 1, 1), Mystery(2, 3, 2, 2)};
  BoardModel board;
  Log log;
  log.Attach(board);
  board.LaunchLevel(cfg);
  ASSERT_TRUE(board.IsMysteryCovered(GridCoord(3, 4)));

  ASSERT_TRUE(board.RemoveCell(GridCoord(2, 2), false));
  EXPECT_EQ(log.Events, (std::vector<std::string>{"mystery 4", "mystery 3", "mystery 2", "mystery 1"}));
  EXPECT_TRUE(board.MysteryMasks().empty());
  // The 2 x 2 mask went as a whole.
  for (const GridCoord c : {GridCoord(2, 3), GridCoord(3, 3), GridCoord(2, 4), GridCoord(3, 4)}) {
    EXPECT_FALSE(board.IsMysteryCovered(c));
    EXPECT_FALSE(board.IsMaskCoverObstacle(c));
    EXPECT_EQ(board.MysteryOwnerAt(c), nullptr);
  }
}

TEST(RemovalChainTests, ABlockUnderItsOwnMaskDoesNotRevealIt) {
  LevelConfigData cfg = Level({"111", "111"});
  cfg.MysteryMasks = {Mystery(1, 1, 1, 1)};
  BoardModel board;
  Log log;
  log.Attach(board);
  board.LaunchLevel(cfg);
  ASSERT_TRUE(board.RemoveCell(GridCoord(1, 1), false));  // the super pig can take it
  EXPECT_TRUE(log.Events.empty());
  EXPECT_TRUE(board.IsMysteryCovered(GridCoord(1, 1)));
  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 1), false));
  EXPECT_EQ(log.Events, (std::vector<std::string>{"mystery 1"}));
}

TEST(RemovalChainTests, OverlappedCellsBelongToTheMaskLaidLast) {
  // Mask 1 covers columns 0-1, mask 2 columns 1-2 of the top row; they share (1,1).
  LevelConfigData cfg = Level({"1111", "1111"});
  cfg.MysteryMasks = {Mystery(0, 1, 2, 1), Mystery(1, 1, 2, 1)};
  BoardModel board;
  Log log;
  log.Attach(board);
  board.LaunchLevel(cfg);
  ASSERT_EQ(board.MysteryOwnerAt(GridCoord(1, 1))->Id, 2);

  ASSERT_TRUE(board.RemoveCell(GridCoord(2, 0), false));  // below (2,1): mask 2
  EXPECT_EQ(log.Events, (std::vector<std::string>{"mystery 2"}));
  // The shared cell is still under mask 1 but has lost its owner.
  EXPECT_TRUE(board.IsMysteryCovered(GridCoord(1, 1)));
  EXPECT_EQ(board.MysteryOwnerAt(GridCoord(1, 1)), nullptr);
  ASSERT_TRUE(board.RemoveCell(GridCoord(1, 0), false));  // below the shared cell only
  EXPECT_EQ(log.Events.size(), 1u);
  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 0), false));  // below (0,1), mask 1's own cell
  EXPECT_EQ(log.Events, (std::vector<std::string>{"mystery 2", "mystery 1"}));
}

TEST(RemovalChainTests, RemovalsCountForEveryBiscuitAndGiftBoxesOfTheirColour) {
  // Blocks of colour 3 and 4 along the bottom; covers sit elsewhere on the board.
  LevelConfigData cfg = Level({"1111", "....", "3344"});
  cfg.BiscuitMasks = {Unlock(0, 2, 1, 1, -1, 2), Unlock(1, 2, 1, 1, -1, 5)};
  cfg.GiftBoxMasks = {Unlock(2, 2, 1, 1, 3, 2), Unlock(3, 2, 1, 1, 4, 2), Unlock(0, 1, 1, 1, 3, 0)};
  BoardModel board;
  Log log;
  log.Attach(board);
  board.LaunchLevel(cfg);

  // Ids: gift boxes 1 to 3 come before biscuits 4 and 5.
  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 0), false));  // colour 3
  // The gift box that needs 0 opens at the first removal of its colour.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"gift 3"}));
  EXPECT_EQ(board.BiscuitMasks()[0]->RemainingCount, 1);
  EXPECT_EQ(board.BiscuitMasks()[1]->RemainingCount, 4);
  EXPECT_EQ(board.GiftBoxMasks()[0]->RemainingCount, 1);
  EXPECT_EQ(board.GiftBoxMasks()[1]->RemainingCount, 2);  // colour 4 stays

  ASSERT_TRUE(board.RemoveCell(GridCoord(1, 0), false));  // colour 3 again
  // Biscuits open before gift boxes.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"gift 3", "biscuit 4", "gift 1"}));
  ASSERT_EQ(board.BiscuitMasks().size(), 1u);
  EXPECT_EQ(board.BiscuitMasks()[0]->Id, 5);
  ASSERT_EQ(board.GiftBoxMasks().size(), 1u);
  EXPECT_EQ(board.GiftBoxMasks()[0]->Id, 2);
  // The opened covers' blocks are free again and touch the open row below them.
  EXPECT_EQ(States(board), (std::vector<std::string>{"ICIC", "....", "..II"}));
}

TEST(RemovalChainTests, BlockUnderMysteryMaskAndGiftBoxWaitsForBoth) {
  struct Case {
    const char* Name;
    bool GiftFirst;
  };
  for (const Case c : {Case{"gift box opens first", true}, Case{"mask revealed first", false}}) {
    // Block (1,1) lies under a mystery mask and a gift box of colour 2; the 2s open the box,
    // removing (0,1) next to the mask reveals it.
    LevelConfigData cfg = Level({"2.2", "111", "..."});
    cfg.MysteryMasks = {Mystery(1, 1, 1, 1)};
    cfg.GiftBoxMasks = {Unlock(1, 1, 1, 1, 2, 1)};
    BoardModel board;
    board.LaunchLevel(cfg);
    const GridCoord under(1, 1);
    ASSERT_EQ(board.QueryBlock(under)->State, BlockState::CoveredByUnlockMask) << c.Name;

    if (c.GiftFirst) {
      ASSERT_TRUE(board.RemoveCell(GridCoord(0, 2), false));
      EXPECT_EQ(board.QueryBlock(under)->State, BlockState::CoveredByUnlockMask) << c.Name;
      EXPECT_FALSE(board.IsCarriableCell(under, false));
      ASSERT_TRUE(board.RemoveCell(GridCoord(0, 1), false));
    } else {
      ASSERT_TRUE(board.RemoveCell(GridCoord(0, 1), false));
      EXPECT_FALSE(board.IsMysteryCovered(under));
      EXPECT_EQ(board.QueryBlock(under)->State, BlockState::CoveredByUnlockMask) << c.Name;
      EXPECT_FALSE(board.IsCarriableCell(under, false));
      ASSERT_TRUE(board.RemoveCell(GridCoord(0, 2), false));
    }
    EXPECT_FALSE(board.IsMaskCoverObstacle(under)) << c.Name;
    EXPECT_EQ(board.QueryBlock(under)->State, BlockState::Interactive) << c.Name;
    EXPECT_TRUE(board.IsCarriableCell(under, false)) << c.Name;
  }
}

TEST(RemovalChainTests, FullChainOrderInOneRemoval) {
  LevelConfigData cfg = Level({"1111", "1111", "1111"});
  cfg.MysteryMasks = {Mystery(1, 1, 1, 1)};
  cfg.BiscuitMasks = {Unlock(3, 2, 1, 1, -1, 1)};
  cfg.GiftBoxMasks = {Unlock(2, 2, 1, 1, 1, 1)};
  cfg.Pipes = {Testing::Pipe(3, 0, 1, {{1, 2}})};
  cfg.Keys = {Testing::Key(0, 2, 1, 1, 6)};  // on the edge: always free
  BoardModel board;
  Log log;
  log.Attach(board);
  board.LaunchLevel(cfg);
  ASSERT_TRUE(board.RemoveCell(GridCoord(1, 0), true));  // below the mask
  EXPECT_EQ(log.Events, (std::vector<std::string>{"mystery 1", "biscuit 3", "gift 2", "pipe 1 (1,0) 1", "key 1"}));
  // Refused keys stay on the board, unmarked.
  ASSERT_EQ(board.Keys().size(), 1u);
  EXPECT_FALSE(board.Keys()[0]->Freed);
}

TEST(RemovalChainTests, KeysAreOfferedOncePerPairing) {
  LevelConfigData cfg = Level({"...", "...", "..."});
  cfg.Keys = {Testing::Key(0, 0, 1, 1, 3), Testing::Key(2, 2, 1, 1, 4)};
  BoardModel board;
  Log log;
  log.AcceptKeys = true;
  log.RefuseKeyIds = {1};
  log.Attach(board);
  board.LaunchLevel(cfg);
  board.IsDirty = false;
  const int version = board.TopologyVersion();
  board.TryMatchKeyAndLock();
  EXPECT_EQ(log.Events, (std::vector<std::string>{"key 1", "key 2"}));
  ASSERT_EQ(board.Keys().size(), 1u);
  EXPECT_EQ(board.Keys()[0]->Id, 1);
  EXPECT_FALSE(board.Keys()[0]->Freed);
  EXPECT_TRUE(board.IsDirty);
  EXPECT_EQ(board.TopologyVersion(), version) << "keys block no path";
  // The refused key is offered again by the next pairing.
  board.TryMatchKeyAndLock();
  EXPECT_EQ(log.Events, (std::vector<std::string>{"key 1", "key 2", "key 1"}));

  // No handler: nothing happens.
  board.KeyLockMatchHandler = nullptr;
  board.TryMatchKeyAndLock();
  EXPECT_EQ(log.Events.size(), 3u);
}

TEST(RemovalChainTests, OnePairingOffersEveryFreeKeyOnceInListOrderAndKeepsTheRestInOrder) {
  // Keys on the edge are free; the one over (2,2) is walled in by blocks.
  LevelConfigData cfg = Level({"11111", "11111", "11111", "11111", "11111"});
  cfg.Keys = {Testing::Key(0, 0, 1, 1, 3), Testing::Key(2, 2, 1, 1, 4), Testing::Key(4, 4, 1, 1, 5),
              Testing::Key(0, 4, 1, 1, 6), Testing::Key(4, 0, 1, 1, 7)};
  BoardModel board;
  Log log;
  log.AcceptKeys = true;
  log.RefuseKeyIds = {3, 5};
  log.Attach(board);
  board.LaunchLevel(cfg);
  board.TryMatchKeyAndLock();
  EXPECT_EQ(log.Events, (std::vector<std::string>{"key 1", "key 3", "key 4", "key 5"}));
  std::vector<int> left;
  for (const KeyPixelModel* key : board.Keys()) {
    left.push_back(key->Id);
    EXPECT_FALSE(key->Freed) << key->Id;
  }
  EXPECT_EQ(left, (std::vector<int>{2, 3, 5}));
}

TEST(RemovalChainTests, AKeyInsideTheBoardWaitsForAnOpenReachableSide) {
  // 5 x 5 of blocks; the key lies over (2,2). Its four side cells are blocks.
  LevelConfigData cfg = Level({"11111", "11111", "11111", "11111", "11111"});
  cfg.Keys = {Testing::Key(2, 2, 1, 1, 8)};
  BoardModel board;
  Log log;
  log.AcceptKeys = true;
  log.Attach(board);
  board.LaunchLevel(cfg);
  board.TryMatchKeyAndLock();
  EXPECT_TRUE(log.Events.empty());

  ASSERT_TRUE(board.RemoveCell(GridCoord(2, 2), true));  // under the key: no side of it opens
  EXPECT_TRUE(log.Events.empty());
  ASSERT_TRUE(board.RemoveCell(GridCoord(2, 0), true));  // on the border, not beside the key
  EXPECT_TRUE(log.Events.empty());
  // (2,1) is beside the key; once empty it is reachable through (2,0).
  ASSERT_TRUE(board.RemoveCell(GridCoord(2, 1), false));
  EXPECT_TRUE(log.Events.empty()) << "no key check asked for";
  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 4), true));
  EXPECT_EQ(log.Events, (std::vector<std::string>{"key 1"}));
}

TEST(RemovalChainTests, KeyRectanglesFromBrokenFilesAreFreeAtOnce) {
  // Sides reaching off the board are open; the side loops never run over the huge sizes.
  struct Case {
    const char* Name;
    KeyPixelConfig Key;
  };
  const Case cases[] = {
      {"huge width", Testing::Key(1, 1, IntMax, 1, 2)},
      {"huge height", Testing::Key(1, 1, 1, IntMax, 2)},
      {"far off the board", Testing::Key(IntMax, IntMax, IntMax, IntMax, 2)},
      {"far below the board", Testing::Key(-IntMax, -IntMax, 1, 1, 2)},
  };
  for (const Case& c : cases) {
    LevelConfigData cfg = Level({"111", "111", "111"});
    cfg.Keys = {c.Key};
    BoardModel board;
    Log log;
    log.AcceptKeys = true;
    log.Attach(board);
    board.LaunchLevel(cfg);
    board.TryMatchKeyAndLock();
    EXPECT_EQ(log.Events, (std::vector<std::string>{"key 1"})) << c.Name;
  }
}

TEST(RemovalChainTests, RefilledBlockIsInvincibleForFourSeconds) {
  LevelConfigData cfg = Level({"....", "1111"});
  cfg.Pipes = {Testing::Pipe(3, 1, 1, {{1, 5}})};
  BoardModel board;
  board.LaunchLevel(cfg);
  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 0), false));
  BlockModel* refilled = board.QueryBlock(GridCoord(0, 0));
  ASSERT_NE(refilled, nullptr);
  EXPECT_TRUE(refilled->ReviveInvincible);
  EXPECT_FALSE(board.ReserveCell(GridCoord(0, 0), false));
  EXPECT_FALSE(board.IsCarriableCell(GridCoord(0, 0), false));

  board.Tick(1.5f);
  board.Tick(1.5f);
  EXPECT_TRUE(refilled->ReviveInvincible);  // 1.0 s left
  board.IsDirty = false;
  const int version = board.TopologyVersion();
  board.Tick(1.0f);  // reaches exactly 0: expires
  EXPECT_FALSE(refilled->ReviveInvincible);
  EXPECT_EQ(board.TopologyVersion(), version + 1);
  EXPECT_TRUE(board.IsDirty);
  EXPECT_TRUE(board.ReserveCell(GridCoord(0, 0), false));
  // The timer is gone: further ticks change nothing.
  board.Tick(10.0f);
  EXPECT_EQ(board.TopologyVersion(), version + 1);
}

TEST(RemovalChainTests, RemovingARefilledBlockDropsItsTimer) {
  LevelConfigData cfg = Level({"....", "1111"});
  cfg.Pipes = {Testing::Pipe(3, 1, 1, {{1, 1}, {2, 1}})};
  BoardModel board;
  board.LaunchLevel(cfg);
  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 0), false));  // refilled with 1; the pipe moves on to 2
  ASSERT_TRUE(board.QueryBlock(GridCoord(0, 0))->ReviveInvincible);
  ASSERT_TRUE(board.RemoveCell(GridCoord(0, 0), false));  // no pipe of colour 1 left
  ASSERT_EQ(board.QueryBlock(GridCoord(0, 0)), nullptr);
  // A new block in that cell is not touched by any stale timer.
  board.AddBlock(GridCoord(0, 0), 2)->ReviveInvincible = true;
  const int version = board.TopologyVersion();
  board.Tick(5.0f);
  EXPECT_TRUE(board.QueryBlock(GridCoord(0, 0))->ReviveInvincible);
  EXPECT_EQ(board.TopologyVersion(), version);
}

}  // namespace
}  // namespace Brindlemoor::Core
