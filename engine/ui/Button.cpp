#include "engine/ui/Button.h"

#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"

namespace Brindlemoor::Engine {

void Button::AddListener(std::function<void()> listener) {
    if (listener) _listeners.push_back(std::make_shared<std::function<void()>>(std::move(listener)));
}

void Button::RemoveAllListeners() { _listeners.clear(); }

void Button::Click() {
    // A copy: listeners may add or remove listeners, or destroy this button, while we call them.
    const auto listeners = _listeners;
    const std::string name = Owner() != nullptr ? Owner()->Name() + "/Button" : std::string("Button");
    for (const auto& l : listeners) ErrorBoundary::Guard(name, "onClick", *l);
}

}  // namespace Brindlemoor::Engine
