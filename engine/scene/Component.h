#pragma once
// A behaviour or data block on a GameObject. Override the callbacks you need:
//   Awake()      runs synchronously inside GameObject::AddComponent, before it returns.
//   Update()     every frame, in creation order, for enabled components of active objects.
//   LateUpdate() every frame after every Update has run.
//   OnDestroy()  when the component's object (or the component) is destroyed.
// Each call runs inside ErrorBoundary::Guard.

#include "engine/scene/Object.h"

#include <cstdint>
#include <string>

namespace Brindlemoor::Engine {

class GameObject;
class Scene;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    virtual void Awake() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}

    // Set before Awake runs; nullptr inside the constructor.
    GameObject* Owner() const { return _owner; }
    // Enabled and on an object active in the hierarchy (and not destroyed).
    bool IsActiveAndEnabled() const;
    // A disabled component gets no Update/LateUpdate; renderers draw nothing.
    bool Enabled = true;

    // Shorthand for Owner()->GetComponent<T>().
    template <class T>
    T* GetComponent() const;

    // Removes this component alone (OnDestroy runs now; memory freed at frame end).
    void Destroy();
    bool Destroyed() const { return _destroyed; }

    // Order of creation over the whole program; ties in draw sorting are broken by it.
    std::uint64_t CreationIndex() const { return _creationIndex; }

    // For error reports: the class name (override to give a shorter one).
    virtual std::string TypeName() const;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _owner = nullptr;
    std::uint64_t _creationIndex = 0;
    bool _destroyed = false;
};

}  // namespace Brindlemoor::Engine
