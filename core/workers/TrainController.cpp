/*
 * Shares a level's blocks out over a queue of trains and tracks which carriage is being filled.
 * Init sets the capacities; after that, delivered blocks fill the queue from the front while
 * written-off blocks use up room from the back. Both ways end in AdvancePastFullCarriages, which
 * moves the two current indices on, marks trains departed and detects completion. Once completion
 * is set, further loads and write-offs change nothing until the next Init.
 */
#include "core/workers/TrainController.h"

#include <algorithm>

namespace Brindlemoor::Core {

const TrainInstanceState* TrainController::CurrentTrain() const {
  if (_currentTrainIndex < 0 || _currentTrainIndex >= TrainCount) return nullptr;
  return _trains[static_cast<size_t>(_currentTrainIndex)].get();
}

const TrainInstanceState* TrainController::QueuedTrain() const {
  const int next = _currentTrainIndex + 1;
  if (next < 0 || next >= TrainCount) return nullptr;
  return _trains[static_cast<size_t>(next)].get();
}

void TrainController::Init(int totalBlocks, int preloadedBlocks) {
  _allCompleted = false;
  _currentTrainIndex = 0;
  _currentCarriageIndex = 0;

  const int total = std::max(0, totalBlocks);
  const int base = total / TotalCarriageCount;
  // The last carriage takes the division's remainder on top of its share. 100 blocks give 20
  // carriages of 4 and a last one of 20; 10 blocks give a base of 0 and leave all 10 to the last.
  const int last = std::max(0, total - (TotalCarriageCount - 1) * base);

  for (int i = 0; i < TrainCount; ++i) {
    auto train = std::make_unique<TrainInstanceState>();
    train->TrainIndex = i;
    for (int c = 0; c < CarriagesPerTrain; ++c) {
      const bool veryLast = i == TrainCount - 1 && c == CarriagesPerTrain - 1;
      train->Carriages[static_cast<size_t>(c)].Capacity = veryLast ? last : base;
      train->Carriages[static_cast<size_t>(c)].Loaded = 0;
      train->TotalCapacity += train->Carriages[static_cast<size_t>(c)].Capacity;
    }
    _trains[static_cast<size_t>(i)] = std::move(train);
  }

  // Preload in queue order; the walk ends at the last carriage however many blocks remain.
  int remaining = preloadedBlocks;
  for (int i = 0; i < TrainCount && remaining > 0; ++i) {
    TrainInstanceState& train = *_trains[static_cast<size_t>(i)];
    for (int c = 0; c < CarriagesPerTrain && remaining > 0; ++c) {
      CarriageState& carriage = train.Carriages[static_cast<size_t>(c)];
      const int n = std::min(remaining, carriage.Capacity);
      carriage.Loaded += n;
      train.TotalLoaded += n;
      remaining -= n;
    }
  }

  // Preloading may already have filled carriages, so the indices move on here, without events.
  AdvancePastFullCarriages(false);
}

// Stops at the first carriage with room, so one call can send off several trains, each with its
// own event. The indices are updated before an event goes out, so a handler already sees the next
// train as current.
void TrainController::AdvancePastFullCarriages(bool emitEvent) {
  while (_currentTrainIndex <= TrainCount - 1) {
    TrainInstanceState* train = _trains[static_cast<size_t>(_currentTrainIndex)].get();
    if (train == nullptr) return;  // never initialised: nothing to move past
    for (int c = _currentCarriageIndex; c < CarriagesPerTrain; ++c) {
      if (!train->Carriages[static_cast<size_t>(c)].IsFull()) return;
      _currentCarriageIndex = c + 1;
    }
    train->Departed = true;
    ++_currentTrainIndex;
    _currentCarriageIndex = 0;
    if (_currentTrainIndex == TrainCount) {
      _allCompleted = true;
      if (emitEvent && OnTrainDepartedAndNextPromoted) OnTrainDepartedAndNextPromoted(-1);
      return;
    }
    if (emitEvent && OnTrainDepartedAndNextPromoted) OnTrainDepartedAndNextPromoted(_currentTrainIndex);
  }
  _allCompleted = true;
}

bool TrainController::LoadOneBlock() {
  if (_allCompleted) return true;
  AdvancePastFullCarriages(false);
  if (_allCompleted) return true;
  TrainInstanceState* train = _trains[static_cast<size_t>(_currentTrainIndex)].get();
  if (train == nullptr) return _allCompleted;
  CarriageState& carriage = train->Carriages[static_cast<size_t>(_currentCarriageIndex)];
  const int before = carriage.ProgressStage();
  ++carriage.Loaded;
  ++train->TotalLoaded;
  const int after = carriage.ProgressStage();
  // Reported before advancing, while the indices still name the carriage that took the block. The
  // fullness test also reports a carriage that fills without changing stage.
  if ((after != before || carriage.IsFull()) && OnCarriageProgressChanged) {
    OnCarriageProgressChanged(_currentTrainIndex, _currentCarriageIndex, after);
  }
  AdvancePastFullCarriages(true);
  return _allCompleted;
}

// Working from the back leaves the front carriages open for blocks still on their way. If the last
// carriage has room for 20 and the one before it for 4, a count of 22 fills the last and puts 2 in
// the other. Any count beyond the total room is dropped.
void TrainController::DiscardUndeliveredBlocks(int count) {
  if (count <= 0 || _allCompleted) return;
  if (_currentTrainIndex <= TrainCount - 1) {
    for (int t = TrainCount - 1; t >= _currentTrainIndex && count > 0; --t) {
      TrainInstanceState* train = _trains[static_cast<size_t>(t)].get();
      if (train == nullptr) continue;
      for (int c = CarriagesPerTrain - 1; c >= 0 && count > 0; --c) {
        CarriageState& carriage = train->Carriages[static_cast<size_t>(c)];
        const int room = carriage.Capacity - carriage.Loaded;
        if (room < 1) continue;
        const int n = std::min(count, room);
        carriage.Loaded += n;
        train->TotalLoaded += n;
        count -= n;
        // Progress is reported for the current train only; later trains fill silently.
        if (t == _currentTrainIndex && OnCarriageProgressChanged) {
          OnCarriageProgressChanged(t, c, carriage.ProgressStage());
        }
      }
    }
  }
  AdvancePastFullCarriages(true);
}

// Loaded counts and the current indices stay as they are, so CurrentTrain can still return a train
// that has departed.
void TrainController::DepartAll() {
  _allCompleted = true;
  for (int t = std::max(0, _currentTrainIndex); t < TrainCount; ++t) {
    if (_trains[static_cast<size_t>(t)] != nullptr) _trains[static_cast<size_t>(t)]->Departed = true;
  }
  if (OnTrainDepartedAndNextPromoted) OnTrainDepartedAndNextPromoted(-1);
}

}  // namespace Brindlemoor::Core
