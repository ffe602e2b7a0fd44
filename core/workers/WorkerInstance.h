#pragma once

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
};

}  // namespace Brindlemoor::Core
