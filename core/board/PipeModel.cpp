/*
 * Keeps a pipe's position in its stage queue: InitStageFromQueue picks the first usable stage,
 * ConsumeOne counts it down, and AdvanceFrom moves on or marks the pipe dead. Stages are skipped
 * rather than erased, so StageIndex and RemovedColors together tell what is left.
 */
#include "core/board/PipeModel.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Brindlemoor::Core {

namespace {
int SaturateToInt(std::int64_t v) {
  return static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
}
}  // namespace

bool PipeModel::IsUsable(const PipeStageConfig& stage) const {
  return stage.Hp >= 1 && RemovedColors.count(stage.Color) == 0;
}

void PipeModel::AdvanceFrom(int from) {
  const int count = static_cast<int>(Stages.size());
  for (int i = from; i < count; ++i) {
    if (IsUsable(Stages[static_cast<std::size_t>(i)])) {
      StageIndex = i;
      StageRemaining = Stages[static_cast<std::size_t>(i)].Hp;
      Alive = true;
      return;
    }
  }
  StageIndex = count;
  StageRemaining = 0;
  Alive = false;
}

void PipeModel::InitStageFromQueue() {
  Alive = false;
  StageIndex = 0;
  StageRemaining = 0;
  AdvanceFrom(0);
}

bool PipeModel::ConsumeOne() {
  // The unit that empties the last stage still returns true, although Alive is false afterwards.
  if (!Alive) return false;
  --StageRemaining;
  if (StageRemaining > 0) return true;
  AdvanceFrom(StageIndex + 1);
  return true;
}

int PipeModel::RemoveColor(int color) {
  if (color < 0 || !Alive || RemovedColors.count(color) != 0) return 0;
  // Recorded before AdvanceFrom runs, because IsUsable reads this set to skip later stages of the
  // colour.
  RemovedColors.insert(color);
  std::int64_t removed = 0;
  const bool currentMatches = CurrentStageColor() == color;
  if (currentMatches) {
    // The current stage counts by what is left, later ones by full Hp: 2 left of 5, plus a later
    // stage of 4, returns 6.
    removed = StageRemaining;
    StageRemaining = 0;
  }
  for (std::size_t i = static_cast<std::size_t>(StageIndex) + 1; i < Stages.size(); ++i) {
    if (Stages[i].Color == color) removed += std::max(0, Stages[i].Hp);
  }
  if (currentMatches) AdvanceFrom(StageIndex + 1);
  return SaturateToInt(removed);
}

int PipeModel::CurrentStageColor() const {
  if (!Alive || StageIndex < 0 || static_cast<std::size_t>(StageIndex) >= Stages.size()) return -1;
  return Stages[static_cast<std::size_t>(StageIndex)].Color;
}

int PipeModel::TotalRemainingHp() const {
  if (!Alive) return 0;
  std::int64_t total = StageRemaining;
  for (std::size_t i = static_cast<std::size_t>(StageIndex) + 1; i < Stages.size(); ++i) {
    if (IsUsable(Stages[i])) total += Stages[i].Hp;
  }
  return SaturateToInt(total);
}

}  // namespace Brindlemoor::Core
