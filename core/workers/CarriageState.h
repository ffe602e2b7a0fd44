#pragma once

namespace Brindlemoor::Core {

// One carriage of a train: how many blocks it takes and how many it already holds
// (delivered or written off).
struct CarriageState {
  int Capacity = 0;
  int Loaded = 0;

  // A carriage of capacity 0 counts as full from the start.
  bool IsFull() const { return Loaded >= Capacity; }

  // Fill stage 0..10 for the train view; 10 only once the carriage is full.
  int ProgressStage() const;
};

}  // namespace Brindlemoor::Core
