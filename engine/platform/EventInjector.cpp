/*
 * Builds SDL events from zeroed structures and pushes them on SDL's queue, where they wait until
 * the application polls them. Mouse buttons and fingers each share one helper for down and up; the
 * other methods fill their event themselves. No state is kept here, so pairing a down with its up
 * is the caller's task.
 */
#include "engine/platform/EventInjector.h"

#include <SDL.h>

namespace Brindlemoor::Engine {

namespace {
void Button(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // Must differ from SDL_TOUCH_MOUSEID, or Input would drop the event as one synthesised from a
    // touch.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void Finger(float nx, float ny, long long id, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = static_cast<SDL_FingerID>(id);
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    e.tfinger.pressure = down ? 1.0f : 0.0f;
    SDL_PushEvent(&e);
}
}  // namespace

void EventInjector::MouseDown(int x, int y) { Button(x, y, true); }
void EventInjector::MouseUp(int x, int y) { Button(x, y, false); }

void EventInjector::MouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void EventInjector::Click(int x, int y) {
    MouseDown(x, y);
    MouseUp(x, y);
}

void EventInjector::TouchDown(float nx, float ny, long long fingerId) { Finger(nx, ny, fingerId, true); }
void EventInjector::TouchUp(float nx, float ny, long long fingerId) { Finger(nx, ny, fingerId, false); }

void EventInjector::Key(int sdlKeycode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sdlKeycode;
    // SDL_PushEvent copies the event, so the same structure can be changed and pushed again as the
    // release. Its repeat field stays 0, which Input requires to count the press.
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void EventInjector::Quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void EventInjector::Window(WindowChange change) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // There is no default: a new WindowChange needs its own case, or its event goes out with the
    // zero kind, SDL_WINDOWEVENT_NONE.
    switch (change) {
        case WindowChange::Minimized: e.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        case WindowChange::Restored: e.window.event = SDL_WINDOWEVENT_RESTORED; break;
        case WindowChange::Hidden: e.window.event = SDL_WINDOWEVENT_HIDDEN; break;
        case WindowChange::Shown: e.window.event = SDL_WINDOWEVENT_SHOWN; break;
        case WindowChange::FocusLost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case WindowChange::FocusGained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    }
    SDL_PushEvent(&e);
}

}  // namespace Brindlemoor::Engine
