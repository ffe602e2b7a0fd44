#pragma once

namespace Brindlemoor::Core {

enum class BlockState : int {
  Idle = 0,
  Interactive = 1,
  Reserved = 2,
  CoveredByUnlockMask = 3,
  // Never assigned by the game; every operation treats such a block as absent.
  RemovedPassable = 4,
};

// One live block of the board. Owned by the board; a pointer to it stays valid until the next
// level launch, even after the block has been removed.
class BlockModel {
 public:
  int X = 0;
  int Y = 0;
  int Color = 0;
  BlockState State = BlockState::Idle;
  // Set on a block a pipe has just put into the board, until its timer ends.
  bool ReviveInvincible = false;
};

}  // namespace Brindlemoor::Core
