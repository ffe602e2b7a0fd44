/*
 * Gives each Object a slot index and a generation number, so a stored pair can be checked later
 * without touching the object's memory. Construction claims a slot, RetireHandle empties it, and
 * Resolve returns null once the generations differ.
 */
#include "engine/scene/Object.h"

#include <vector>

namespace Brindlemoor::Engine {

namespace {

struct Slot {
    Object* Target = nullptr;
    std::uint32_t Generation = 1;
};

// One table for the program; the engine is single-threaded.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);  // slot 0 stays empty so a default Ref is dead
    return slots;
}

std::vector<std::uint32_t>& FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}

}  // namespace

Object::Object() {
    auto& slots = Slots();
    auto& free = FreeSlots();
    if (free.empty()) {
        _handleIndex = static_cast<std::uint32_t>(slots.size());
        slots.push_back({});
    } else {
        _handleIndex = free.back();
        free.pop_back();
    }
    slots[_handleIndex].Target = this;
    _handleGeneration = slots[_handleIndex].Generation;
}

Object::~Object() { RetireHandle(); }

void Object::RetireHandle() {
    // Destroy and the destructor both come here; without the flag the slot would be freed twice
    // and handed to two objects.
    if (_retired) return;
    _retired = true;
    auto& slot = Slots()[_handleIndex];
    slot.Target = nullptr;
    // Makes old handles to a reused slot fail: after (5, 1) retires, the next owner holds (5, 2).
    ++slot.Generation;
    FreeSlots().push_back(_handleIndex);
}

Object* Object::Resolve(std::uint32_t index, std::uint32_t generation) {
    auto& slots = Slots();
    if (index == 0 || index >= slots.size()) return nullptr;
    const Slot& slot = slots[index];
    return slot.Generation == generation ? slot.Target : nullptr;
}

}  // namespace Brindlemoor::Engine
