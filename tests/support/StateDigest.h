#pragma once

// The state of the workers and of a whole session as text, every float by its bits, for tests
// that compare two runs frame by frame.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/workers/HamalSimulation.h"
#include "core/workers/WorkerInstance.h"

namespace Brindlemoor::Testing {

inline void AppendBits(std::string& out, float v) {
  out += std::to_string(std::bit_cast<std::uint32_t>(v));
  out += ' ';
}

inline void AppendBits(std::string& out, Core::Float2 v) {
  AppendBits(out, v.X);
  AppendBits(out, v.Y);
}

inline void AppendInt(std::string& out, int v) {
  out += std::to_string(v);
  out += ' ';
}

// Every public field of every worker, in list order.
inline std::string WorkersDigest(const Core::HamalSimulation& hamal) {
  std::string out;
  for (const auto& w : hamal.Workers()) {
    for (int v : {w->WorkerId, w->SourceSlotIndex, w->SourceUnitId, w->Color, w->TargetCoord.X, w->TargetCoord.Y,
                  static_cast<int>(w->Phase), w->DirectionIndex, w->LiftDirection, w->PathSegmentIndex,
                  w->TargetTrainIndex, w->TargetCarriageIndex, static_cast<int>(w->PathPoints.size())}) {
      AppendInt(out, v);
    }
    for (float v : {w->AnimTime, w->PhaseElapsed, w->PhaseDuration, w->Scale, w->PathSegmentProgress,
                    w->ThrowProgress, w->PeakJumpOffsetY}) {
      AppendBits(out, v);
    }
    for (Core::Float2 v : {w->Position, w->FacingDir, w->EnterStartPos, w->EnterEndPos, w->CarriedWorldPos}) {
      AppendBits(out, v);
    }
    out += '|';
  }
  return out;
}

// The status, the blocks left, every warehouse unit, the trains' carriage and the workers.
inline std::string SessionDigest(const Core::GameSessionController& s) {
  std::string out;
  AppendInt(out, static_cast<int>(s.Status()));
  AppendInt(out, s.Board().CountRemainingBlocks());
  AppendInt(out, s.Trains().CurrentCarriageIndex());
  const int units = s.CurrentLevelConfig() ? static_cast<int>(s.CurrentLevelConfig()->WarehouseUnits.size()) : 0;
  for (int id = 1; id <= units; ++id) {
    const Core::WarehouseUnitModel* u = s.Ops().GetUnit(id);
    if (u == nullptr) continue;
    for (int v : {static_cast<int>(u->State), u->RemainingAmmo, u->ParkedSlotIndex}) AppendInt(out, v);
    AppendBits(out, u->MoveToTrayElapsed);
  }
  out += '#';
  return out + WorkersDigest(s.Hamal());
}

// Empty when the runs agree, else where they first part and what each held there.
inline std::string FirstDifference(const std::vector<std::string>& run, const std::vector<std::string>& reference) {
  const std::size_t n = std::min(run.size(), reference.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (run[i] != reference[i]) return "at " + std::to_string(i) + ":\n" + run[i] + "\nreference:\n" + reference[i];
  }
  if (run.size() == reference.size()) return "";
  return std::to_string(run.size()) + " entries, the reference " + std::to_string(reference.size());
}

}  // namespace Brindlemoor::Testing
