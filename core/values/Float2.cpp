#include "core/values/Float2.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace Brindlemoor::Core {

namespace {

std::uint32_t FloatHashBits(float f) {
  if (f == 0.0f) return 0u;
  if (std::isnan(f)) return 0x7F800000u;
  return std::bit_cast<std::uint32_t>(f);
}

// Fixed-point with two decimals, halves of the last digit rounded away from zero.
std::string FormatF2(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  double d = static_cast<double>(f);
  // Exact in double: a float has 24 significant bits.
  const double scaled = d * 100.0;
  const double frac = scaled - std::trunc(scaled);
  if (frac == 0.5 || frac == -0.5) {
    d = (std::trunc(scaled) + (scaled > 0 ? 1.0 : -1.0)) / 100.0;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 2);
  return std::string(buf, res.ptr);
}

}  // namespace


std::int32_t Float2::GetHashCode() const {
  const std::uint32_t h = FloatHashBits(X) * 397u ^ FloatHashBits(Y);
  return static_cast<std::int32_t>(h);
}

std::string Float2::ToString() const {
  std::string text = "(";
  text += FormatF2(X);
  text += ',';
  text += FormatF2(Y);
  text += ')';
  return text;
}

}  // namespace Brindlemoor::Core
