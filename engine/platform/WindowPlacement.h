#pragma once
// Where the game's window opens: the size and place the player left it at when that still fits a
// connected display, otherwise the largest 9:16 window whose whole frame (title bar and borders
// included) fits the first display's usable area. The left state lives in the key-value store
// beside the game's settings; a state that is missing, malformed or off every display is
// ignored as a whole.
//
// Positions and sizes are the window's client area in SDL's window coordinates, as
// SDL_GetWindowPosition/SDL_GetWindowSize give them; the frame is what the window manager adds
// round it (SDL_GetWindowBordersSize, known once the window is mapped).

#include "engine/platform/Screen.h"

#include <optional>
#include <vector>

namespace Brindlemoor::Engine {

class KeyValueStore;

struct WindowFrame {
    int Top = 0;
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
    friend constexpr bool operator==(WindowFrame, WindowFrame) = default;
};

struct WindowState {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool Fullscreen = false;
    friend constexpr bool operator==(WindowState, WindowState) = default;
};

class WindowPlacement {
public:
    // Below this nothing on the screen can be read.
    static constexpr int MinWidth = 270;
    static constexpr int MinHeight = 480;
    // Larger than any display; a stored size beyond it is not one the game wrote.
    static constexpr int MaxSide = 16384;

    static constexpr const char* KeyX = "window_x";
    static constexpr const char* KeyY = "window_y";
    static constexpr const char* KeyWidth = "window_width";
    static constexpr const char* KeyHeight = "window_height";
    static constexpr const char* KeyFullscreen = "window_fullscreen";

    // The largest 9:16 window whose frame fits `usable`, centred in it (never under the minimum).
    static WindowState LargestFit(PixelRect usable, WindowFrame frame);
    // A window of this size centred in `usable` with its frame.
    static WindowState Centred(PixelRect usable, WindowFrame frame, int width, int height);
    // True when the window with its frame lies wholly inside one of the usable areas.
    static bool FitsADisplay(const WindowState& state, WindowFrame frame, const std::vector<PixelRect>& usable);
    // The stored state, or nullopt when a key is missing or a value is not one a window can have.
    static std::optional<WindowState> Read(const KeyValueStore& store);
    // Writes the five keys (the caller saves).
    static void Write(KeyValueStore& store, const WindowState& state);
    // The stored state when it fits a display, else the largest fit on the first display (or on
    // a 540x960 area when there is none).
    static WindowState Choose(const std::optional<WindowState>& stored, WindowFrame frame,
                              const std::vector<PixelRect>& usable);
};

}  // namespace Brindlemoor::Engine
