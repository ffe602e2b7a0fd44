/*
 * Answers size queries from the last reported output size unless a test override is set. The
 * default safe area is built from Width and Height, so a size override changes it too, while a
 * safe-area override is returned as given.
 */
#include "engine/platform/Screen.h"

namespace Brindlemoor::Engine {

namespace {
int g_width = 0;
int g_height = 0;
std::optional<Vector2> g_sizeOverride;
std::optional<Rect> g_safeOverride;
}  // namespace

int Screen::Width() { return g_sizeOverride ? static_cast<int>(g_sizeOverride->X) : g_width; }
int Screen::Height() { return g_sizeOverride ? static_cast<int>(g_sizeOverride->Y) : g_height; }

Rect Screen::SafeArea() {
    if (g_safeOverride) return *g_safeOverride;
    return {0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())};
}

void Screen::SetSizeOverride(std::optional<Vector2> size) { g_sizeOverride = size; }
void Screen::SetSafeAreaOverride(std::optional<Rect> area) { g_safeOverride = area; }

void Screen::SetOutputSize(int width, int height) {
    g_width = width;
    g_height = height;
}

}  // namespace Brindlemoor::Engine
