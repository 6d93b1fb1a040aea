/*
 * Gives each thread its own ContextSnapshot, which SetSlot replaces with an extended copy instead
 * of editing its map.
 */
#include "utility/systems/CurrentContext.h"

namespace RAZoro::Orbit::Tools::Systems::detail {

ContextSnapshot& ThreadSnapshot() {
    thread_local ContextSnapshot snapshot;
    return snapshot;
}

void SetSlot(std::type_index key, std::any value) {
    ContextSnapshot& current = ThreadSnapshot();
    auto next = current.slots() ? std::make_shared<ContextSnapshot::Slots>(*current.slots())
                                : std::make_shared<ContextSnapshot::Slots>();
    (*next)[key] = std::move(value);
    current = ContextSnapshot(std::move(next));
}

// The pointer leads into the thread's current map, so it must not be kept across a later SetSlot
// on that thread.
const std::any* FindSlot(std::type_index key) {
    const ContextSnapshot::Slots* slots = ThreadSnapshot().slots();
    if (!slots) return nullptr;
    auto it = slots->find(key);
    return it == slots->end() ? nullptr : &it->second;
}

}  // namespace RAZoro::Orbit::Tools::Systems::detail
