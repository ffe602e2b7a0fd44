#pragma once

#include <vector>

namespace Brindlemoor::Core {

// Outcome of one tap or grab on a warehouse unit. Neither flag: the tap hit no unit that is
// still in the warehouse.
class PigActivationResult {
 public:
  bool Accepted = false;
  bool ShookRejected = false;
  std::vector<int> ActivatedUnitIds;
  // Parallel to ActivatedUnitIds.
  std::vector<int> ReservedSlotIndices;
  // Grabbed or grouped units first, then the column fronts revealed afterwards.
  std::vector<int> RevealedMysteryIds;
};

}  // namespace Brindlemoor::Core
