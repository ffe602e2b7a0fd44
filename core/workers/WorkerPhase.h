#pragma once

#include <cstdint>

namespace Brindlemoor::Core {

// A worker's phases, run strictly in this order (with one shortcut to Done when the block
// is gone at arrival).
enum class WorkerPhase : std::int32_t {
  MovingToTarget = 0,
  Lifting = 1,
  MovingToTrain = 2,
  EnteringTrain = 3,
  Done = 4,
};

}  // namespace Brindlemoor::Core
