#include "core/workers/FacingTurnCore.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace Brindlemoor::Core {

int FacingTurnCore::DirectionIndexFromDelta(float dx, float dy) {
  const float len = std::sqrt(dx * dx + dy * dy);
  float ux = 1.0f;
  float uy = 0.0f;
  if (!(len <= 1e-4f)) {
    ux = dx / len;
    uy = dy / len;
  }
  constexpr double Pi = std::numbers::pi;
  double a = std::atan2(static_cast<double>(uy), static_cast<double>(ux)) - Pi / 2.0;
  if (a < 0.0) a += 2.0 * Pi;
  const double sector = a / (Pi / 16.0) + 1e-6;
  // A NaN delta would make the cast undefined; take the value a 32-bit truncation gives
  // for it (the integer minimum), which lands on "up".
  const int k = std::isfinite(sector) ? static_cast<int>(sector) : INT_MIN;
  return ((k % 32) + 16) % 32 + 1;
}

}  // namespace Brindlemoor::Core
