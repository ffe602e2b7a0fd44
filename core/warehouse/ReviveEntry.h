#pragma once

namespace Brindlemoor::Core {

// A parked unit chosen for a revive, as it was when chosen (before it is depleted).
class ReviveEntry {
 public:
  int UnitId = 0;
  int SlotIndex = 0;
  int Color = 0;
  int RemainingAmmo = 0;
};

}  // namespace Brindlemoor::Core
