/*
 * Picks the window's opening state by checking a stored one and computing a replacement when it
 * fails. Read rejects bad values without knowing the displays; Choose then tests what is left
 * against them with the frame added. On failure LargestFit works out a size and Centred the
 * position. Only Read and Write touch the store.
 */
#include "engine/platform/WindowPlacement.h"

#include "engine/platform/KeyValueStore.h"

#include <algorithm>

namespace Brindlemoor::Engine {

namespace {
constexpr PixelRect NoDisplay{0, 0, 540, 960};
}  // namespace

WindowState WindowPlacement::Centred(PixelRect usable, WindowFrame frame, int width, int height) {
    const int frameW = width + frame.Left + frame.Right;
    const int frameH = height + frame.Top + frame.Bottom;
    // A frame larger than the area starts at its top-left, so the title bar stays reachable.
    const int x = usable.X + std::max(0, (usable.Width - frameW) / 2) + frame.Left;
    const int y = usable.Y + std::max(0, (usable.Height - frameH) / 2) + frame.Top;
    return {x, y, width, height, false};
}

// A 1920x1040 area with a 30-pixel title bar leaves 1010 rows: h = 1010, w = 568, and Centred puts
// the client area at (676, 30).
WindowState WindowPlacement::LargestFit(PixelRect usable, WindowFrame frame) {
    const int roomW = usable.Width - frame.Left - frame.Right;
    const int roomH = usable.Height - frame.Top - frame.Bottom;
    int h = roomH;
    int w = h * Screen::PortraitW / Screen::PortraitH;
    if (w > roomW) {
        w = roomW;
        h = w * Screen::PortraitH / Screen::PortraitW;
    }
    // Both sides are replaced together to keep 9:16; the result may exceed the area, which Centred
    // tolerates.
    if (w < MinWidth || h < MinHeight) {
        w = MinWidth;
        h = MinHeight;
    }
    return Centred(usable, frame, w, h);
}

bool WindowPlacement::FitsADisplay(const WindowState& s, WindowFrame frame, const std::vector<PixelRect>& usable) {
    // 64-bit: stored values are any 32-bit integers.
    const long long x0 = static_cast<long long>(s.X) - frame.Left;
    const long long y0 = static_cast<long long>(s.Y) - frame.Top;
    const long long x1 = static_cast<long long>(s.X) + s.Width + frame.Right;
    const long long y1 = static_cast<long long>(s.Y) + s.Height + frame.Bottom;
    for (const PixelRect& u : usable) {
        // Touching edges count as inside, but a window straddling two displays fails, since one
        // area must hold it whole.
        if (x0 >= u.X && y0 >= u.Y && x1 <= static_cast<long long>(u.X) + u.Width &&
            y1 <= static_cast<long long>(u.Y) + u.Height) {
            return true;
        }
    }
    return false;
}

std::optional<WindowState> WindowPlacement::Read(const KeyValueStore& store) {
    for (const char* key : {KeyX, KeyY, KeyWidth, KeyHeight, KeyFullscreen}) {
        if (!store.HasKey(key)) return std::nullopt;
    }
    WindowState s;
    s.X = store.GetInt(KeyX);
    s.Y = store.GetInt(KeyY);
    s.Width = store.GetInt(KeyWidth);
    s.Height = store.GetInt(KeyHeight);
    const int full = store.GetInt(KeyFullscreen);
    // Both limits are inclusive. X and Y pass unchecked here, as FitsADisplay judges them.
    if (s.Width < MinWidth || s.Height < MinHeight || s.Width > MaxSide || s.Height > MaxSide) return std::nullopt;
    if (full != 0 && full != 1) return std::nullopt;
    s.Fullscreen = full == 1;
    return s;
}

void WindowPlacement::Write(KeyValueStore& store, const WindowState& s) {
    store.SetInt(KeyX, s.X);
    store.SetInt(KeyY, s.Y);
    store.SetInt(KeyWidth, s.Width);
    store.SetInt(KeyHeight, s.Height);
    store.SetInt(KeyFullscreen, s.Fullscreen ? 1 : 0);
}

WindowState WindowPlacement::Choose(const std::optional<WindowState>& stored, WindowFrame frame,
                                    const std::vector<PixelRect>& usable) {
    // A fullscreen state must pass too, by its windowed rectangle; the fallback below is always
    // windowed.
    if (stored && FitsADisplay(*stored, frame, usable)) return *stored;
    return LargestFit(usable.empty() ? NoDisplay : usable.front(), frame);
}

}  // namespace Brindlemoor::Engine
