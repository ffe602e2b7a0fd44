#include "core/board/FlowField.h"

#include <cstddef>

namespace Brindlemoor::Core {

namespace {
// Index of c, or -1 when c lies outside the field or beyond the arrays.
std::ptrdiff_t IndexOf(const FlowField& f, GridCoord c, std::size_t length) {
  if (c.X < 0 || c.Y < 0 || c.X >= f.Cols || c.Y >= f.Rows) return -1;
  const std::size_t index =
      static_cast<std::size_t>(c.X) + static_cast<std::size_t>(c.Y) * static_cast<std::size_t>(f.Cols);
  if (index >= length) return -1;
  return static_cast<std::ptrdiff_t>(index);
}
}  // namespace

GridCoord FlowField::GetParent(GridCoord c) const {
  const std::ptrdiff_t i = IndexOf(*this, c, Parent.size());
  return i < 0 ? GridCoord(-1, -1) : Parent[static_cast<std::size_t>(i)];
}

}  // namespace Brindlemoor::Core
