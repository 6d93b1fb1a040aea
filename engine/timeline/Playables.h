#pragma once
// Timeline player: a component that plays a timeline asset through a playable graph. The graph
// keeps its root playables with their speed; timeline tracks and clips grow on top of it.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {

struct Playable {
    double speed = 1.0;
    double time = 0.0;
};

class PlayableGraph {
public:
    bool IsValid() const { return !roots_.empty(); }
    int GetRootPlayableCount() const { return static_cast<int>(roots_.size()); }
    // Null when there is no root playable at that index.
    Playable* GetRootPlayable(int index);
    Playable& AddRootPlayable();

private:
    std::vector<std::unique_ptr<Playable>> roots_;
};

class PlayableDirector : public Behaviour {
public:
    PlayableGraph& playableGraph() { return graph_; }

private:
    PlayableGraph graph_;
};

}  // namespace engine
