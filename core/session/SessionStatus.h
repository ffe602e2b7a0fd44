#pragma once

#include <cstdint>

namespace Brindlemoor::Core {

// State of the current level.
enum class SessionStatus : std::int32_t {
  Playing = 0,
  ParkingFail = 1,
  Won = 2,
};

}  // namespace Brindlemoor::Core
