#pragma once
// Pointer input of the current frame, gathered from SDL's event queue by the application (so
// events pushed with SDL_PushEvent, e.g. through EventInjector.h, work in tests).
// Positions are screen pixels with the origin at the bottom-left of the game's screen (the
// column of a landscape window, see Screen.h); a press that begins on a band beside the column
// is dropped. Touch-synthesised mouse events are ignored (the touch itself is reported).

#include "engine/scene/Math.h"

#include <cstdint>
#include <vector>

union SDL_Event;

namespace Brindlemoor::Engine {

enum class PointerSource { Touch, Mouse };
enum class PointerPhase { Down, Up };

struct PointerEvent {
    PointerSource Source = PointerSource::Mouse;
    PointerPhase Phase = PointerPhase::Down;
    Vector2 Position{};
    std::int64_t FingerId = 0;  // touch only
};

class Input {
public:
    // Presses that began this frame: touches first (in event order), then the left mouse button.
    static std::vector<Vector2> Presses();
    // The first of Presses(), if any (false when none).
    static bool TryGetPointerDown(Vector2& position);
    // Every pointer down/up of this frame in event order (the UI event system walks these).
    static const std::vector<PointerEvent>& Events();
    // Last known mouse position (screen pixels, bottom-left origin).
    static Vector2 MousePosition();
    static bool KeyPressedThisFrame(int sdlKeycode);

    // Engine use.
    static void BeginFrame();
    // windowW/H: window size in SDL's event coordinates; outputW/H: renderer pixels.
    static void HandleEvent(const SDL_Event& event, int windowW, int windowH, int outputW, int outputH);
    static void Clear();
};

}  // namespace Brindlemoor::Engine
