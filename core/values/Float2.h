#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace Brindlemoor::Core {

// Pair of 32-bit floats for world and board-local positions. There is deliberately no ==:
// equality is the IEEE comparison of Equals (NaN never equal, +0 equals -0).
struct Float2 {
  float X = 0.0f;
  float Y = 0.0f;

  constexpr Float2() = default;
  constexpr Float2(float x, float y) : X(x), Y(y) {}

  // sqrt(X*X + Y*Y) entirely in float. Defined here: every walking worker asks every frame.
  float Length() const { return std::sqrt(X * X + Y * Y); }
  static float Distance(const Float2& a, const Float2& b) { return Float2(a.X - b.X, a.Y - b.Y).Length(); }

  constexpr bool Equals(const Float2& other) const { return X == other.X && Y == other.Y; }
  // Any other type (or null) is never equal.
  template <typename T>
  constexpr bool Equals(const T&) const {
    return false;
  }

  // (h(X) * 397) ^ h(Y), wrapping in 32 bits; h is the bit pattern, with both zeros 0 and
  // every NaN the pattern of +infinity, so values equal by Equals hash alike.
  std::int32_t GetHashCode() const;
  // "(1.50,-2.25)": two digits after the point, invariant form.
  std::string ToString() const;
};

constexpr Float2 operator+(const Float2& a, const Float2& b) { return Float2(a.X + b.X, a.Y + b.Y); }
constexpr Float2 operator-(const Float2& a, const Float2& b) { return Float2(a.X - b.X, a.Y - b.Y); }
constexpr Float2 operator*(const Float2& a, float s) { return Float2(a.X * s, a.Y * s); }

}  // namespace Brindlemoor::Core
