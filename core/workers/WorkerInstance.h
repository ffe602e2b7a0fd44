#pragma once

#include <cstdint>
#include <vector>

#include "core/values/Float2.h"
#include "core/values/GridCoord.h"
#include "core/workers/WorkerPhase.h"

namespace Brindlemoor::Core {

// One worker ant. Times are scaled seconds (frame time times the effective speed). The
// worker view reads most of these fields every frame and keeps references to the object.
class WorkerInstance {
 public:
  int WorkerId = 0;
  int SourceSlotIndex = 0;
  int SourceUnitId = 0;
  int Color = 0;
  GridCoord TargetCoord{};
  WorkerPhase Phase = WorkerPhase::MovingToTarget;
  Float2 Position{};
  Float2 FacingDir{0.0f, 1.0f};
  int DirectionIndex = 17;
  int LiftDirection = 3;
  float AnimTime = 0.0f;
  float PhaseElapsed = 0.0f;
  float PhaseDuration = 0.0f;
  float Scale = 1.0f;
  std::vector<Float2> PathPoints;
  int PathSegmentIndex = 0;
  float PathSegmentProgress = 0.0f;
  Float2 EnterStartPos{};
  Float2 EnterEndPos{};
  Float2 CarriedWorldPos{};
  float ThrowProgress = 0.0f;
  float PeakJumpOffsetY = 0.0f;
  int TargetTrainIndex = 0;
  int TargetCarriageIndex = 0;

 private:
  friend class HamalSimulation;
  // The delta of the segment last walked, with its length and facing: a segment keeps its
  // delta for many frames, so the walk recomputes them only when the delta changes.
  Float2 _walkDelta{};
  float _walkLength = 0.0f;
  int _walkDirection = 0;
  bool _walkKnown = false;
  // Frames the simulation knows to be plain (a walk along the same segment, a wait) are applied
  // when someone looks at the worker or when its next full frame comes, not one by one: the
  // last frame applied, and for a walk the share of the segment each plain frame adds and the
  // carriage point it walks to.
  std::uint64_t _syncedFrame = 0;
  // The walk planned at the end of frame _planFrame: its plain frames and the progress after all.
  std::uint64_t _planFrame = 0;
  std::uint64_t _plannedFrames = 0;
  float _plannedProgress = 0.0f;
  float _deferredStep = 0.0f;
  Float2 _deferredEnd{};
};

}  // namespace Brindlemoor::Core
