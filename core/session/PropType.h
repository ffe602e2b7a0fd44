#pragma once

#include <cstdint>

namespace Brindlemoor::Core {

// The value is the row of the prop table.
enum class PropType : std::int32_t {
  None = -1,
  TrayExpand = 0,
  Shuffle = 1,
  Grab = 2,
  SuperPig = 3,
};

}  // namespace Brindlemoor::Core
