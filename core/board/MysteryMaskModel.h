#pragma once

namespace Brindlemoor::Core {

// Hides the colours of the blocks under it until a neighbouring cell is cleared; revealed whole.
class MysteryMaskModel {
 public:
  int Id = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool Alive = true;
};

}  // namespace Brindlemoor::Core
