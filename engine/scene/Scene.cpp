/*
 * Owns the scene's objects and drives their components through each frame. Destruction takes two
 * steps: Destroy marks things dead and EndFrame releases their memory, so the raw pointers used by
 * the update loops stay usable until the frame ends. Each scene remembers which one was current
 * when it was built and hands that back on destruction.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/ErrorBoundary.h"

#include <algorithm>

namespace Brindlemoor::Engine {

namespace {
Scene* g_current = nullptr;
}

Scene::Scene() : _previous(g_current) { g_current = this; }

Scene::~Scene() {
    // The size is read on each pass and elements are fetched by index, since CreateObject's
    // push_back may move the vector's storage.
    for (std::size_t i = 0; i < _objects.size(); ++i) {  // an OnDestroy may create objects
        GameObject* o = _objects[i].get();
        if (!o->Destroyed() && o->Parent() == nullptr) o->Destroy();
    }
    // The raw pointers go before the objects behind them. g_current is restored last, so Current()
    // does not change while objects are being freed.
    _components.clear();
    _objects.clear();
    if (g_current == this) g_current = _previous;
}

Scene* Scene::Current() { return g_current; }

void Scene::Destroy(GameObject* object) {
    if (object != nullptr) object->Destroy();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    _objects.push_back(std::unique_ptr<GameObject>(new GameObject(this, std::move(name))));
    GameObject* o = _objects.back().get();
    if (parent != nullptr) o->SetParent(parent, false);
    return o;
}

void Scene::RegisterComponent(Component* c) { _components.push_back(c); }

std::vector<GameObject*> Scene::Roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : _objects) {
        if (!o->Destroyed() && o->Parent() == nullptr) out.push_back(o.get());
    }
    return out;
}

void Scene::RunUpdate() {
    const std::size_t n = _components.size();  // added during the loop: next frame
    // Indexes below n stay valid while an Update adds or destroys components, because erasing
    // waits for EndFrame.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (!c->IsActiveAndEnabled()) continue;
        ErrorBoundary::GuardComponent(c, "Update", [c] { c->Update(); });
    }
}

void Scene::RunLateUpdate() {
    // Counted afresh, so a component registered during RunUpdate can get its LateUpdate in the
    // same frame.
    const std::size_t n = _components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (!c->IsActiveAndEnabled()) continue;
        ErrorBoundary::GuardComponent(c, "LateUpdate", [c] { c->LateUpdate(); });
    }
}

// A destroyed object counts as one, whatever it carries; on a live object each destroyed component
// counts. One dead object with three components plus one dead component elsewhere gives 2.
std::size_t Scene::PendingFreeCount() const {
    std::size_t n = 0;
    for (const auto& o : _objects) {
        if (o->Destroyed()) {
            ++n;
        } else {
            for (const auto& c : o->_components) n += c->Destroyed() ? 1 : 0;
        }
    }
    return n;
}

void Scene::EndFrame() {
    if (!_sweepNeeded) return;
    _sweepNeeded = false;
    // This list must be swept first: the predicate reads each component, and the steps below free
    // them.
    _components.erase(std::remove_if(_components.begin(), _components.end(),
                                     [](Component* c) { return c->Destroyed(); }),
                      _components.end());
    for (auto& o : _objects) {
        if (o->Destroyed()) continue;
        auto& cs = o->_components;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return c->Destroyed(); }), cs.end());
    }
    _objects.erase(std::remove_if(_objects.begin(), _objects.end(), [](const auto& o) { return o->Destroyed(); }),
                   _objects.end());
}

}  // namespace Brindlemoor::Engine
