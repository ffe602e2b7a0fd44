#pragma once

namespace Brindlemoor::Core {

// A gift box (counts removals of its colour) or a biscuit (counts every removal); opens when
// RemainingCount reaches 0.
class UnlockMaskModel {
 public:
  int Id = 0;
  bool IsGiftBox = false;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  // The colour that counts for a gift box; -1 for a biscuit.
  int Color = 0;
  int RequiredCount = 0;
  int RemainingCount = 0;
  bool Alive = true;
};

}  // namespace Brindlemoor::Core
