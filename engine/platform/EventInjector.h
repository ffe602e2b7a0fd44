#pragma once
// Pushes real SDL events for tests and the --input option: they go through the same queue and
// the same Input code as a player's. Coordinates are WINDOW pixels with the origin at the TOP-left
// (SDL's own), because that is what a player's mouse produces; Input flips them.

namespace Brindlemoor::Engine {

// What a window manager tells a window about itself.
enum class WindowChange { Minimized, Restored, Hidden, Shown, FocusLost, FocusGained };

class EventInjector {
public:
    static void MouseDown(int x, int y);
    static void MouseUp(int x, int y);
    static void MouseMove(int x, int y);
    // Down then up at the same point (both land in the next frame).
    static void Click(int x, int y);
    // Touch with normalised 0..1 coordinates (top-left origin), as SDL reports fingers.
    static void TouchDown(float nx, float ny, long long fingerId = 0);
    static void TouchUp(float nx, float ny, long long fingerId = 0);
    static void Key(int sdlKeycode);
    static void Quit();
    // Safe from any thread (a test may restore the window while the loop sleeps on it).
    static void Window(WindowChange change);
};

}  // namespace Brindlemoor::Engine
