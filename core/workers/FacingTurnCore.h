#pragma once

namespace Brindlemoor::Core {

// Maps a movement to one of 32 facings: 1 = down, 9 = right, 17 = up, 25 = left, rising
// counter-clockwise. Each sector starts at its named direction and spans 11.25 degrees
// counter-clockwise from it.
class FacingTurnCore {
 public:
  static int DirectionIndexFromDelta(float dx, float dy);
};

}  // namespace Brindlemoor::Core
