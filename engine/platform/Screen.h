#pragma once
// Screen size in real (device) pixels and the safe area. SDL offers no safe area on the desktop,
// so it is the whole screen unless a test sets an override.

#include "engine/scene/Math.h"

#include <optional>

namespace Brindlemoor::Engine {

class Screen {
public:
    static int Width();
    static int Height();
    // Pixels, origin bottom-left.
    static Rect SafeArea();

    // Test hooks. The size override wins over the renderer's output size (used before or without
    // an application); the safe-area override wins over the whole-screen default.
    static void SetSizeOverride(std::optional<Vector2> size);
    static void SetSafeAreaOverride(std::optional<Rect> area);

    // Engine use: the application reports its renderer's output size each frame.
    static void SetOutputSize(int width, int height);
};

}  // namespace Brindlemoor::Engine
