/*
 * Collects pointer and key events into one shared state that the static readers then query.
 * HandleEvent turns each position first into output pixels and then, through Screen, into the
 * game's own coordinates. BeginFrame has to run before a frame's events are handled, since it
 * empties the lists the readers use.
 */
#include "engine/platform/Input.h"

#include "engine/platform/Screen.h"

#include <SDL.h>

#include <algorithm>

namespace Brindlemoor::Engine {

namespace {
struct State {
    std::vector<PointerEvent> Events;
    std::vector<int> Keys;
    Vector2 Mouse{};
};
State g_state;

// Window coordinates (points, top-left) to output pixels (top-left).
Vector2 ToOutputPixels(int x, int y, int windowW, int windowH, int outputW, int outputH) {
    // A window 800 wide with an output 1600 wide gives a factor of 2, so x = 100 becomes 200. A
    // window size of 0 falls back to 1 instead of dividing by zero.
    const float sx = windowW > 0 ? static_cast<float>(outputW) / static_cast<float>(windowW) : 1.0f;
    const float sy = windowH > 0 ? static_cast<float>(outputH) / static_cast<float>(windowH) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

// A press that begins on a band beside the game's column reaches nothing. A release there is
// kept (outside the column) so that a button pressed inside lets go without clicking.
void Push(PointerSource source, PointerPhase phase, Vector2 output, std::int64_t finger) {
    if (phase == PointerPhase::Down && !Screen::InColumn(output.X, output.Y)) return;
    g_state.Events.push_back({source, phase, Screen::FromOutput(output.X, output.Y), finger});
}
}  // namespace

std::vector<Vector2> Input::Presses() {
    std::vector<Vector2> out;
    // Two passes put touches first: a mouse press followed by a touch comes back as touch, then
    // mouse.
    for (const auto& e : g_state.Events) {
        if (e.Source == PointerSource::Touch && e.Phase == PointerPhase::Down) out.push_back(e.Position);
    }
    for (const auto& e : g_state.Events) {
        if (e.Source == PointerSource::Mouse && e.Phase == PointerPhase::Down) out.push_back(e.Position);
    }
    return out;
}

bool Input::TryGetPointerDown(Vector2& position) {
    const auto presses = Presses();
    // With no press, position keeps whatever the caller had in it.
    if (presses.empty()) return false;
    position = presses.front();
    return true;
}

// This is the live list, not a copy: BeginFrame and Clear empty it, and HandleEvent may reallocate
// it.
const std::vector<PointerEvent>& Input::Events() { return g_state.Events; }
Vector2 Input::MousePosition() { return g_state.Mouse; }

bool Input::KeyPressedThisFrame(int sdlKeycode) {
    return std::find(g_state.Keys.begin(), g_state.Keys.end(), sdlKeycode) != g_state.Keys.end();
}

// Mouse is left alone, so the last position survives frames without motion; Clear resets it too.
void Input::BeginFrame() {
    g_state.Events.clear();
    g_state.Keys.clear();
}

void Input::Clear() { g_state = State{}; }

void Input::HandleEvent(const SDL_Event& e, int windowW, int windowH, int outputW, int outputH) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            const Vector2 o = ToOutputPixels(e.button.x, e.button.y, windowW, windowH, outputW, outputH);
            // Set before Push, so a press dropped on a band still moves the mouse position.
            g_state.Mouse = Screen::FromOutput(o.X, o.Y);
            Push(PointerSource::Mouse, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up, o, 0);
            return;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            const Vector2 o = ToOutputPixels(e.motion.x, e.motion.y, windowW, windowH, outputW, outputH);
            g_state.Mouse = Screen::FromOutput(o.X, o.Y);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            // Fingers come as fractions, so the output size alone scales them: 0.5 of 1080 is 540.
            // Mouse is not touched.
            const Vector2 o{e.tfinger.x * static_cast<float>(outputW), e.tfinger.y * static_cast<float>(outputH)};
            Push(PointerSource::Touch, e.type == SDL_FINGERDOWN ? PointerPhase::Down : PointerPhase::Up, o,
                 static_cast<std::int64_t>(e.tfinger.fingerId));
            return;
        }
        case SDL_KEYDOWN:
            // Repeats of a held key are skipped, so it counts only in the frame it went down.
            if (e.key.repeat == 0) g_state.Keys.push_back(e.key.keysym.sym);
            return;
        default:
            return;
    }
}

}  // namespace Brindlemoor::Engine
