#pragma once
// The scene owns every object. One scene is current at a time: constructing a Scene makes it
// current (the previous one comes back when it is destroyed), so a test simply declares one.
//
// A frame, as Application::StepFrame runs it: RunUpdate(), RunLateUpdate(), draw, EndFrame().
// Components added during a loop first run in the next frame; components destroyed during a loop
// are skipped from then on.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Brindlemoor::Engine {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Current();

    // First live component of type T in creation order, or nullptr. Components on inactive
    // objects count too unless activeOnly.
    template <class T>
    T* FindFirst(bool activeOnly = false) const {
        for (Component* c : _components) {
            if (c->Destroyed()) continue;
            if (activeOnly && !c->IsActiveAndEnabled()) continue;
            if (auto* t = dynamic_cast<T*>(c)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll(bool activeOnly = false) const {
        std::vector<T*> out;
        for (Component* c : _components) {
            if (c->Destroyed()) continue;
            if (activeOnly && !c->IsActiveAndEnabled()) continue;
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        }
        return out;
    }

    static void Destroy(GameObject* object);

    // Objects without a parent, in creation order (live ones only).
    std::vector<GameObject*> Roots() const;

    // Live components in creation order (the draw pass walks this).
    const std::vector<Component*>& Components() const { return _components; }

    void RunUpdate();
    void RunLateUpdate();
    // Frees what was destroyed this frame.
    void EndFrame();

    // Errors caught by the boundary while this scene was current.
    int ErrorCount() const { return _errorCount; }

    // Destroyed objects and components whose memory is freed at the next EndFrame.
    std::size_t PendingFreeCount() const;

private:
    friend class GameObject;
    friend class Component;
    friend class ErrorBoundary;
    GameObject* CreateObject(std::string name, GameObject* parent);
    void RegisterComponent(Component* c);

    std::vector<std::unique_ptr<GameObject>> _objects;  // owning, creation order
    std::vector<Component*> _components;                // creation order; dead entries swept at frame end
    Scene* _previous = nullptr;
    int _errorCount = 0;
    bool _sweepNeeded = false;
};

}  // namespace Brindlemoor::Engine
