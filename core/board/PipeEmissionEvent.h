#pragma once

#include "core/values/GridCoord.h"

namespace Brindlemoor::Core {

// One refill of a cleared cell by a pipe.
class PipeEmissionEvent {
 public:
  int PipeId = 0;
  GridCoord TargetCoord;
  int Color = 0;
};

}  // namespace Brindlemoor::Core
