#pragma once

#include <array>
#include <functional>
#include <memory>

#include "core/workers/TrainInstanceState.h"

namespace Brindlemoor::Core {

// The level's seven trains of three carriages. Their capacities add up to every block the
// level can produce, so the last carriage fills exactly with the last block delivered.
class TrainController {
 public:
  static constexpr int TrainCount = 7;
  static constexpr int CarriagesPerTrain = 3;
  static constexpr int TotalCarriageCount = 21;

  using TrainArray = std::array<std::unique_ptr<TrainInstanceState>, TrainCount>;

  TrainController() = default;
  TrainController(const TrainController&) = delete;
  TrainController& operator=(const TrainController&) = delete;

  // Entries are empty (null) until the first Init and replaced by new records at every Init.
  const TrainArray& Trains() const { return _trains; }
  int CurrentTrainIndex() const { return _currentTrainIndex; }
  int CurrentCarriageIndex() const { return _currentCarriageIndex; }
  bool AllCompleted() const { return _allCompleted; }

  // The train being loaded; null once the index left 0..6 (or before the first Init).
  const TrainInstanceState* CurrentTrain() const;
  // The train after the current one; null past the seventh.
  const TrainInstanceState* QueuedTrain() const;

  // (train index, carriage index, stage): a carriage's fill stage changed or it became full.
  std::function<void(int, int, int)> OnCarriageProgressChanged;
  // The index of the train that is now current, or -1 when none follows.
  std::function<void(int)> OnTrainDepartedAndNextPromoted;

  void Init(int totalBlocks, int preloadedBlocks);
  // One delivered block; answers whether every train is complete.
  bool LoadOneBlock();
  // Writes off blocks that will never be delivered, taking room from the back of the queue.
  void DiscardUndeliveredBlocks(int count);
  // Sends every remaining train off (the level is won).
  void DepartAll();

 private:
  void AdvancePastFullCarriages(bool emitEvent);

  TrainArray _trains{};
  int _currentTrainIndex = 0;
  int _currentCarriageIndex = 0;
  bool _allCompleted = false;
};

}  // namespace Brindlemoor::Core
