#pragma once

namespace Brindlemoor::Core {

// One of the eight places of the parking tray.
class ParkingSlot {
 public:
  int SlotIndex = 0;
  bool Unlocked = false;
  // Claimed inside one activation only; never set between two operations.
  bool Reserved = false;
  int UnitId = -1;

  bool IsFree() const { return Unlocked && !Reserved && UnitId < 0; }
};

}  // namespace Brindlemoor::Core
