/*
 * Registers the director component, and appends and looks up a graph's root nodes.
 */
#include "engine/timeline/Playables.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(PlayableDirector);

Playable* PlayableGraph::GetRootPlayable(int index) {
    return index >= 0 && index < GetRootPlayableCount() ? roots_[index].get() : nullptr;
}

Playable& PlayableGraph::AddRootPlayable() {
    // Held by pointer, so references returned earlier survive the list's growth.
    roots_.push_back(std::make_unique<Playable>());
    return *roots_.back();
}

}  // namespace engine
