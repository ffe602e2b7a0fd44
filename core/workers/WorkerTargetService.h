#pragma once

#include "core/values/GridCoord.h"

namespace Brindlemoor::Core {

class BoardModel;
class SeededRandom;

// Chooses, and reserves, the block that a new worker goes to fetch.
class WorkerTargetService {
 public:
  // randomAlgorithm 2 takes the best-scoring candidate (middle column, low rows, short
  // path) without drawing; any other value draws one candidate uniformly, one draw per call
  // that found candidates. Answers whether a block was found and reserved.
  static bool TrySelectTarget(BoardModel& board, int color, int randomAlgorithm, SeededRandom& rng,
                              GridCoord& selected);
};

}  // namespace Brindlemoor::Core
