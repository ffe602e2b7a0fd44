#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Brindlemoor::Core {

// Integer cell of a grid (column X, row Y); the level reader also carries a width and height in it.
struct GridCoord {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  constexpr GridCoord() = default;
  constexpr GridCoord(std::int32_t x, std::int32_t y) : X(x), Y(y) {}

  constexpr bool Equals(const GridCoord& other) const { return X == other.X && Y == other.Y; }
  // Any other type (or null) is never equal.
  template <typename T>
  constexpr bool Equals(const T&) const {
    return false;
  }

  // (X * 397) ^ Y with the multiplication wrapping in 32 bits.
  std::int32_t GetHashCode() const;
  // "(3,-1)": no blank after the comma.
  std::string ToString() const;
};

constexpr bool operator==(const GridCoord& a, const GridCoord& b) { return a.Equals(b); }
constexpr bool operator!=(const GridCoord& a, const GridCoord& b) { return !a.Equals(b); }

}  // namespace Brindlemoor::Core

template <>
struct std::hash<Brindlemoor::Core::GridCoord> {
  std::size_t operator()(const Brindlemoor::Core::GridCoord& c) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(c.GetHashCode()));
  }
};
