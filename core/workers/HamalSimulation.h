#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/board/BoardTransform.h"
#include "core/values/ArtConfigData.h"
#include "core/values/Float2.h"
#include "core/values/GridCoord.h"
#include "core/values/SeededRandom.h"
#include "core/workers/WorkerInstance.h"

namespace Brindlemoor::Core {

class BoardModel;
class OpsModel;
class TrainController;

// Runs the worker ants: spawns them from the parked units of the tray, walks them out to a
// block of their unit's colour, lifts it off the board and carries it into the current
// carriage. Also owns the game's effective speed and steps the board's own timers.
class HamalSimulation {
 public:
  static constexpr float AllPlacedSpeedMultiplier = 3.0f;

  // Workers are held by unique_ptr so their addresses stay fixed while the list changes:
  // the worker view keeps references to them from frame to frame.
  using WorkerList = std::vector<std::unique_ptr<WorkerInstance>>;

  // art may be null (the defaults are used). seed 0 seeds the generator unpredictably.
  HamalSimulation(const ArtConfigData* art, BoardModel& board, OpsModel& ops, TrainController& trains, int seed);
  HamalSimulation(const HamalSimulation&) = delete;
  HamalSimulation& operator=(const HamalSimulation&) = delete;

  // Target-choice setting 0..2.
  int RandomAlgorithm = 0;
  // The player's speed (1 or 2).
  float ManualSpeedMultiplier = 1.0f;
  // Set, every worker runs every frame in full instead of having its plain frames applied in
  // one go (the tests compare both).
  bool StepEveryFrame = false;

  bool PostExitSpeedBoostApplied() const { return _postExitSpeedBoostApplied; }
  float EffectiveSpeedMultiplier() const;
  // Oldest first, every worker up to date.
  const WorkerList& Workers() const {
    SyncWorkers();
    return _workers;
  }
  int ActiveWorkerCount() const { return static_cast<int>(_workers.size()); }

  std::function<void(const WorkerInstance&)> OnWorkerSpawned;
  std::function<void(const WorkerInstance&)> OnWorkerPickedPixel;
  std::function<void(const WorkerInstance&)> OnWorkerEnteredTrain;
  std::function<void()> OnPostExitSpeedBoostApplied;

  // A null array keeps the points already held; a shorter one overwrites only its prefix.
  void ConfigureGeometry(const BoardTransform& boardTransform, Float2 boardAreaOriginInWorld,
                         const std::vector<Float2>* slotWorldPositions,
                         const std::vector<Float2>* carriageDropPositions,
                         const std::vector<Float2>* carriageInteriorPositions, Float2 bridgeSouthWorld,
                         Float2 bridgeNorthWorld);
  // Interior points 46 below the drop points, bridge ends 72 below and above the entry.
  void ConfigureGeometry(const BoardTransform& boardTransform, Float2 boardAreaOriginInWorld,
                         const std::vector<Float2>* slotWorldPositions,
                         const std::vector<Float2>* carriageDropPositions, Float2 bridgeEntryWorld);

  void ResetForLevel(int randomAlgorithm);
  // A frame time that is not a finite number above 0 steps nothing.
  void Step(float frameTime);
  bool HasAnySpawnableTrayPig();
  void CancelWorkersForColor(int color);
  void TryApplyPostExitSpeedBoost();
  std::map<int, int> CountUncarriedAmmoRefundByColor() const;

 private:
  void RemapSlotCooldowns(const int* oldToNew, int length);
  void SpawnWorkerForTarget(int slotIndex, int unitId, int color, GridCoord targetCoord);
  // What one frame gives every worker: scaled time, and the walks out and back.
  struct FrameAmounts {
    float Scaled = 0.0f;
    float ToTarget = 0.0f;
    float ToTrain = 0.0f;
  };
  bool UpdateWorker(WorkerInstance& w, const FrameAmounts& f);
  // Plain frames: a worker's frames that only walk along one segment or wait are not stepped one
  // by one. After a full frame the step works out how many plain frames follow while the frame
  // amounts and the carriage stay as they are, and skips the worker until then; the skipped
  // frames are applied, with the same arithmetic in the same order, before the worker's next
  // full frame or whenever anyone looks at the workers.
  // Answers the next frame the worker must run in full.
  std::uint64_t PlanPlainFrames(WorkerInstance& w, const FrameAmounts& f) const;
  void ApplyPlainFrames(WorkerInstance& w, std::uint64_t upToFrame) const;
  // The frame the worker at index i stands at: the current one once the step has passed it.
  std::uint64_t AppliedFrameOf(std::size_t i) const {
    return _passedFrom < 0 || static_cast<std::ptrdiff_t>(i) >= _passedFrom ? _frame : _frame - 1;
  }
  void SyncWorkers() const;
  // Every plan dropped: each worker runs its next frame in full.
  void DropPlainFramePlans();
  // The carriage changed: walks to the train are brought up to date and planned again.
  void ReplanWalksToTrain();
  [[gnu::noinline]] void StartEnteringTrain(WorkerInstance& w, int carriageIndex, Float2 dropPoint, float lane);
  [[gnu::noinline]] bool UpdateEnteringTrain(WorkerInstance& w, float scaledDt);
  // The current segment's length and facing, worked out again only when its delta changed.
  static void KnowSegment(WorkerInstance& w, Float2 d);
  // The jump into the carriage at the worker's elapsed time; its progress, 1 once landed.
  float PlaceEnteringTrain(WorkerInstance& w) const;
  [[gnu::noinline]] void StartLifting(WorkerInstance& w);
  [[gnu::noinline]] void StartCarrying(WorkerInstance& w);
  static bool AdvanceAlongPath(WorkerInstance& w, float moveDist);
  Float2 GridToWorld(GridCoord c) const;
  void WorldRimRect(float& minX, float& maxX, float& minY, float& maxY) const;
  std::vector<Float2> BuildOutboundPath(int slotIndex, GridCoord targetCoord);
  std::vector<Float2> BuildReturnPath(GridCoord fromCoord, int carriageIndex, int workerId);

  ArtConfigData _art;
  BoardModel& _board;
  OpsModel& _ops;
  TrainController& _trains;
  SeededRandom _rng;
  WorkerList _workers;
  // Entry i: the next frame worker i must run in full (0: the next one it meets).
  std::vector<std::uint64_t> _wakeFrames;
  // While the step walks the list (newest first): the lowest index it has passed; -1 outside.
  std::ptrdiff_t _passedFrom = -1;
  std::array<float, 8> _slotCooldowns{};
  BoardTransform _boardTransform{};
  Float2 _boardAreaOriginInWorld{};
  std::array<Float2, 8> _slotWorldPositions{};
  std::array<Float2, 3> _carriageDropPositions{};
  std::array<Float2, 3> _carriageInteriorPositions{};
  Float2 _bridgeSouthWorld{173.0f, 772.0f};
  Float2 _bridgeNorthWorld{173.0f, 918.0f};
  int _nextWorkerId = 1;
  // Steps taken (with dt > 0), the amounts the planned plain frames use and the carriage they
  // walk to.
  std::uint64_t _frame = 1;
  FrameAmounts _plannedAmounts{};
  int _plannedCarriage = -1;
  bool _postExitSpeedBoostApplied = false;
  // Handed weakly to the tray's compaction handler; gone with this object.
  std::shared_ptr<HamalSimulation*> _self = std::make_shared<HamalSimulation*>(this);
};

}  // namespace Brindlemoor::Core
