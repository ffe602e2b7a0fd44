#pragma once
// Base of everything a Ref<T> can point at: a slot in the handle table whose generation changes
// when the object is destroyed, so a stale handle reads as dead instead of dangling.

#include <cstdint>

namespace Brindlemoor::Engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t HandleIndex() const { return _handleIndex; }
    std::uint32_t HandleGeneration() const { return _handleGeneration; }

    // Handle-table lookup: the object in that slot when the generation still matches.
    static Object* Resolve(std::uint32_t index, std::uint32_t generation);

protected:
    // Makes every existing handle to this object dead; the memory itself stays until freed.
    void RetireHandle();

private:
    std::uint32_t _handleIndex = 0;
    std::uint32_t _handleGeneration = 0;
    bool _retired = false;
};

}  // namespace Brindlemoor::Engine
