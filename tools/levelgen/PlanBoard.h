#pragma once

#include <set>
#include <vector>

#include "LevelSource.h"
#include "core/board/BoardModel.h"
#include "core/values/LevelConfigData.h"

namespace Brindlemoor::LevelGen {

// The game's own board, launched from a level source, for planning: which blocks a worker can
// reach now and what a removal sets off. Walking and the refill's short invincibility are left
// out (a removal lets that time pass at once); a freed key is taken off the board as if a lock
// stood ready for it.
class PlanBoard {
 public:
  explicit PlanBoard(const LevelSource& level);
  PlanBoard(const PlanBoard&) = delete;
  PlanBoard& operator=(const PlanBoard&) = delete;

  // Blocks a worker could lift now, row by row from the bottom.
  std::vector<Core::GridCoord> CarriableCells();
  int ColorAt(Core::GridCoord c) const;
  // Lifts the block and runs the game's removal chain; returns its colour.
  int Remove(Core::GridCoord c);

  int RemainingBlocks() const { return _board.CountRemainingBlocks(); }
  int RemainingPipeContent() const { return _board.TotalPipeRemainingHp(); }
  bool Cleared() const { return RemainingBlocks() == 0 && RemainingPipeContent() == 0; }
  // Colours that some alive pipe holds in a stage after its current one.
  std::vector<int> LaterPipeStageColors() const;

  std::size_t KeyCount() const { return _keyCount; }
  // Key k (level order) has come free.
  bool IsKeyFree(std::size_t k) const { return _freedKeys.count(static_cast<int>(k) + 1) > 0; }

 private:
  Core::LevelConfigData _config;
  Core::BoardModel _board;
  std::size_t _keyCount = 0;
  std::set<int> _freedKeys;  // the board's key ids, 1-based in level order
};

// The level file text of a source with the given units; the board alone needs none.
Core::LevelConfigData BoardConfigOf(const LevelSource& level);

}  // namespace Brindlemoor::LevelGen
