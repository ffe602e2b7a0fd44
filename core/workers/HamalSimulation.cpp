#include "core/workers/HamalSimulation.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/board/BoardLayoutMath.h"
#include "core/board/BoardModel.h"
#include "core/board/FlowFieldService.h"
#include "core/values/FrameTime.h"
#include "core/warehouse/OpsModel.h"
#include "core/workers/FacingTurnCore.h"
#include "core/workers/RimPathService.h"
#include "core/workers/TrainController.h"
#include "core/workers/WorkerTargetService.h"

namespace Brindlemoor::Core {

namespace {

constexpr float RimMargin = 26.0f;

// Workers walk in three lanes by id: remainder 0, 1, 2 gives -1, 0, +1 lane widths.
float LaneOffset(int workerId, int width) { return static_cast<float>((workerId % 3 - 1) * width); }

// A null list leaves the array as it was. A short list replaces only the leading entries and the
// rest keep their earlier values; surplus entries are ignored.
template <size_t N>
void OverwritePrefix(std::array<Float2, N>& own, const std::vector<Float2>* given) {
  if (given == nullptr) return;
  const size_t n = std::min(given->size(), N);
  for (size_t i = 0; i < n; ++i) own[i] = (*given)[i];
}

}  // namespace

HamalSimulation::HamalSimulation(const ArtConfigData* art, BoardModel& board, OpsModel& ops, TrainController& trains,
                                 int seed)
    : _art(art != nullptr ? *art : ArtConfigData::Default()),
      _board(board),
      _ops(ops),
      _trains(trains),
      _rng(SeededRandom::FromSeed(seed)) {
  // Keep whatever handler the tray already has and follow the units' new slots. The tray
  // may outlive this simulation, so the handler only reaches it while it exists.
  auto previous = _ops.OnTrayCompacted;
  std::weak_ptr<HamalSimulation*> self = _self;
  _ops.OnTrayCompacted = [self, previous](const std::array<int, 8>& oldToNew) {
    if (previous) previous(oldToNew);
    // The lock fails once the simulation is gone, so the remap is skipped while the earlier
    // handler still runs.
    if (auto alive = self.lock()) (*alive)->RemapSlotCooldowns(oldToNew.data(), static_cast<int>(oldToNew.size()));
  };
}

// After the boost the largest of the three factors wins, so a faster manual setting is kept:
// manual 2 against 1.5 for both others stays 2.
float HamalSimulation::EffectiveSpeedMultiplier() const {
  if (!_postExitSpeedBoostApplied) return ManualSpeedMultiplier;
  return std::max({ManualSpeedMultiplier, _art.AntWinSpeedMultiplier, AllPlacedSpeedMultiplier});
}

void HamalSimulation::ConfigureGeometry(const BoardTransform& boardTransform, Float2 boardAreaOriginInWorld,
                                        const std::vector<Float2>* slotWorldPositions,
                                        const std::vector<Float2>* carriageDropPositions,
                                        const std::vector<Float2>* carriageInteriorPositions,
                                        Float2 bridgeSouthWorld, Float2 bridgeNorthWorld) {
  // The plans walk to the carriage points held now.
  SyncWorkers();
  DropPlainFramePlans();
  _boardTransform = boardTransform;
  _boardAreaOriginInWorld = boardAreaOriginInWorld;
  OverwritePrefix(_slotWorldPositions, slotWorldPositions);
  OverwritePrefix(_carriageDropPositions, carriageDropPositions);
  OverwritePrefix(_carriageInteriorPositions, carriageInteriorPositions);
  _bridgeSouthWorld = bridgeSouthWorld;
  _bridgeNorthWorld = bridgeNorthWorld;
}

// Derives what the full version needs from fewer points. A drop at y 300 gets its interior at 254,
// and a bridge entry at y 500 gives ends at 428 and 572. Without drops, the interiors are passed
// as null too and stay unchanged.
void HamalSimulation::ConfigureGeometry(const BoardTransform& boardTransform, Float2 boardAreaOriginInWorld,
                                        const std::vector<Float2>* slotWorldPositions,
                                        const std::vector<Float2>* carriageDropPositions,
                                        Float2 bridgeEntryWorld) {
  std::vector<Float2> interiors;
  if (carriageDropPositions != nullptr) {
    interiors.reserve(carriageDropPositions->size());
    for (const Float2& d : *carriageDropPositions) interiors.emplace_back(d.X, d.Y - 46.0f);
  }
  ConfigureGeometry(boardTransform, boardAreaOriginInWorld, slotWorldPositions, carriageDropPositions,
                    carriageDropPositions != nullptr ? &interiors : nullptr, bridgeEntryWorld - Float2(0.0f, 72.0f),
                    bridgeEntryWorld + Float2(0.0f, 72.0f));
}

void HamalSimulation::ResetForLevel(int randomAlgorithm) {
  _postExitSpeedBoostApplied = false;
  RandomAlgorithm = std::clamp(randomAlgorithm, 0, 2);
  _workers.clear();
  _wakeFrames.clear();
  _slotCooldowns.fill(0.0f);
}

// Fires at most once per level. The test for a non-empty unit list keeps a warehouse that has not
// been filled from counting as emptied.
void HamalSimulation::TryApplyPostExitSpeedBoost() {
  if (_postExitSpeedBoostApplied) return;
  const bool warehouseEmptied = !_ops.HasAnyWarehouseUnits() && !_ops.UnitsById().empty();
  const bool everythingClaimed = _board.CountUnreservedBlocks() == 0 && _board.TotalPipeRemainingHp() == 0;
  if (!warehouseEmptied && !everythingClaimed) return;
  // Set before the handler runs, so a nested call from it returns at once.
  _postExitSpeedBoostApplied = true;
  if (OnPostExitSpeedBoostApplied) OnPostExitSpeedBoostApplied();
}

std::uint64_t HamalSimulation::PlanPlainFrames(WorkerInstance& w, const FrameAmounts& f) const {
  // At most this many frames are planned at once; a worker that never arrives plans again.
  constexpr int MaxPlainFrames = 1 << 16;
  const std::uint64_t next = _frame + 1;
  int k = 0;
  switch (w.Phase) {
    case WorkerPhase::MovingToTarget:
    case WorkerPhase::MovingToTrain: {
      // The frames that only add to the progress along the current segment, as
      // AdvanceAlongPath's first pass would find them.
      const float moveDist = w.Phase == WorkerPhase::MovingToTarget ? f.ToTarget : f.ToTrain;
      const int last = static_cast<int>(w.PathPoints.size()) - 1;
      if (!(moveDist > 0.0f) || last < 1 || w.PathSegmentIndex >= last) return next;
      const Float2 a = w.PathPoints[static_cast<size_t>(w.PathSegmentIndex)];
      const Float2 b = w.PathPoints[static_cast<size_t>(w.PathSegmentIndex) + 1];
      const Float2 d = b - a;
      const float len = d.Length();
      if (len <= 0.001f) return next;
      const float step = moveDist / len;
      float progress = w.PathSegmentProgress;
      // The rest falls as the progress grows (each rounding is monotonic), so once a frame
      // completes the segment every later one would: a block of eight frames is plain when its
      // last one is, and only the block that holds the end is looked at frame by frame.
      constexpr int Block = 8;
      while (k + Block <= MaxPlainFrames) {
        float last = progress;
        for (int j = 1; j < Block; ++j) last += step;
        if (moveDist >= len * (1.0f - last)) break;
        progress = last + step;
        k += Block;
      }
      while (k < MaxPlainFrames) {
        const float rest = len * (1.0f - progress);
        if (moveDist >= rest) break;
        progress += step;
        ++k;
      }
      w._deferredStep = step;
      w._deferredEnd = w.PathPoints.back();
      w._planFrame = _frame;
      w._plannedFrames = static_cast<std::uint64_t>(k);
      w._plannedProgress = progress;
      break;
    }
    case WorkerPhase::Lifting: {
      float elapsed = w.PhaseElapsed;
      while (k < MaxPlainFrames) {
        const float next = elapsed + f.Scaled;
        if (!(next < w.PhaseDuration)) break;
        elapsed = next;
        ++k;
      }
      break;
    }
    case WorkerPhase::EnteringTrain: {
      float elapsed = w.PhaseElapsed;
      while (k < MaxPlainFrames) {
        const float next = elapsed + f.Scaled;
        const float b = std::clamp(next / std::max(0.24f, w.PhaseDuration), 0.0f, 1.0f);
        if (!(b < 1.0f)) break;
        elapsed = next;
        ++k;
      }
      break;
    }
    case WorkerPhase::Done:
      break;
  }
  return next + static_cast<std::uint64_t>(k);
}

void HamalSimulation::ApplyPlainFrames(WorkerInstance& w, std::uint64_t upToFrame) const {
  if (upToFrame <= w._syncedFrame) return;
  const std::uint64_t n = upToFrame - w._syncedFrame;
  // The whole plan at once: its progress was added up when it was made.
  const bool wholePlan = w._syncedFrame == w._planFrame && n == w._plannedFrames;
  w._syncedFrame = upToFrame;
  const FrameAmounts& f = _plannedAmounts;
  for (std::uint64_t i = 0; i < n; ++i) w.AnimTime += f.Scaled;
  switch (w.Phase) {
    case WorkerPhase::MovingToTarget:
    case WorkerPhase::MovingToTrain: {
      if (w.Phase == WorkerPhase::MovingToTrain) w.PathPoints.back() = w._deferredEnd;
      const Float2 a = w.PathPoints[static_cast<size_t>(w.PathSegmentIndex)];
      const Float2 b = w.PathPoints[static_cast<size_t>(w.PathSegmentIndex) + 1];
      const Float2 d = b - a;
      KnowSegment(w, d);
      if (wholePlan) {
        w.PathSegmentProgress = w._plannedProgress;
      } else {
        for (std::uint64_t i = 0; i < n; ++i) w.PathSegmentProgress += w._deferredStep;
      }
      w.FacingDir = d;
      w.DirectionIndex = w._walkDirection;
      w.Position = a + d * w.PathSegmentProgress;
      break;
    }
    case WorkerPhase::Lifting:
      for (std::uint64_t i = 0; i < n; ++i) w.PhaseElapsed += f.Scaled;
      break;
    case WorkerPhase::EnteringTrain: {
      for (std::uint64_t i = 0; i < n; ++i) w.PhaseElapsed += f.Scaled;
      PlaceEnteringTrain(w);  // what the last of those frames left
      break;
    }
    case WorkerPhase::Done:
      break;
  }
}

void HamalSimulation::KnowSegment(WorkerInstance& w, Float2 d) {
  // Compared by bits: the length and the facing are functions of the delta's bits alone.
  if (!w._walkKnown || std::bit_cast<std::uint64_t>(d) != std::bit_cast<std::uint64_t>(w._walkDelta)) {
    w._walkDelta = d;
    w._walkLength = d.Length();
    w._walkDirection = w._walkLength <= 0.001f ? 0 : FacingTurnCore::DirectionIndexFromDelta(d.X, d.Y);
    w._walkKnown = true;
  }
}

void HamalSimulation::SyncWorkers() const {
  for (std::size_t i = 0; i < _workers.size(); ++i) ApplyPlainFrames(*_workers[i], AppliedFrameOf(i));
}

void HamalSimulation::DropPlainFramePlans() { std::fill(_wakeFrames.begin(), _wakeFrames.end(), 0); }

void HamalSimulation::ReplanWalksToTrain() {
  for (std::size_t i = 0; i < _workers.size(); ++i) {
    if (_workers[i]->Phase != WorkerPhase::MovingToTrain) continue;
    ApplyPlainFrames(*_workers[i], AppliedFrameOf(i));
    _wakeFrames[i] = std::min(_wakeFrames[i], AppliedFrameOf(i) + 1);
  }
}

inline bool HamalSimulation::AdvanceAlongPath(WorkerInstance& w, float moveDist) {
  const int last = static_cast<int>(w.PathPoints.size()) - 1;
  if (last < 1 || w.PathSegmentIndex >= last) return true;
  while (moveDist > 0.0f && w.PathSegmentIndex < last) {
    const Float2 a = w.PathPoints[static_cast<size_t>(w.PathSegmentIndex)];
    const Float2 b = w.PathPoints[static_cast<size_t>(w.PathSegmentIndex) + 1];
    const Float2 d = b - a;
    KnowSegment(w, d);
    const float len = w._walkLength;
    if (len <= 0.001f) {
      w.Position = b;
      ++w.PathSegmentIndex;
      w.PathSegmentProgress = 0.0f;
      continue;
    }
    w.FacingDir = d;
    w.DirectionIndex = w._walkDirection;
    const float rest = len * (1.0f - w.PathSegmentProgress);
    if (moveDist >= rest) {
      w.Position = b;
      ++w.PathSegmentIndex;
      w.PathSegmentProgress = 0.0f;
      moveDist -= rest;
    } else {
      w.PathSegmentProgress += moveDist / len;
      w.Position = a + d * w.PathSegmentProgress;
      break;
    }
  }
  // Distance left over at the end of the route is dropped.
  return w.PathSegmentIndex >= last;
}

// Every worker, every frame: kept small so that it inlines into Step, the phase changes out of
// line. False when the worker only walked or waited: then nothing but the worker changed.
inline bool HamalSimulation::UpdateWorker(WorkerInstance& w, const FrameAmounts& f) {
  w.AnimTime += f.Scaled;
  switch (w.Phase) {
    case WorkerPhase::MovingToTarget:
      if (!AdvanceAlongPath(w, f.ToTarget)) return false;
      StartLifting(w);
      return true;
    case WorkerPhase::Lifting:
      w.PhaseElapsed += f.Scaled;
      if (w.PhaseElapsed < w.PhaseDuration) return false;
      StartCarrying(w);
      return true;
    case WorkerPhase::MovingToTrain: {
      // Always aim at the carriage that is current now, in the worker's lane.
      const int c = std::clamp(_trains.CurrentCarriageIndex(), 0, static_cast<int>(_carriageDropPositions.size()) - 1);
      const float lane = LaneOffset(w.WorkerId, 14);
      const Float2 drop = _carriageDropPositions[static_cast<size_t>(c)];
      const Float2 p(drop.X + lane, drop.Y);
      if (!w.PathPoints.empty()) w.PathPoints.back() = p;
      if (!AdvanceAlongPath(w, f.ToTrain)) return false;
      StartEnteringTrain(w, c, p, lane);
      return true;
    }
    case WorkerPhase::EnteringTrain:
      return UpdateEnteringTrain(w, f.Scaled);
    case WorkerPhase::Done:
      break;
  }
  return true;
}

void HamalSimulation::StartEnteringTrain(WorkerInstance& w, int c, Float2 p, float lane) {
  w.PhaseElapsed = 0.0f;
  w.Phase = WorkerPhase::EnteringTrain;
  w.PhaseDuration = std::max(0.24f, _art.EnterHoleScaleUpSeconds + _art.EnterHoleScaleDownSeconds);
  w.EnterStartPos = p;
  w.Position = p;
  w.ThrowProgress = 0.0f;
  w.EnterEndPos = _carriageInteriorPositions[static_cast<size_t>(c)] + Float2(0.4f * lane, 0.0f);
  w.PeakJumpOffsetY = 54.0f;
  w.CarriedWorldPos = Float2(p.X, p.Y + 26.0f);
  const Float2 toLanding = w.EnterEndPos - p;
  w.DirectionIndex = FacingTurnCore::DirectionIndexFromDelta(toLanding.X, toLanding.Y);
  w.AnimTime = 0.0f;
}

float HamalSimulation::PlaceEnteringTrain(WorkerInstance& w) const {
  const float b = std::clamp(w.PhaseElapsed / std::max(0.24f, w.PhaseDuration), 0.0f, 1.0f);
  w.ThrowProgress = b;
  w.Position = w.EnterStartPos;
  w.Scale = _art.AntBodyScale;
  const Float2 s = w.EnterStartPos;
  const Float2 e = w.EnterEndPos;
  const float h = w.PeakJumpOffsetY;
  const float startY = s.Y + 26.0f;
  w.CarriedWorldPos.X = s.X + b * (e.X - s.X);
  w.CarriedWorldPos.Y = startY + b * (e.Y - startY) + 4.0f * h * b * (1.0f - b);
  return b;
}

bool HamalSimulation::UpdateEnteringTrain(WorkerInstance& w, float scaledDt) {
  w.PhaseElapsed += scaledDt;
  if (PlaceEnteringTrain(w) < 1.0f) return false;
  _trains.LoadOneBlock();
  if (OnWorkerEnteredTrain) OnWorkerEnteredTrain(w);
  w.Phase = WorkerPhase::Done;
  return true;
}

void HamalSimulation::Step(float frameTime) {
  const float dt = UsableFrameTime(frameTime);
  if (dt == 0.0f) return;
  _board.Tick(dt);  // invincibility timers run on the plain frame time
  const float m = EffectiveSpeedMultiplier();

  // The available count is read again for every slot: a depletion or a handler may change
  // the tray while the loop runs.
  for (int i = 0; i < _ops.AvailableSlotCount && i < static_cast<int>(_slotCooldowns.size()); ++i) {
    const size_t si = static_cast<size_t>(i);
    if (_slotCooldowns[si] > 0.0f) _slotCooldowns[si] = std::max(0.0f, _slotCooldowns[si] - m * dt);
    if (_slotCooldowns[si] > 0.0f) continue;
    const int unitId = _ops.TraySlots()[si].UnitId;
    WarehouseUnitModel* unit = _ops.GetUnit(unitId);
    if (unit == nullptr || unit->State != PigState::InTray) continue;
    if (unit->RemainingAmmo <= 0) {
      // A linked unit stays parked, empty, until its whole group is empty.
      _ops.DepleteAndRemoveFromTray(unitId, false);
      continue;
    }
    const int color = unit->Color;
    GridCoord target;
    if (!WorkerTargetService::TrySelectTarget(_board, color, RandomAlgorithm, _rng, target)) continue;
    unit->RemainingAmmo -= 1;
    _slotCooldowns[si] = _art.AntSpawnIntervalSeconds;
    SpawnWorkerForTarget(i, unitId, color, target);
    // Looked up again: the spawn handler may have changed the warehouse.
    unit = _ops.GetUnit(unitId);
    if (unit != nullptr && unit->RemainingAmmo <= 0) _ops.DepleteAndRemoveFromTray(unitId, false);
    TryApplyPostExitSpeedBoost();
  }

  // The same products for every worker, formed as each worker's update would form them.
  FrameAmounts f;
  f.Scaled = dt * m;
  f.ToTarget = _art.AntMoveSpeed * m * dt;
  f.ToTrain = _art.AntMoveSpeed * _art.AntExitSpeedMultiplier * m * dt;
  auto bits = [](const FrameAmounts& a) {
    return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(a.Scaled), std::bit_cast<std::uint32_t>(a.ToTarget),
                                        std::bit_cast<std::uint32_t>(a.ToTrain)};
  };
  if (bits(f) != bits(_plannedAmounts)) {
    // Other amounts (the speed changed): what was planned is applied with the old ones.
    SyncWorkers();
    DropPlainFramePlans();
    _plannedAmounts = f;
  }
  ++_frame;
  // Newest first; a worker that reached Done leaves at once. Only a phase change can run a
  // handler, so the list is looked at again only after one.
  // The carriage changes only between frames or in a phase change (a delivery, a handler).
  bool carriageMayHaveChanged = true;
  int count = static_cast<int>(_workers.size());
  const std::uint64_t frame = _frame;
  for (int i = count - 1; i >= 0; --i) {
    if (i >= count) continue;  // a handler shortened the list
    if (carriageMayHaveChanged) {
      if (_trains.CurrentCarriageIndex() != _plannedCarriage) {
        _passedFrom = i + 1;
        ReplanWalksToTrain();
        _plannedCarriage = _trains.CurrentCarriageIndex();
      }
      carriageMayHaveChanged = false;
    }
    // Past the workers that have only plain frames now; nothing changes while they are skipped.
    const std::uint64_t* wakes = _wakeFrames.data();
    while (i >= 0 && wakes[i] > frame) --i;
    if (i < 0) break;
    const size_t si = static_cast<size_t>(i);
    WorkerInstance* w = _workers[si].get();
    ApplyPlainFrames(*w, _frame - 1);
    w->_syncedFrame = _frame;
    _passedFrom = i;
    if (!UpdateWorker(*w, f)) {
      _wakeFrames[si] = StepEveryFrame ? 0 : PlanPlainFrames(*w, f);
      continue;
    }
    carriageMayHaveChanged = true;
    count = static_cast<int>(_workers.size());
    // Looked up again: a handler may have changed the list.
    if (i < count && _workers[si].get() == w) _wakeFrames[si] = 0;
    if (i < count && _workers[si].get() == w && w->Phase == WorkerPhase::Done) {
      _workers.erase(_workers.begin() + i);
      _wakeFrames.erase(_wakeFrames.begin() + i);
      --count;
    }
  }
  _passedFrom = -1;

  TryApplyPostExitSpeedBoost();
}

void HamalSimulation::SpawnWorkerForTarget(int slotIndex, int unitId, int color, GridCoord targetCoord) {
  std::vector<Float2> route = BuildOutboundPath(slotIndex, targetCoord);
  auto w = std::make_unique<WorkerInstance>();
  w->WorkerId = _nextWorkerId;
  // Ids count on for the life of the program; wrap like a 32-bit counter instead of overflowing.
  _nextWorkerId = static_cast<int>(static_cast<std::uint32_t>(_nextWorkerId) + 1u);
  w->TargetCoord = targetCoord;
  w->SourceSlotIndex = slotIndex;
  w->SourceUnitId = unitId;
  w->Color = color;
  w->Phase = WorkerPhase::MovingToTarget;
  w->Position = route.empty() ? _slotWorldPositions[static_cast<size_t>(std::clamp(slotIndex, 0, 7))] : route[0];
  w->PathSegmentIndex = 0;
  w->PathSegmentProgress = 0.0f;
  w->Scale = _art.AntBodyScale;
  if (route.size() >= 2) {
    w->FacingDir = route[1] - route[0];
    w->DirectionIndex = FacingTurnCore::DirectionIndexFromDelta(w->FacingDir.X, w->FacingDir.Y);
  }
  w->PathPoints = std::move(route);
  // Its first frame is the one the step is about to run.
  w->_syncedFrame = _frame;
  _workers.push_back(std::move(w));
  _wakeFrames.push_back(0);
  if (OnWorkerSpawned) OnWorkerSpawned(*_workers.back());
}

// The block leaves the board when the lift begins, not when it ends. The pick handler is called
// even if the cell was already gone.
void HamalSimulation::StartLifting(WorkerInstance& w) {
  w.PhaseElapsed = 0.0f;
  w.Phase = WorkerPhase::Lifting;
  // Eighteen animation frames, so 0.6 seconds at 30 frames per second. The floor of 1 keeps a zero
  // or tiny rate from dividing badly.
  w.PhaseDuration = 18.0f / std::max(1.0f, _art.AntFps);
  w.LiftDirection = _art.LiftDirectionFromWalkDir(w.DirectionIndex);
  w.AnimTime = 0.0f;
  const bool removed = _board.RemoveCell(w.TargetCoord, true);
  if (OnWorkerPickedPixel) OnWorkerPickedPixel(w);
  if (!removed) w.Phase = WorkerPhase::Done;  // the block was gone: nothing to carry
}

// The train and carriage stored here are those at departure; the walk itself keeps following the
// current carriage.
void HamalSimulation::StartCarrying(WorkerInstance& w) {
  w.Phase = WorkerPhase::MovingToTrain;
  w.AnimTime = 0.0f;
  w.PhaseElapsed = 0.0f;
  w.TargetTrainIndex = _trains.CurrentTrainIndex();
  w.TargetCarriageIndex = std::clamp(_trains.CurrentCarriageIndex(), 0, 2);
  w.PathPoints = BuildReturnPath(w.TargetCoord, w.TargetCarriageIndex, w.WorkerId);
  // Segment and progress still refer to the outbound route and must be reset together with the new
  // points.
  w.PathSegmentIndex = 0;
  w.PathSegmentProgress = 0.0f;
}

Float2 HamalSimulation::GridToWorld(GridCoord c) const {
  return BoardLayoutMath::GridCellCenterLocal(_boardTransform, static_cast<float>(c.X), static_cast<float>(c.Y)) +
         _boardAreaOriginInWorld;
}

// The rim is computed in board space and shifted by the same origin as GridToWorld, so that both
// can be clamped against each other.
void HamalSimulation::WorldRimRect(float& minX, float& maxX, float& minY, float& maxY) const {
  RimPathService::GetBoardRimRect(_boardTransform, RimMargin, minX, maxX, minY, maxY);
  minX += _boardAreaOriginInWorld.X;
  maxX += _boardAreaOriginInWorld.X;
  minY += _boardAreaOriginInWorld.Y;
  maxY += _boardAreaOriginInWorld.Y;
}

// Goes from the slot up to a cross lane, over the bridge, around the rim and in through the border
// cell to the target.
std::vector<Float2> HamalSimulation::BuildOutboundPath(int slotIndex, GridCoord targetCoord) {
  std::vector<Float2> pts;
  pts.reserve(32);
  const Float2 s = _slotWorldPositions[static_cast<size_t>(std::clamp(slotIndex, 0, 7))];
  const Float2 south = _bridgeSouthWorld;
  const Float2 north = _bridgeNorthWorld;
  const float lane = LaneOffset(_nextWorkerId, 16);

  // The cross lane lies 64 above the slot but stays at least 18 below the bridge. For a slot at y
  // 100, a bridge at 150 gives 132 and one at 300 gives 164.
  const float y1 = std::min(south.Y - 18.0f, s.Y + 64.0f);
  RimPathService::AppendUnique(pts, s);
  RimPathService::AppendUnique(pts, Float2(s.X, y1));
  RimPathService::AppendUnique(pts, Float2(south.X + lane, y1));
  RimPathService::AppendUnique(pts, Float2(south.X + lane, south.Y));
  const Float2 bridgeTop(north.X + lane, north.Y);
  RimPathService::AppendUnique(pts, bridgeTop);

  float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
  WorldRimRect(minX, maxX, minY, maxY);
  // Lifts the lower rim edge to at least 4 above the bridge end, so the walk round the board does
  // not dip back below it.
  minY = std::max(minY, north.Y + 4.0f);

  const std::vector<GridCoord> inner = FlowFieldService::BuildPathBorderToTarget(_board.GetFlowField(), targetCoord);
  const GridCoord entry = inner.empty() ? targetCoord : inner.front();
  const Float2 fromRim = RimPathService::ClampToRim(bridgeTop, minX, maxX, minY, maxY);
  const Float2 toRim = RimPathService::ClampToRim(GridToWorld(entry), minX, maxX, minY, maxY);
  RimPathService::AppendShortestRimPath(pts, fromRim, toRim, minX, maxX, minY, maxY);

  // With no path through the cells, the worker goes straight from the rim to the target.
  if (inner.empty()) {
    RimPathService::AppendUnique(pts, GridToWorld(targetCoord));
  } else {
    for (const GridCoord& c : inner) RimPathService::AppendUnique(pts, GridToWorld(c));
  }
  return pts;
}

std::vector<Float2> HamalSimulation::BuildReturnPath(GridCoord fromCoord, int carriageIndex, int workerId) {
  std::vector<Float2> pts;
  pts.reserve(32);
  const Float2 d =
      _carriageDropPositions[static_cast<size_t>(std::clamp(carriageIndex, 0, static_cast<int>(_carriageDropPositions.size()) - 1))];
  const float x = d.X + LaneOffset(workerId, 14);

  // The block is gone now, so the field is asked again for the way out.
  const std::vector<GridCoord> inner = FlowFieldService::BuildPathBorderToTarget(_board.GetFlowField(), fromCoord);
  if (inner.empty()) {
    RimPathService::AppendUnique(pts, GridToWorld(fromCoord));
  } else {
    // The path runs from the border inwards, so it is added in reverse to lead out.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) RimPathService::AppendUnique(pts, GridToWorld(*it));
  }

  float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
  WorldRimRect(minX, maxX, minY, maxY);
  minY = std::max(minY, d.Y + 12.0f);
  const float yRim = minY;

  const Float2 fromRim = RimPathService::ClampToRim(pts.back(), minX, maxX, minY, maxY);
  const Float2 toRim = RimPathService::ClampToRim(Float2(x, yRim), minX, maxX, minY, maxY);
  RimPathService::AppendShortestRimPath(pts, fromRim, toRim, minX, maxX, minY, maxY);
  // A turning point above the drop, for a straight last descent. With the drop at y 100, a rim at
  // 112 puts it at 112 and a rim at 150 puts it at 120.
  RimPathService::AppendUnique(pts, Float2(x, std::max(d.Y + 10.0f, std::min(yRim, d.Y + 20.0f))));
  RimPathService::AppendUnique(pts, Float2(x, d.Y));
  return pts;
}

// Cooldowns are ignored, so a unit that is merely waiting counts, while one still walking to the
// tray does not.
bool HamalSimulation::HasAnySpawnableTrayPig() {
  for (int i = 0; i < _ops.AvailableSlotCount && i < static_cast<int>(_slotCooldowns.size()); ++i) {
    const WarehouseUnitModel* unit = _ops.GetUnit(_ops.TraySlots()[static_cast<size_t>(i)].UnitId);
    if (unit == nullptr || unit->State != PigState::InTray || unit->RemainingAmmo <= 0) continue;
    if (_board.HasAnyCarriableForColor(unit->Color)) return true;
  }
  return false;
}

void HamalSimulation::CancelWorkersForColor(int color) {
  for (int i = static_cast<int>(_workers.size()) - 1; i >= 0; --i) {
    WorkerInstance& w = *_workers[static_cast<size_t>(i)];
    if (w.Color != color) continue;
    // Still walking out: its block stays on the board. Later phases carry a block that is lost.
    if (w.Phase == WorkerPhase::MovingToTarget) _board.UnreserveCell(w.TargetCoord, 1);
    _workers.erase(_workers.begin() + i);
    _wakeFrames.erase(_wakeFrames.begin() + i);
  }
}

// Moves each wait along with its unit. With a map of 0, -1, 1, the cooldown of slot 2 goes to slot
// 1, the one of the empty slot is dropped, and slots that receive nothing start at zero.
void HamalSimulation::RemapSlotCooldowns(const int* oldToNew, int length) {
  if (oldToNew == nullptr) return;
  std::array<float, 8> remapped{};
  const int n = std::min(length, static_cast<int>(remapped.size()));
  for (int i = 0; i < n; ++i) {
    const int j = oldToNew[i];
    if (j >= 0 && j < static_cast<int>(remapped.size())) {
      remapped[static_cast<size_t>(j)] = _slotCooldowns[static_cast<size_t>(i)];
    }
  }
  _slotCooldowns = remapped;
}

// From lifting onwards the block has left the board, so only workers still walking out count. A
// colour without any is absent from the map, not zero.
std::map<int, int> HamalSimulation::CountUncarriedAmmoRefundByColor() const {
  std::map<int, int> counts;
  for (const auto& w : _workers) {
    if (w->Phase == WorkerPhase::MovingToTarget) ++counts[w->Color];
  }
  return counts;
}

}  // namespace Brindlemoor::Core
