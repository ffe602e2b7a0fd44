/*
 * Runs the game's own board model for planning, launched from the level source after a round trip
 * through its JSON text. Callers can alternate CarriableCells and Remove to clear it, while keys
 * that come free gather in _freedKeys.
 */
#include "PlanBoard.h"

#include <algorithm>

#include "LevelJsonWriter.h"

namespace Brindlemoor::LevelGen {

Core::LevelConfigData BoardConfigOf(const LevelSource& level) {
  return Core::LevelConfigData::FromJson(WriteLevelJson(level, LevelPlan{}));
}

PlanBoard::PlanBoard(const LevelSource& level) : _config(BoardConfigOf(level)) {
  // Set before the launch and the first match attempt, so that keys free from the start are
  // recorded too. It captures this, so the object must not be copied.
  _board.KeyLockMatchHandler = [this](const Core::KeyLockMatchRequest& request) {
    _freedKeys.insert(request.KeyId);
    return true;
  };
  _board.LaunchLevel(_config);
  _keyCount = level.Keys.size();
  _board.TryMatchKeyAndLock();
}

std::vector<Core::GridCoord> PlanBoard::CarriableCells() {
  std::vector<Core::GridCoord> cells;
  for (int y = 0; y < _board.Rows(); ++y)
    for (int x = 0; x < _board.Cols(); ++x) {
      const Core::GridCoord c{x, y};
      if (_board.QueryBlock(c) != nullptr && _board.IsCarriableCell(c, false)) cells.push_back(c);
    }
  return cells;
}

int PlanBoard::ColorAt(Core::GridCoord c) const {
  const Core::BlockModel* b = _board.QueryBlock(c);
  return b != nullptr ? b->Color : -1;
}

int PlanBoard::Remove(Core::GridCoord c) {
  // Read first, because after the removal the cell may be empty or refilled.
  const int color = ColorAt(c);
  _board.RemoveCell(c, true);
  // A refilled cell is out of reach only for a moment; planning does not wait for it.
  _board.Tick(1000.0f);
  return color;
}

// Lists each colour once. With current colour 3 and later stages 4, 3, 4 a pipe adds only 4,
// though another pipe may still add 3.
std::vector<int> PlanBoard::LaterPipeStageColors() const {
  std::vector<int> colors;
  for (const Core::PipeModel* p : _board.Pipes()) {
    if (!p->Alive) continue;
    const int current = p->CurrentStageColor();
    for (std::size_t i = static_cast<std::size_t>(p->StageIndex) + 1; i < p->Stages.size(); ++i) {
      const int color = p->Stages[i].Color;
      if (p->Stages[i].Hp > 0 && color != current && std::find(colors.begin(), colors.end(), color) == colors.end())
        colors.push_back(color);
    }
  }
  return colors;
}

}  // namespace Brindlemoor::LevelGen
