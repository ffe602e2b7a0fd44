#pragma once

#include <cmath>

namespace Brindlemoor::Core {

// The seconds a frame lasted, as the rules use them: a frame time that is not a number,
// infinite or negative (a clock that jumped, a broken fixed step) counts as no time, so it can
// neither finish a timed phase nor stop one.
inline float UsableFrameTime(float dt) { return std::isfinite(dt) && dt > 0.0f ? dt : 0.0f; }

}  // namespace Brindlemoor::Core
