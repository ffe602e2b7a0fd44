#pragma once
// Ref<T>: a weak handle (slot + generation) to a GameObject or Component. Keep these instead of raw
// pointers across frames; Alive() says whether the target still exists (not destroyed).
//
//   Ref<SpriteRenderer> r = go->AddComponent<SpriteRenderer>();
//   if (r) r->SortingOrder = 3;      // dead handles compare false, Get() gives nullptr

#include "engine/scene/Object.h"

#include <cstdint>
#include <type_traits>

namespace Brindlemoor::Engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: implicit from nullptr
    // T may be incomplete where a Ref<T> member is declared; it must be complete here.
    Ref(T* target) {        // NOLINT: implicit from a pointer, like a smart pointer
        if (target != nullptr) {
            _index = target->HandleIndex();
            _generation = target->HandleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT: upcast

    T* Get() const {
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> points at engine objects");
        Object* o = Object::Resolve(_index, _generation);
        return o == nullptr ? nullptr : static_cast<T*>(o);
    }
    bool Alive() const { return Get() != nullptr; }
    explicit operator bool() const { return Alive(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void Reset() { _index = 0; _generation = 0; }

    // Same target (dead handles to different targets stay different).
    friend bool operator==(const Ref& a, const Ref& b) { return a._index == b._index && a._generation == b._generation; }

private:
    std::uint32_t _index = 0;  // slot 0 is never used
    std::uint32_t _generation = 0;
};

}  // namespace Brindlemoor::Engine
