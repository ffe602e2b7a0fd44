#pragma once
// Fires its listeners when a press that began on it is released over it (the EventSystem decides).
// The listener list is copied before the calls, so a listener that adds listeners, hides panels,
// destroys this button or rebuilds the HUD is safe; each listener runs inside the error boundary.
// The hit area is any hit-taking Image or Text on the button's object or below it.

#include "engine/scene/Component.h"

#include <functional>
#include <memory>
#include <vector>

namespace Brindlemoor::Engine {

class Image;

class Button : public Component {
public:
    bool Interactable = true;
    // The image drawn darker (x0.78) while pressed; by default the Image on the same object.
    Image* TargetGraphic = nullptr;

    void AddListener(std::function<void()> listener);
    void RemoveAllListeners();
    int ListenerCount() const { return static_cast<int>(_listeners.size()); }
    // Calls the listeners now (what a completed click does).
    void Click();
    bool IsPressed() const { return _pressed; }


private:
    friend class EventSystem;
    std::vector<std::shared_ptr<std::function<void()>>> _listeners;
    bool _pressed = false;
};

}  // namespace Brindlemoor::Engine
