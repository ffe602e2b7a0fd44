#include "core/workers/FacingTurnCore.h"

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace Brindlemoor::Core {

namespace {

int ComputeDirectionIndex(float dx, float dy) {
  const float len = std::sqrt(dx * dx + dy * dy);
  float ux = 1.0f;
  float uy = 0.0f;
  if (!(len <= 1e-4f)) {
    ux = dx / len;
    uy = dy / len;
  }
  constexpr double Pi = std::numbers::pi;
  double a = std::atan2(static_cast<double>(uy), static_cast<double>(ux)) - Pi / 2.0;
  if (a < 0.0) a += 2.0 * Pi;
  const double sector = a / (Pi / 16.0) + 1e-6;
  // A NaN delta would make the cast undefined; take the value a 32-bit truncation gives
  // for it (the integer minimum), which lands on "up".
  const int k = std::isfinite(sector) ? static_cast<int>(sector) : INT_MIN;
  return ((k % 32) + 16) % 32 + 1;
}

// Every walking worker asks for the facing of its path segment on every frame, and a segment
// keeps its delta for many frames, so recent answers are kept by the bits of the delta.
struct FacingMemo {
  std::uint32_t Dx = 0, Dy = 0;
  int Index = 0;  // 0: empty
};

}  // namespace

int FacingTurnCore::DirectionIndexFromDelta(float dx, float dy) {
  static thread_local std::array<FacingMemo, 256> memo{};
  const std::uint32_t bx = std::bit_cast<std::uint32_t>(dx), by = std::bit_cast<std::uint32_t>(dy);
  FacingMemo& m = memo[((bx * 0x9e3779b1u) ^ (by * 0x85ebca77u)) >> 24];
  if (m.Index != 0 && m.Dx == bx && m.Dy == by) return m.Index;
  m.Dx = bx;
  m.Dy = by;
  m.Index = ComputeDirectionIndex(dx, dy);
  return m.Index;
}

}  // namespace Brindlemoor::Core
