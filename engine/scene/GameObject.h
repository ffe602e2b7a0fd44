#pragma once
// A scene object: name, parent, ordered children, active flag and a local placement
// (position with z, rotation about z in degrees, non-uniform scale). Created into Scene::Current().
// Destroy() detaches at once (no longer found, updated, drawn or hit) and frees at frame end, so a
// raw pointer stays safe to touch until Scene::EndFrame; keep Ref<GameObject> across frames.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Brindlemoor::Engine {

class Scene;

class GameObject : public Object {
public:
    // The new object sits at its parent's origin (local placement kept), last among its siblings.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Scene* OwnerScene() const { return _scene; }

    // Hierarchy. worldPositionStays true keeps the world position (local placement changes);
    // false keeps the local placement. Parenting under a descendant or under itself is refused.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    GameObject* Parent() const { return _parent; }
    // A copy, so destroying children while walking it is safe.
    std::vector<GameObject*> Children() const { return _children; }
    int ChildCount() const { return static_cast<int>(_children.size()); }
    GameObject* GetChild(int index) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // Placement.
    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) { _localPosition = p; }
    float LocalRotationZ() const { return _localRotationZ; }
    void SetLocalRotationZ(float degrees) { _localRotationZ = degrees; }
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) { _localScale = s; }

    Vector3 WorldPosition() const;
    // Under a scaled or rotated parent this solves for the local position that lands there.
    void SetWorldPosition(Vector3 p);
    float WorldRotationZ() const;
    // Product of the scales up the chain (rotation ignored, as a lossy scale).
    Vector3 WorldScale() const;
    // The local-to-world mapping, for placing many points of one object at once:
    // x' = A x + C y + Tx, y' = B x + D y + Ty, z' = Sz z + Tz.
    struct WorldTransform {
        float A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0, Sz = 1, Tz = 0;
        Vector3 Apply(Vector3 p) const { return {A * p.X + C * p.Y + Tx, B * p.X + D * p.Y + Ty, Sz * p.Z + Tz}; }
    };
    WorldTransform GetWorldTransform() const;
    // Local point -> world point and back (z is offset and scaled, never rotated).
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    // Active flag: an inactive object and its subtree neither update, draw nor take hits.
    void SetActive(bool active) { _activeSelf = active; }
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;

    // Components. AddComponent constructs T(args...) and runs its Awake() before returning
    // (an Awake that throws is reported; the component stays).
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        AttachComponent(std::move(owned));
        return raw;
    }
    // First live component of type T (or derived) on this object, or nullptr.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components) {
            if (!c->Destroyed()) {
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
            }
        }
        return nullptr;
    }
    // Every live component of type T on this object, in the order they were added.
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components) {
            if (!c->Destroyed()) {
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            }
        }
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o != nullptr; o = o->_parent) {
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }

    // Destroys this object and its subtree: OnDestroy of every component (children first), handles
    // go dead now, memory is freed at the end of the frame. Destroying twice is harmless.
    void Destroy();
    bool Destroyed() const { return _destroyed; }
    // Not destroyed. (A Ref<GameObject> asks the same question without a pointer.)
    bool Alive() const { return !_destroyed; }

private:
    friend class Scene;
    friend class Component;
    GameObject(Scene* scene, std::string name);
    void AttachComponent(std::unique_ptr<Component> component);
    void DestroySubtree();
    void DetachFromParent();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (_destroyed || (!includeInactive && !_activeSelf)) return;
        for (const auto& c : _components) {
            if (!c->Destroyed()) {
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            }
        }
        for (GameObject* child : _children) child->CollectInChildren<T>(out, includeInactive);
    }

    Scene* _scene = nullptr;
    std::string _name;
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Vector3 _localPosition{};
    float _localRotationZ = 0.0f;
    Vector3 _localScale{1.0f, 1.0f, 1.0f};
    bool _activeSelf = true;
    bool _destroyed = false;
};

template <class T>
T* Component::GetComponent() const {
    return _owner == nullptr ? nullptr : _owner->GetComponent<T>();
}

}  // namespace Brindlemoor::Engine
