#include "core/workers/WorkerTargetService.h"

#include <cmath>
#include <vector>

#include "core/board/BoardModel.h"
#include "core/board/FlowField.h"
#include "core/values/SeededRandom.h"

namespace Brindlemoor::Core {

namespace {

struct Candidate {
  GridCoord Cell;
  int Dist;
};

}  // namespace

bool WorkerTargetService::TrySelectTarget(BoardModel& board, int color, int randomAlgorithm, SeededRandom& rng,
                                          GridCoord& selected) {
  selected = GridCoord(0, 0);
  if (color < 0) return false;

  const FlowField& flow = board.GetFlowField();
  // The same test the board answers (and remembers) for the whole colour.
  if (!board.HasAnyCarriableForColor(color)) return false;
  const int cols = board.Cols();
  std::vector<Candidate> candidates;
  // The board's cells of this colour in scan order: row 0 first, column 0 first in a row.
  // The tests are independent; the cheap ones on the board's arrays come first.
  board.ForEachCellOfColor(color, [&](GridCoord c) {
    const int dist = flow.GetDist(c);
    if (dist < 0 || board.IsPipeObstacle(c) || board.IsMaskCoverObstacle(c)) return true;
    const BlockModel* block = board.QueryBlock(c);
    if (block == nullptr || block->ReviveInvincible) return true;
    if (block->State != BlockState::Idle && block->State != BlockState::Interactive) return true;
    candidates.push_back({c, dist});
    return true;
  });
  if (candidates.empty()) return false;

  size_t chosen = 0;
  if (randomAlgorithm == 2) {
    const float midColumn = static_cast<float>(cols - 1) / 2.0f;
    float bestScore = 0.0f;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const Candidate& c = candidates[i];
      const float score = std::fabs(static_cast<float>(c.Cell.X) - midColumn) +
                          std::fabs(static_cast<float>(c.Cell.Y)) + static_cast<float>(c.Dist) / 2.0f;
      if (i == 0 || score < bestScore) {  // first in scan order wins a tie
        bestScore = score;
        chosen = i;
      }
    }
  } else {
    chosen = static_cast<size_t>(rng.Next(static_cast<int>(candidates.size())));
  }

  selected = candidates[chosen].Cell;
  return board.ReserveCell(selected, false);
}

}  // namespace Brindlemoor::Core
