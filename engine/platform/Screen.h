#pragma once
// Screen size in real (device) pixels and the safe area. SDL offers no safe area on the desktop,
// so it is the whole screen unless a test sets an override.
//
// The game is laid out for portrait screens. In an output wider than 9:16 (a landscape window,
// full screen on a landscape monitor) the screen the game sees is a centred column as high as
// the output and 9/16 of that wide: Width/Height/SafeArea describe the column, the renderer
// draws into it, and Input maps presses into it. Outputs of 9:16 or taller are the screen.

#include "engine/scene/Math.h"

#include <optional>

namespace Brindlemoor::Engine {

// Whole pixels of the renderer's output, origin top-left (SDL's own).
struct PixelRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

class Screen {
public:
    static int Width();
    static int Height();
    // Pixels, origin bottom-left.
    static Rect SafeArea();

    // The renderer's whole output and where the game's screen lies in it.
    static int OutputWidth();
    static int OutputHeight();
    static PixelRect Column();
    // The column for an output of this size: the whole output unless it is wider than 9:16.
    static PixelRect ColumnFor(int outputWidth, int outputHeight);

    // An output pixel (origin top-left) as a screen point (origin bottom-left of the column), and
    // back. Points on the bands beside the column fall outside 0..Width.
    static Vector2 FromOutput(float x, float yTop);
    static Vector2 ToOutput(Vector2 screenPoint);
    static bool InColumn(float outputX, float outputYTop);

    // Test hooks. The size override wins over the renderer's output size (used before or without
    // an application) and is the screen as it is, without a column; the safe-area override wins
    // over the whole-screen default.
    static void SetSizeOverride(std::optional<Vector2> size);
    static void SetSafeAreaOverride(std::optional<Rect> area);

    // Engine use: the application reports its renderer's output size each frame.
    static void SetOutputSize(int width, int height);

    // The narrowest a screen may be for its height: 9 to 16.
    static constexpr int PortraitW = 9;
    static constexpr int PortraitH = 16;
};

}  // namespace Brindlemoor::Engine
