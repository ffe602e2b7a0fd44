#pragma once
// Routes this frame's pointer events (Input::Events) to buttons: a Down over a button remembers it,
// an Up over the same (still live, active, interactable) button clicks it. Runs in its Update, so
// create it early (the bootstrap does) if clicks must land before other components update.
// IsPointerOverUI answers whether a screen point lies over any hit-taking element of an active
// canvas (Images and Texts with RaycastTarget, on active objects, under an enabled Canvas).
// Only the scene's first event system routes clicks.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

namespace Brindlemoor::Engine {

class Button;
class Component;

class EventSystem : public Component {
public:
    // The first live EventSystem of the current scene, or nullptr.
    static EventSystem* Current();

    // Screen pixels, origin bottom-left.
    bool IsPointerOverUI(Vector2 screenPoint) const;
    // The topmost hit-taking element under the point (last drawn of the highest canvas), or nullptr.
    static Component* Raycast(Vector2 screenPoint);

    void Update() override;

private:
    Ref<Button> _pressed;
};

}  // namespace Brindlemoor::Engine
