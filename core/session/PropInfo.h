#pragma once

#include <array>
#include <string>

#include "core/session/PropType.h"

namespace Brindlemoor::Core {

// One row of the prop table; only Count changes after construction.
class PropInfo {
 public:
  PropType Type = PropType::None;
  std::string Name;
  int UnlockLevel = 0;
  int CoinPrice = 0;
  int Count = 0;

  // The four rows the session starts with, one charge each.
  static std::array<PropInfo, 4> DefaultTable();
};

}  // namespace Brindlemoor::Core
