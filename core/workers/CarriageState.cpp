#include "core/workers/CarriageState.h"

#include <algorithm>

namespace Brindlemoor::Core {

int CarriageState::ProgressStage() const {
  if (Capacity <= 0) return 10;
  if (Loaded <= 0) return 0;
  if (Loaded >= Capacity) return 10;
  // Single precision, truncated: 9 of 10 blocks show stage 9, never 10. Here
  // 0 < Loaded < Capacity, so the quotient lies in [0, 10] and the cast is defined.
  const float stage = static_cast<float>(Loaded) * 10.0f / static_cast<float>(Capacity);
  return std::clamp(static_cast<int>(stage), 0, 10);
}

}  // namespace Brindlemoor::Core
