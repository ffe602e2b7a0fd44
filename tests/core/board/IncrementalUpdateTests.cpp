// The board brings its flow field and interactive states up to date from the cells that changed.
// Two boards get the same level and the same operations, one of them rebuilding everything from
// scratch every time; whatever either shows, at any moment, must be the same.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardText.h"
#include "ReferenceFlowField.h"
#include "core/board/BoardModel.h"
#include "core/board/FlowFieldService.h"
#include "core/values/SeededRandom.h"

namespace Brindlemoor::Core {
namespace {

// What a board shows: block states, then the field's distances and parents.
struct Snapshot {
  std::vector<std::string> States;
  std::vector<int> Dist;
  std::vector<GridCoord> Parent;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(BoardModel& board, bool withField) {
  Snapshot s;
  s.States = BoardText::States(board);
  if (withField) {
    const FlowField& f = board.GetFlowField();
    s.Dist = f.Dist;
    s.Parent = f.Parent;
  }
  return s;
}

// The carriability test cell by cell, as the workers' target choice states it.
int CountCarriable(BoardModel& board, int color) {
  const FlowField& f = board.GetFlowField();
  int n = 0;
  for (int y = 0; y < board.Rows(); ++y) {
    for (int x = 0; x < board.Cols(); ++x) {
      const GridCoord c(x, y);
      const BlockModel* b = board.QueryBlock(c);
      if (b == nullptr || b->Color != color || b->ReviveInvincible) continue;
      if (b->State != BlockState::Idle && b->State != BlockState::Interactive) continue;
      if (!board.IsPipeObstacle(c) && !board.IsMaskCoverObstacle(c) && f.GetDist(c) >= 0) ++n;
    }
  }
  return n;
}
bool AnyCarriable(BoardModel& board, int color) { return CountCarriable(board, color) > 0; }

// One board driven through callbacks that record what it shows in the middle of a removal.
// Every other call also reads the field there, so that an update may find a cell closed again
// by a pipe refill later in the same chain.
struct Probe {
  BoardModel Board;
  std::vector<Snapshot> Log;
  int Calls = 0;

  explicit Probe(bool full) {
    Board.ForceFullRebuilds = full;
    auto record = [this] {
      const bool withField = ++Calls % 2 == 0;
      Log.push_back(Take(Board, withField));
      if (!withField) return;
      for (int color = 0; color < 3; ++color) {
        if (Board.HasAnyCarriableForColor(color) != AnyCarriable(Board, color) ||
            Board.CountCarriableForColor(color) != CountCarriable(Board, color)) {
          ADD_FAILURE() << "carriability of colour " << color << " in the middle of a removal";
        }
      }
    };
    Board.OnMysteryMaskRevealed = [record](const MysteryMaskModel&) { record(); };
    Board.OnUnlockMaskUnlocked = [record](const UnlockMaskModel&) { record(); };
    Board.OnPipeReplenished = [record](const PipeEmissionEvent&) { record(); };
    // The same answer on both boards: keys with an even id are taken.
    Board.KeyLockMatchHandler = [](const KeyLockMatchRequest& r) { return r.KeyId % 2 == 0; };
  }
};

// Island: blocks only well inside the board, so the interactive fill's box has a ring of board
// cells around it that covers and pipes can close and open.
enum class Layout { Scatter, Maze, Rooms, Island };

LevelConfigData RandomLevel(SeededRandom& rng, Layout layout, int cols, int rows) {
  LevelConfigData cfg;
  cfg.BoardCols = cols;
  cfg.BoardRows = rows;
  const int fill = rng.Next(101);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      bool block = false;
      switch (layout) {
        case Layout::Scatter: block = rng.Next(100) < fill; break;
        case Layout::Maze: {
          // Walls every other row with the gap at alternating ends: one long corridor, so a
          // removal in a wall shortens the way to a large part of the board.
          const bool wallRow = y % 2 == 0;
          const bool gap = ((y / 2) % 2 == 0) ? x == cols - 2 : x == 1;
          block = (wallRow && !gap) || x == 0 || x == cols - 1;
          break;
        }
        case Layout::Rooms: block = x % 4 == 0 || y % 4 == 0 || rng.Next(100) < fill / 4; break;
        case Layout::Island: block = x >= 2 && y >= 2 && x < cols - 2 && y < rows - 2 && rng.Next(100) < fill; break;
      }
      if (block) cfg.NormalPixels.push_back(Testing::Block(x, y, rng.Next(3)));
    }
  }
  auto rx = [&] { return rng.Next(cols + 2) - 1; };
  auto ry = [&] { return rng.Next(rows + 2) - 1; };
  auto size = [&] { return 1 + rng.Next(4); };
  for (int i = rng.Next(4); i > 0; --i) cfg.MysteryMasks.push_back(Testing::Mystery(rx(), ry(), size(), size()));
  for (int i = rng.Next(3); i > 0; --i) {
    cfg.GiftBoxMasks.push_back(Testing::Unlock(rx(), ry(), size(), size(), rng.Next(3), rng.Next(5)));
  }
  for (int i = rng.Next(3); i > 0; --i) {
    cfg.BiscuitMasks.push_back(Testing::Unlock(rx(), ry(), size(), size(), -1, rng.Next(8)));
  }
  for (int i = rng.Next(4); i > 0; --i) {
    cfg.Pipes.push_back(Testing::Pipe(rx(), ry(), 1 + rng.Next(3),
                                      {{rng.Next(3), 1 + rng.Next(3)}, {rng.Next(3), rng.Next(4)}}));
  }
  for (int i = rng.Next(3); i > 0; --i) cfg.Keys.push_back(Testing::Key(rx(), ry(), 1 + rng.Next(2), 1, rng.Next(3)));
  return cfg;
}

// Random boards taken apart removal by removal, with reservations, releases, refill timers, the
// super pig's pipe consumption and blocks put back onto empty cells in between. The field is read
// after some steps only, so updates also cover several changes at once.
TEST(IncrementalUpdateTests, FieldAndStatesMatchFullRebuildsWhileBoardsAreTakenApart) {
  SeededRandom rng(5150);
  int fieldsCompared = 0, midChainCompared = 0, againstReference = 0;
  for (int round = 0; round < 200; ++round) {
    const Layout layout = static_cast<Layout>(rng.Next(4));
    const int big = rng.Next(4) == 0 ? 24 : 0;  // now and then a board large enough for wide updates
    const int cols = 1 + big + rng.Next(16), rows = 1 + big + rng.Next(16);
    const LevelConfigData cfg = RandomLevel(rng, layout, cols, rows);
    Probe inc(false), full(true);
    inc.Board.LaunchLevel(cfg);
    full.Board.LaunchLevel(cfg);
    SCOPED_TRACE("round " + std::to_string(round));

    for (int step = 0; step < 400 && inc.Board.CountRemainingBlocks() > 0; ++step) {
      const auto& blocks = inc.Board.ActiveBlocks();
      const BlockModel* b = blocks[static_cast<std::size_t>(rng.Next(static_cast<int>(blocks.size())))];
      const GridCoord c(b->X, b->Y);
      const int op = rng.Next(20);
      const int arg = rng.Next(3);
      for (BoardModel* board : {&inc.Board, &full.Board}) {
        if (op < 13) {
          board->RemoveCell(c, arg == 0);
        } else if (op < 15) {
          board->ReserveCell(c, arg == 0);
        } else if (op < 17) {
          board->UnreserveCell(c, arg % 2);
        } else if (op == 17) {
          board->Tick(1.5f * static_cast<float>(arg + 1));
        } else if (op == 18) {
          board->ConsumePipePixelsByColor(arg);
        } else {
          // A block back on an empty cell (or a colour change on a full one) closes a way.
          const GridCoord e((c.X + arg) % cols, (c.Y + 1) % rows);
          board->AddBlock(e, arg);
          board->MarkTopologyDirty();
          board->RefreshInteractiveStates();
        }
      }
      ASSERT_EQ(inc.Log, full.Log) << "step " << step << " op " << op;
      midChainCompared += static_cast<int>(inc.Log.size());
      inc.Log.clear();
      full.Log.clear();

      // The field is read after some steps only (the carriability test reads it too).
      const bool readField = rng.Next(3) != 0;
      ASSERT_EQ(Take(inc.Board, readField), Take(full.Board, readField)) << "step " << step << " op " << op;
      if (!readField) continue;
      ++fieldsCompared;
      // The board remembers colours without a carriable block until something changes.
      for (int color = 0; color < 3; ++color) {
        ASSERT_EQ(inc.Board.HasAnyCarriableForColor(color), AnyCarriable(full.Board, color))
            << "step " << step << " op " << op << " colour " << color;
        ASSERT_EQ(inc.Board.CountCarriableForColor(color), CountCarriable(full.Board, color))
            << "step " << step << " op " << op << " colour " << color;
      }
      if (cols * rows <= 100 && step % 5 == 0) {
        const Reference::Field expected = Reference::Build(inc.Board);
        ASSERT_EQ(inc.Board.GetFlowField().Dist, expected.Dist) << "step " << step;
        ASSERT_EQ(inc.Board.GetFlowField().Parent, expected.Parent) << "step " << step;
        ++againstReference;
      }
    }
  }
  EXPECT_GT(fieldsCompared, 5000);
  EXPECT_GT(midChainCompared, 200);
  EXPECT_GT(againstReference, 200);
}

// Single removals whose effect reaches far from the removed cell: a shortcut that lowers the
// distance of a whole corridor, and an opening that gives a distant cell an equally short way
// with fewer turns, so only its parent changes.
TEST(IncrementalUpdateTests, OneRemovalThatChangesCellsFarAway) {
  struct Case {
    const char* Name;
    std::vector<std::string> Board;
    GridCoord Removed;
    GridCoord Watched;
    int DistBefore, DistAfter;
    GridCoord ParentBefore, ParentAfter;
  };
  const Case cases[] = {
      // In at the left of row 1, up the left, along row 3, up at column 4 and back along row 5.
      {"shortcut through a wall",
       {"1111111", "1.....1", "1111.11", "1.....1", "1.11111", "......1", "1111111"},
       GridCoord(1, 4), GridCoord(1, 5), 11, 5, GridCoord(2, 5), GridCoord(1, 4)},
      // In at the top of column 1; the block at (1, 1) bars the way down then right.
      {"equally short with fewer turns",
       {"1.111", "1...1", "1...1", "11..1", "11111"},
       GridCoord(1, 1), GridCoord(3, 1), 5, 5, GridCoord(3, 2), GridCoord(2, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardModel board;
    board.LaunchLevel(BoardText::Level(c.Board));
    ASSERT_EQ(board.GetFlowField().GetDist(c.Watched), c.DistBefore);
    EXPECT_EQ(board.GetFlowField().GetParent(c.Watched), c.ParentBefore);
    ASSERT_TRUE(board.RemoveCell(c.Removed, false));
    const FlowField& updated = board.GetFlowField();
    EXPECT_EQ(updated.GetDist(c.Watched), c.DistAfter);
    EXPECT_EQ(updated.GetParent(c.Watched), c.ParentAfter);
    FlowField fresh;
    FlowFieldService::BuildInto(board, fresh);
    EXPECT_EQ(updated.Dist, fresh.Dist);
    EXPECT_EQ(updated.Parent, fresh.Parent);
  }
}

}  // namespace
}  // namespace Brindlemoor::Core
