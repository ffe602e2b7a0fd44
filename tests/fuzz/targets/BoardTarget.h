/*
 * Turns the fuzzer's bytes into a level and up to 256 operations, and plays them on two boards in
 * step. One board updates itself in its normal way while its twin is set to full rebuilds, so a
 * difference between them points to a wrong incremental update. An operation that changes the
 * board must reach both with the same arguments, which is why these are read once and kept in
 * locals. Blocks are compared after each step, the flow field only after some. A failed check
 * throws out of the target.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/board/BoardModel.h"
#include "core/board/FlowField.h"
#include "core/values/Errors.h"
#include "core/values/LevelConfigData.h"
#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

// Boards larger than this are skipped: they are valid, but too slow to explore here.
inline constexpr std::int64_t FuzzMaxBoardCells = 4096;

namespace BoardDetail {

// An even first byte takes a block from the active list, if there is one; otherwise two more bytes
// become a column and a row. With 10 columns the column is a byte modulo 14, minus 2, so byte 0
// gives -2 and byte 13 gives 11. The braces fix the order of the reads: column first, then row.
inline Core::GridCoord PickCoord(ByteReader& in, const Core::BoardModel& board) {
  const std::uint8_t how = in.U8();
  const auto& blocks = board.ActiveBlocks();
  if ((how & 1u) == 0 && !blocks.empty()) {
    const Core::BlockModel* b = blocks[in.U8() % blocks.size()];
    return Core::GridCoord{b->X, b->Y};
  }
  // Anywhere from just outside the board to just beyond it.
  return Core::GridCoord{static_cast<int>(in.U8() % (board.Cols() + 4)) - 2,
                         static_cast<int>(in.U8() % (board.Rows() + 4)) - 2};
}

// Every way the flow field gives ends at the open border without going round in a circle.
inline void CheckFlowField(Core::BoardModel& board) {
  const Core::FlowField& flow = board.GetFlowField();
  const int cells = board.Cols() * board.Rows();
  for (int y = 0; y < board.Rows(); ++y) {
    for (int x = 0; x < board.Cols(); ++x) {
      Core::GridCoord c{x, y};
      if (flow.GetDist(c) < 0) continue;
      int steps = 0;
      // Only a parent with both coordinates negative ends the walk; one with a single negative
      // coordinate enters the loop and fails the bounds check. A way without repeats has at most
      // as many steps as the board has cells, so a longer one must hold a circle.
      for (Core::GridCoord p = flow.GetParent(c); p.X >= 0 || p.Y >= 0; p = flow.GetParent(p)) {
        FuzzCheck(board.InBounds(p), "a parent lies on the board");
        FuzzCheck(++steps <= cells, "a way of the flow field runs in a circle");
      }
    }
  }
}

// The board brings its field and block states up to date from the changed cells; its twin
// rebuilds them from scratch. Both must show the same.
inline void CheckSameAsTwin(Core::BoardModel& board, Core::BoardModel& twin, bool withField) {
  for (int y = 0; y < board.Rows(); ++y) {
    for (int x = 0; x < board.Cols(); ++x) {
      const Core::BlockModel* a = board.QueryBlock(Core::GridCoord{x, y});
      const Core::BlockModel* b = twin.QueryBlock(Core::GridCoord{x, y});
      FuzzCheck((a == nullptr) == (b == nullptr), "the twin boards hold the same blocks");
      if (a != nullptr) FuzzCheck(a->State == b->State, "the twin boards' blocks are in the same state");
    }
  }
  // Leaving here asks neither board for its field, so several changes can pile up between two
  // comparisons of it.
  if (!withField) return;
  const Core::FlowField& fa = board.GetFlowField();
  const Core::FlowField& fb = twin.GetFlowField();
  FuzzCheck(fa.Dist == fb.Dist && fa.Parent == fb.Parent, "an updated field is the field built afresh");
}

}  // namespace BoardDetail

// Input: a level text, a 0 byte, then a script of board operations.
inline int FuzzBoard(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  const std::string_view levelText = in.Until(0);
  Core::LevelConfigData level;
  try {
    level = Core::LevelConfigData::FromJson(levelText);
  } catch (const Core::ResourceError&) {
    return 0;
  }
  if (static_cast<std::int64_t>(level.BoardCols) * level.BoardRows > FuzzMaxBoardCells) return 0;

  Core::BoardModel board, twin;
  twin.ForceFullRebuilds = true;
  bool lockAnswer = false;
  board.KeyLockMatchHandler = [&](const Core::KeyLockMatchRequest&) { return lockAnswer; };
  // Both handlers refer to the same lockAnswer, so case 8 changes the reply for both boards at
  // once.
  twin.KeyLockMatchHandler = board.KeyLockMatchHandler;
  board.LaunchLevel(level);
  twin.LaunchLevel(level);
  const int initial = board.CountRemainingBlocks();
  FuzzCheck(initial >= 0 && board.CountUnreservedBlocks() <= initial, "block counts");

  for (int step = 0; step < 256 && !in.Empty(); ++step) {
    const std::uint8_t op = in.U8();
    // The remainder picks the operation and bit 16 is a flag: 12 and 24 both remove a cell, but
    // only 24 passes true.
    switch (op % 12) {
      case 0:
      case 1: {
        // Picked once, before either board changes: after the first removal the list of active
        // blocks may differ.
        const Core::GridCoord c = BoardDetail::PickCoord(in, board);
        board.RemoveCell(c, (op & 16u) != 0);
        twin.RemoveCell(c, (op & 16u) != 0);
        break;
      }
      case 2: {
        const Core::GridCoord c = BoardDetail::PickCoord(in, board);
        board.ReserveCell(c, (op & 16u) != 0);
        twin.ReserveCell(c, (op & 16u) != 0);
        break;
      }
      case 3: {
        const Core::GridCoord c = BoardDetail::PickCoord(in, board);
        const int mode = in.SmallInt();
        board.UnreserveCell(c, mode);
        twin.UnreserveCell(c, mode);
        break;
      }
      case 4: {
        // Steps of 1/64, from 0 to just under 4: byte 64 gives 1.0.
        const float dt = static_cast<float>(in.U8()) / 64.0f;
        board.Tick(dt);
        twin.Tick(dt);
        break;
      }
      case 5: {
        const int before = board.TotalPipeRemainingHp();
        const int color = in.SmallInt();
        const int removed = board.ConsumePipePixelsByColor(color);
        twin.ConsumePipePixelsByColor(color);
        FuzzCheck(removed >= 0 && before - removed == board.TotalPipeRemainingHp(),
                  "consumed pipe content is what the pipes lose");
        break;
      }
      // Queries run on the board alone; if one changed a block's state, the comparison below would
      // show it.
      case 6:
        (void)board.CollectCollectibleCoordsByColor(in.SmallInt());
        (void)board.CollectReviveTargetsForColor(in.SmallInt(), in.SmallInt());
        break;
      case 7:
        (void)board.HasAnyCarriableForColor(in.SmallInt());
        (void)board.IsCarriableCell(BoardDetail::PickCoord(in, board), (op & 16u) != 0);
        break;
      case 8:
        lockAnswer = (op & 16u) != 0;
        board.TryMatchKeyAndLock();
        twin.TryMatchKeyAndLock();
        break;
      case 9: {
        const Core::GridCoord c = BoardDetail::PickCoord(in, board);
        board.ClearReviveInvincible(c);
        twin.ClearReviveInvincible(c);
        break;
      }
      case 10:
        BoardDetail::CheckFlowField(board);
        break;
      case 11:
        board.LaunchLevel(level);
        twin.LaunchLevel(level);
        break;
    }
    BoardDetail::CheckSameAsTwin(board, twin, op % 12 == 10 || op % 12 == 7);
    const int remaining = board.CountRemainingBlocks();
    FuzzCheck(remaining >= 0 && board.TotalPipeRemainingHp() >= 0, "counts never negative");
    const int percent = board.WholeLevelCompletedPercent();
    FuzzCheck(percent >= 0 && percent <= 100, "completion within 0..100");
  }
  // The script may end without a step that compares the fields, so they are checked once more
  // here.
  BoardDetail::CheckFlowField(board);
  BoardDetail::CheckSameAsTwin(board, twin, true);
  return 0;
}

}  // namespace Brindlemoor::Fuzz
