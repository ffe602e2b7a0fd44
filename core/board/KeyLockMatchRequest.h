#pragma once

namespace Brindlemoor::Core {

// A copy of one key, made each time the key is offered to the warehouse's locks.
class KeyLockMatchRequest {
 public:
  int KeyId = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int Color = 0;
};

}  // namespace Brindlemoor::Core
