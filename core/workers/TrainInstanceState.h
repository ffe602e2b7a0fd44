#pragma once

#include <array>

#include "core/workers/CarriageState.h"

namespace Brindlemoor::Core {

// One train of the level's queue of seven.
struct TrainInstanceState {
  int TrainIndex = 0;
  std::array<CarriageState, 3> Carriages{};
  int TotalCapacity = 0;
  int TotalLoaded = 0;
  bool Departed = false;
};

}  // namespace Brindlemoor::Core
