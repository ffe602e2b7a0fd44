/*
 * Turns the elapsed walk time of a unit into a progress fraction limited to 0 through 1.
 */
#include "core/warehouse/WarehouseUnitModel.h"

namespace Brindlemoor::Core {

float WarehouseUnitModel::MoveToTrayProgress() const {
  if (MoveToTrayDuration <= 0.001f) return 1.0f;
  float t = MoveToTrayElapsed / MoveToTrayDuration;
  if (!(t > 0.0f)) return 0.0f;  // also catches NaN
  return t < 1.0f ? t : 1.0f;
}

}  // namespace Brindlemoor::Core
