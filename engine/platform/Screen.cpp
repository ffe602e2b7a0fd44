/*
 * Fits a portrait column into the renderer's output and converts points between the two.
 * SetOutputSize stores the output size with the column computed for it, and the getters read those
 * unless a size override is set. The converters go through Column, so they follow the override as
 * well.
 */
#include "engine/platform/Screen.h"

namespace Brindlemoor::Engine {

namespace {
int g_width = 0;
int g_height = 0;
PixelRect g_column;
std::optional<Vector2> g_sizeOverride;
std::optional<Rect> g_safeOverride;
}  // namespace

PixelRect Screen::ColumnFor(int w, int h) {
    if (w <= 0 || h <= 0) return {0, 0, w > 0 ? w : 0, h > 0 ? h : 0};
    // 64-bit: a 16k display multiplied out still fits.
    const long long wide = static_cast<long long>(w) * PortraitH;
    const long long tall = static_cast<long long>(h) * PortraitW;
    // Cross-multiplied form of w/h <= 9/16, exact in integers: 1080x1920 gives 17280 on both sides
    // and stays whole.
    if (wide <= tall) return {0, 0, w, h};
    // Rounded to the nearest pixel, and never wider than the output.
    int cw = static_cast<int>((tall + PortraitH / 2) / PortraitH);
    if (cw < 1) cw = 1;
    if (cw > w) cw = w;
    return {(w - cw) / 2, 0, cw, h};
}

int Screen::Width() { return g_sizeOverride ? static_cast<int>(g_sizeOverride->X) : g_column.Width; }
int Screen::Height() { return g_sizeOverride ? static_cast<int>(g_sizeOverride->Y) : g_column.Height; }

Rect Screen::SafeArea() {
    if (g_safeOverride) return *g_safeOverride;
    return {0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())};
}

int Screen::OutputWidth() { return g_sizeOverride ? static_cast<int>(g_sizeOverride->X) : g_width; }
int Screen::OutputHeight() { return g_sizeOverride ? static_cast<int>(g_sizeOverride->Y) : g_height; }

PixelRect Screen::Column() {
    if (g_sizeOverride) return {0, 0, Width(), Height()};
    return g_column;
}

Vector2 Screen::FromOutput(float x, float yTop) {
    const PixelRect c = Column();
    // The y axis is flipped about the column's lower edge: with that 1920x1080 output, (700, 80)
    // becomes (44, 1000).
    return {x - static_cast<float>(c.X), static_cast<float>(c.Y + c.Height) - yTop};
}

Vector2 Screen::ToOutput(Vector2 p) {
    const PixelRect c = Column();
    return {p.X + static_cast<float>(c.X), static_cast<float>(c.Y + c.Height) - p.Y};
}

bool Screen::InColumn(float x, float yTop) {
    const PixelRect c = Column();
    // The left and top edges are inside, the right and bottom ones outside: x = 656 is in the
    // column, x = 1264 is not.
    return x >= static_cast<float>(c.X) && x < static_cast<float>(c.X + c.Width) && yTop >= static_cast<float>(c.Y) &&
           yTop < static_cast<float>(c.Y + c.Height);
}

void Screen::SetSizeOverride(std::optional<Vector2> size) { g_sizeOverride = size; }
void Screen::SetSafeAreaOverride(std::optional<Rect> area) { g_safeOverride = area; }

void Screen::SetOutputSize(int width, int height) {
    g_width = width;
    g_height = height;
    g_column = ColumnFor(width, height);
}

}  // namespace Brindlemoor::Engine
