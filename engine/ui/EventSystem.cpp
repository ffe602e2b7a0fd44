/*
 * Turns pointer events into button clicks by hit-testing the canvases. Raycast goes through the
 * active canvases from the top down, and Walk searches each subtree in drawing order, so the first
 * canvas with a hit supplies the answer. Update looks up the Button for the hit element and keeps
 * the press in _pressed across events and frames, as a weak handle that goes dead if the button is
 * destroyed.
 */
#include "engine/ui/EventSystem.h"

#include "engine/platform/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace Brindlemoor::Engine {

namespace {

bool TakesHit(const Component* c) {
    if (const auto* img = dynamic_cast<const Image*>(c)) return img->RaycastTarget;
    if (const auto* txt = dynamic_cast<const Text*>(c)) return txt->RaycastTarget;
    return false;
}

// Walks a canvas subtree in drawing order; `hit` ends up as the last (topmost) element containing p.
void Walk(const GameObject* o, Vector2 p, Component*& hit) {
    // Returning here also leaves out everything below an inactive or destroyed object.
    if (!o->ActiveSelf() || o->Destroyed()) return;
    const RectTransform* rt = o->GetComponent<RectTransform>();
    for (int i = 0; rt != nullptr; ++i) {
        // Components of this object that take hits.
        Component* found = nullptr;
        // Image is tried before Text, and one taker is enough since both share the object's
        // rectangle. An Image that is disabled or has RaycastTarget off leaves the Text its turn.
        for (Component* c : {static_cast<Component*>(o->GetComponent<Image>()), static_cast<Component*>(o->GetComponent<Text>())}) {
            if (c != nullptr && c->Enabled && TakesHit(c)) found = c;
            if (found != nullptr) break;
        }
        if (found != nullptr && rt->ScreenRect().Contains(p)) hit = found;
        break;
    }
    // Children overwrite their parent's hit. They are visited even when p lies outside the
    // parent's rectangle.
    for (int i = 0; i < o->ChildCount(); ++i) Walk(o->GetChild(i), p, hit);
}

std::vector<Canvas*> CanvasesTopFirst() {
    std::vector<Canvas*> canvases;
    if (Scene* s = Scene::Current()) canvases = s->FindAll<Canvas>(true);
    // Drawn in ascending order (stable: creation order on ties), so the topmost is last.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->SortingOrder < b->SortingOrder; });
    // Reversing also flips ties: A(0), B(5), C(0) sort to A, C, B and come out as B, C, A, so the
    // later-created C is tested before A.
    std::reverse(canvases.begin(), canvases.end());
    return canvases;
}

}  // namespace

EventSystem* EventSystem::Current() {
    Scene* s = Scene::Current();
    return s != nullptr ? s->FindFirst<EventSystem>() : nullptr;
}

Component* EventSystem::Raycast(Vector2 screenPoint) {
    for (Canvas* canvas : CanvasesTopFirst()) {
        Component* hit = nullptr;
        Walk(canvas->Owner(), screenPoint, hit);
        if (hit != nullptr) return hit;
    }
    return nullptr;
}

bool EventSystem::IsPointerOverUI(Vector2 screenPoint) const { return Raycast(screenPoint) != nullptr; }

void EventSystem::Update() {
    if (Current() != this) return;  // a second event system would click every button twice
    for (const PointerEvent& e : Input::Events()) {
        // Tested anew for each event, so a panel hidden by one click no longer takes the hits that
        // follow in the same batch.
        Component* hit = Raycast(e.Position);
        Button* button = hit != nullptr ? hit->Owner()->GetComponentInParent<Button>() : nullptr;
        if (e.Phase == PointerPhase::Down) {
            if (Button* old = _pressed.Get()) old->_pressed = false;
            _pressed = nullptr;
            if (button != nullptr && button->Interactable && button->IsActiveAndEnabled()) {
                _pressed = button;
                button->_pressed = true;
            }
        } else {
            Button* pressed = _pressed.Get();
            // The press is forgotten before Click, whose listeners may destroy the button; it is
            // not touched afterwards.
            _pressed = nullptr;
            if (pressed == nullptr) continue;
            pressed->_pressed = false;
            if (button == pressed && pressed->Interactable && pressed->IsActiveAndEnabled()) pressed->Click();
        }
    }
}

}  // namespace Brindlemoor::Engine
