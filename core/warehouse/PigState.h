#pragma once

#include <cstdint>

namespace Brindlemoor::Core {

// Where a warehouse unit is in its life during a level.
enum class PigState : std::int32_t {
  InWarehouse = 0,
  MovingToTray = 1,
  InTray = 2,
  // Spent, removed by a prop or a revive, or (a lock) opened; never comes back.
  Depleted = 3,
};

}  // namespace Brindlemoor::Core
