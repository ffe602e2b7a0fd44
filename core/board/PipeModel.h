#pragma once

#include <set>
#include <vector>

#include "core/values/LevelConfigData.h"

namespace Brindlemoor::Core {

// A pipe over a square of cells, holding a queue of colour stages. While alive its square
// blocks the way like a block; each removal of a block of its current colour refills the cell.
class PipeModel {
 public:
  int Id = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  // Copied from the level record; never shortened.
  std::vector<PipeStageConfig> Stages;
  // Colours the super pig has taken out of this pipe.
  std::set<int> RemovedColors;
  // Equals Stages.size() once the pipe is dead.
  int StageIndex = 0;
  int StageRemaining = 0;
  bool Alive = true;

  void InitStageFromQueue();
  // Takes one unit out; false only when the pipe was already dead.
  bool ConsumeOne();
  // Takes a colour out of the pipe once; returns the content removed (saturating).
  int RemoveColor(int color);

  int CurrentStageColor() const;
  // Content still to come, saturating at the largest int so absurd level files cannot overflow.
  int TotalRemainingHp() const;

 private:
  bool IsUsable(const PipeStageConfig& stage) const;
  // Makes the first usable stage after `from` current, or kills the pipe.
  void AdvanceFrom(int from);
};

}  // namespace Brindlemoor::Core
