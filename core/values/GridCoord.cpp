/*
 * Hashes and formats grid cells.
 */
#include "core/values/GridCoord.h"

namespace Brindlemoor::Core {

std::int32_t GridCoord::GetHashCode() const {
  // Unsigned arithmetic makes the wrap well defined, even for negative coordinates; (1,2) gives
  // 397 ^ 2 = 399.
  const std::uint32_t h = static_cast<std::uint32_t>(X) * 397u ^ static_cast<std::uint32_t>(Y);
  return static_cast<std::int32_t>(h);
}

std::string GridCoord::ToString() const {
  std::string text = "(";
  text += std::to_string(X);
  text += ',';
  text += std::to_string(Y);
  text += ')';
  return text;
}

}  // namespace Brindlemoor::Core
