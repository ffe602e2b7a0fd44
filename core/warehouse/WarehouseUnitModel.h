#pragma once

#include "core/warehouse/PigState.h"

namespace Brindlemoor::Core {

// One shooter unit or lock of the level. Owned by OpsModel; references stay valid until the
// next level set-up.
class WarehouseUnitModel {
 public:
  int Id = 0;
  bool IsLock = false;
  // Colour of the blocks it collects; for a lock the colour of its key (below 0: any key).
  int Color = 0;
  int InitialCol = 0;
  // Row key of the level record; the linked-group arrangement overwrites it for moved units.
  int InitialRow = 0;
  int InitialAmmo = 0;
  int RemainingAmmo = 0;
  bool IsMystery = false;
  int LinkedGroupId = -1;
  PigState State = PigState::InWarehouse;
  int ParkedSlotIndex = -1;
  float MoveToTrayElapsed = 0.0f;
  float MoveToTrayDuration = 0.22f;

  bool IsShooter() const { return !IsLock; }
  bool IsLinked() const { return LinkedGroupId >= 0; }
  // 0..1 along the walk to the tray; 1 for a walk of (almost) no duration.
  float MoveToTrayProgress() const;
};

}  // namespace Brindlemoor::Core
