/*
 * Defines the vector, colour and rectangle values that the scene code passes around by value.
 * Arithmetic works component by component and checks nothing, so dividing by zero follows the
 * float rules; only the conversion of colour channels to bytes clamps. Equality compares floats
 * exactly, without a tolerance, so two routes to the same position may compare unequal.
 */
#pragma once
// Small value types shared by every engine facility. World y points up.

#include <cstdint>

namespace Brindlemoor::Engine {

struct Vector2 {
    float X = 0.0f;
    float Y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : X(x), Y(y) {}

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.X + b.X, a.Y + b.Y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.X - b.X, a.Y - b.Y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.X, -a.Y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.X * s, a.Y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.X * s, a.Y * s}; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.X / s, a.Y / s}; }
    friend constexpr bool operator==(Vector2, Vector2) = default;
};

struct Vector3 {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z = 0.0f) : X(x), Y(y), Z(z) {}
    // Lets a Vector2 stand wherever a Vector3 is expected, including mixed sums. The result has z
    // = 0, so assigning a Vector2 to a Vector3 drops the depth it held.
    constexpr Vector3(Vector2 v) : X(v.X), Y(v.Y), Z(0.0f) {}  // NOLINT: implicit like a widening

    constexpr Vector2 XY() const { return {X, Y}; }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.X, -a.Y, -a.Z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.X * s, a.Y * s, a.Z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.X * s, a.Y * s, a.Z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.X / s, a.Y / s, a.Z / s}; }
    friend constexpr bool operator==(Vector3, Vector3) = default;
};

// Left, bottom, right, top when used as a nine-slice border.
struct Vector4 {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 0.0f;
    friend constexpr bool operator==(Vector4, Vector4) = default;
};

// Channels 0..1, not premultiplied.
struct Color {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    // Opaque by default, so Color() equals Black(), not Clear().
    float A = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1.0f) : R(r), G(g), B(b), A(a) {}

    static constexpr Color FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        // 255 maps to exactly 1 and 128 to about 0.502, which ToByte turns back into 128.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // Rounded and clamped to 0..255, as SDL wants it.
    std::uint8_t R8() const { return ToByte(R); }
    std::uint8_t G8() const { return ToByte(G); }
    std::uint8_t B8() const { return ToByte(B); }
    std::uint8_t A8() const { return ToByte(A); }

    // Alpha is multiplied too: a factor of (1, 1, 1, 0.5) keeps the colour and halves the opacity.
    friend constexpr Color operator*(Color a, Color b) { return {a.R * b.R, a.G * b.G, a.B * b.B, a.A * b.A}; }
    friend constexpr bool operator==(Color, Color) = default;

private:
    static std::uint8_t ToByte(float v) {
        // Clamping has to come before the cast, because converting a float outside the byte's
        // range is undefined. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1
        // gives 255.5, cut to 255.
        float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
    }
};

// X, Y is the lower-left corner (y up) unless a function says otherwise.
struct Rect {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;

    // The far edge is not inside the rectangle: with X = 2 and Width = 3 this returns 5, and
    // Contains accepts x from 2 up to just below 5. A zero or negative size therefore contains no
    // point.
    constexpr float XMax() const { return X + Width; }
    constexpr float YMax() const { return Y + Height; }
    constexpr Vector2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }
    // Half-open on the far edges so that two touching rectangles never both contain a point.
    constexpr bool Contains(Vector2 p) const { return p.X >= X && p.X < X + Width && p.Y >= Y && p.Y < Y + Height; }
    friend constexpr bool operator==(Rect, Rect) = default;
};

}  // namespace Brindlemoor::Engine
