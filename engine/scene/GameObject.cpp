/*
 * Keeps the tree of objects, works out world placement from it, and takes components from
 * attachment to destruction. World values are not cached: each query walks the parent chain, so a
 * moved parent shows at once in its children. Destroying marks objects and components, runs
 * OnDestroy and sets the scene's _sweepNeeded; the memory stays allocated here, so pointers held
 * further up the call stack still work while callbacks run.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <iterator>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

namespace Brindlemoor::Engine {

namespace {

std::uint64_t g_nextCreationIndex = 1;

// x' = A x + C y + Tx, y' = B x + D y + Ty; z is offset and scaled on its own.
struct Affine {
    float A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0, Sz = 1, Tz = 0;

    // Scales first, then rotates, then moves. At 90 degrees with scale (2, 1), A and D are about
    // 0, B is 2 and C is -1, so the point (1, 0) lands at (0, 2) before the move. The zero angle
    // skips the trigonometry and stays exact.
    static Affine Local(Vector3 p, float degrees, Vector3 s) {
        if (degrees == 0.0f) return {s.X, 0, 0, s.Y, p.X, p.Y, s.Z, p.Z};
        const double r = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
        const float cs = static_cast<float>(std::cos(r));
        const float sn = static_cast<float>(std::sin(r));
        return {cs * s.X, sn * s.X, -sn * s.Y, cs * s.Y, p.X, p.Y, s.Z, p.Z};
    }
    // The argument is applied first, so the call reads parent.Then(child). A parent at x 10 with
    // scale 2 puts a child at local x 3 at 2 * 3 + 10 = 16.
    Affine Then(const Affine& l) const {  // this ∘ l
        return {A * l.A + C * l.B, B * l.A + D * l.B, A * l.C + C * l.D, B * l.C + D * l.D,
                A * l.Tx + C * l.Ty + Tx, B * l.Tx + D * l.Ty + Ty, Sz * l.Sz, Sz * l.Tz + Tz};
    }
    Vector3 Apply(Vector3 p) const { return {A * p.X + C * p.Y + Tx, B * p.X + D * p.Y + Ty, Sz * p.Z + Tz}; }
    Vector3 Invert(Vector3 p) const {
        const float det = A * D - B * C;
        const float x = p.X - Tx, y = p.Y - Ty;
        // A zero scale on x or y flattens the plane and has no inverse; x and y become 0 instead
        // of infinity or NaN, while z is still solved on its own.
        if (det == 0.0f) return {0, 0, Sz == 0.0f ? 0.0f : (p.Z - Tz) / Sz};
        return {(D * x - C * y) / det, (-B * x + A * y) / det, Sz == 0.0f ? 0.0f : (p.Z - Tz) / Sz};
    }
};

Affine WorldAffine(const GameObject* o) {
    // The parent of a root is null and gives the identity, which ends the recursion.
    if (o == nullptr) return {};
    return WorldAffine(o->Parent()).Then(Affine::Local(o->LocalPosition(), o->LocalRotationZ(), o->LocalScale()));
}

float SafeDiv(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

}  // namespace

std::string Component::TypeName() const {
    // Dereferencing this gives the type of the actual object, so subclasses get their own name
    // without an override.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
    // The demangler allocates its result with malloc, so it is freed here; on failure the pointer
    // is null, which free accepts, and the mangled name is used.
    std::free(demangled);
    const auto cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

bool Component::IsActiveAndEnabled() const {
    return Enabled && !_destroyed && _owner != nullptr && _owner->ActiveInHierarchy();
}

void Component::Destroy() {
    if (_destroyed) return;
    // Set before OnDestroy runs, so a Destroy call from inside it returns at once and the callback
    // runs only once. An exception there is reported, and the steps below still happen.
    _destroyed = true;
    ErrorBoundary::GuardComponent(this, "OnDestroy", [this] { OnDestroy(); });
    RetireHandle();
    if (_owner != nullptr && _owner->_scene != nullptr) _owner->_scene->_sweepNeeded = true;
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    // A child joins its parent's scene, even when another scene is current.
    Scene* scene = parent != nullptr ? parent->_scene : Scene::Current();
    if (scene == nullptr) throw std::logic_error("GameObject::Create without a current scene");
    return scene->CreateObject(std::move(name), parent);
}

GameObject::GameObject(Scene* scene, std::string name) : _scene(scene), _name(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return _children[static_cast<std::size_t>(index)];
}

int GameObject::SiblingIndex() const {
    if (_parent == nullptr) return 0;
    const auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (_parent == nullptr) return;
    auto& s = _parent->_children;
    s.erase(std::find(s.begin(), s.end(), this));
    // Clamped after the erase, so the index counts places among the other siblings. With four
    // children, index 9 becomes 3, the last place; SetAsLastSibling relies on this with its large
    // number.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void GameObject::SetAsFirstSibling() { SetSiblingIndex(0); }

void GameObject::DetachFromParent() {
    if (_parent == nullptr) return;
    auto& s = _parent->_children;
    // Looked for from the end: a view clearing its many children destroys them last first, and
    // each then costs one step instead of a walk over all that are left.
    const auto it = std::find(s.rbegin(), s.rend(), this);
    // A reverse iterator's base() lies one past its element, so stepping on once before base()
    // gives the forward iterator to the element itself.
    if (it != s.rend()) s.erase(std::next(it).base());
    _parent = nullptr;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (_destroyed || parent == _parent) return;
    if (parent != nullptr) {
        if (parent->_scene != _scene || parent->_destroyed) return;
        for (const GameObject* p = parent; p != nullptr; p = p->_parent) {
            if (p == this) return;  // would make a loop
        }
    }
    // Taken before the parent changes, since all three are computed through the old chain.
    const Vector3 worldPos = WorldPosition();
    const float worldRot = WorldRotationZ();
    const Vector3 worldScale = WorldScale();
    DetachFromParent();
    _parent = parent;
    if (parent != nullptr) parent->_children.push_back(this);
    if (worldPositionStays) {
        const Vector3 ps = parent != nullptr ? parent->WorldScale() : Vector3{1, 1, 1};
        // World scale 2 under a parent of scale 4 becomes 0.5, and below, world rotation 30 under
        // 90 becomes -60. Scale is matched per axis only, so a rotated, unevenly scaled parent can
        // still skew the shape.
        _localScale = {SafeDiv(worldScale.X, ps.X), SafeDiv(worldScale.Y, ps.Y), SafeDiv(worldScale.Z, ps.Z)};
        _localRotationZ = worldRot - (parent != nullptr ? parent->WorldRotationZ() : 0.0f);
        SetWorldPosition(worldPos);
    }
}

Vector3 GameObject::WorldPosition() const { return WorldAffine(_parent).Apply(_localPosition); }

void GameObject::SetWorldPosition(Vector3 p) { _localPosition = WorldAffine(_parent).Invert(p); }

// A plain sum of degrees, not wrapped to one turn; a mirroring parent scale does not reverse it.
float GameObject::WorldRotationZ() const {
    float r = 0.0f;
    for (const GameObject* o = this; o != nullptr; o = o->_parent) r += o->_localRotationZ;
    return r;
}

// Multiplies per axis and ignores rotation; GetWorldTransform gives the full matrix where that
// matters.
Vector3 GameObject::WorldScale() const {
    Vector3 s{1, 1, 1};
    for (const GameObject* o = this; o != nullptr; o = o->_parent) {
        s = {s.X * o->_localScale.X, s.Y * o->_localScale.Y, s.Z * o->_localScale.Z};
    }
    return s;
}

GameObject::WorldTransform GameObject::GetWorldTransform() const {
    const Affine a = WorldAffine(this);
    return {a.A, a.B, a.C, a.D, a.Tx, a.Ty, a.Sz, a.Tz};
}

Vector3 GameObject::TransformPoint(Vector3 local) const { return WorldAffine(this).Apply(local); }
Vector3 GameObject::InverseTransformPoint(Vector3 world) const { return WorldAffine(this).Invert(world); }

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o != nullptr; o = o->_parent) {
        if (!o->_activeSelf || o->_destroyed) return false;
    }
    return true;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_owner = this;
    c->_creationIndex = g_nextCreationIndex++;
    _components.push_back(std::move(component));
    // Owner, index and registration are in place before Awake, which may use them. If Awake
    // throws, the error is reported and the component stays attached.
    _scene->RegisterComponent(c);
    ErrorBoundary::GuardComponent(c, "Awake", [c] { c->Awake(); });
}

void GameObject::DestroySubtree() {
    if (_destroyed) return;
    _destroyed = true;
    // Walks a copy, because an OnDestroy may change the child list. Children are destroyed before
    // this object's own components.
    for (GameObject* child : std::vector<GameObject*>(_children)) child->DestroySubtree();
    for (std::size_t i = 0; i < _components.size(); ++i) {
        // Index loop: an OnDestroy may add components; those are destroyed too.
        Component* c = _components[i].get();
        c->Destroy();
    }
    RetireHandle();
}

void GameObject::Destroy() {
    if (_destroyed) return;
    // Only the top object is unlinked, so its OnDestroy callbacks see no parent; objects below
    // keep their links.
    DetachFromParent();
    DestroySubtree();
    if (_scene != nullptr) _scene->_sweepNeeded = true;
}

}  // namespace Brindlemoor::Engine
