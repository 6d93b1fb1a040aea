#pragma once
// Helpers over timeline assets: the clips of the action tracks of a name, and moving tracks around.
// Nothing in the game calls them; they serve tools and scripts that rework timelines.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/timeline/Timeline.h"

namespace RAZoro::Timeline {

// An effect object that an effect clip showed, until the staged player's time at which it goes off.
class Fx {
public:
    Fx(engine::GameObject* object, double end) : go(object), endTime(end) {}
    engine::Ref<engine::GameObject> go;
    double endTime = 0;
};

class TimelineExtension {
public:
    // The clips of every root track named trackName (exact) that is an action track, in track order
    // and each track's clip order. Tracks of that name of another kind are passed over.
    static std::vector<std::shared_ptr<engine::TimelineClip>> GetClips(const engine::TimelineAsset* timeline,
                                                                       const std::string& trackName);
    // Makes t a sub-track of parent (despite the name, a track, not a clip).
    static void AddClip(engine::TrackAsset* parent, std::shared_ptr<engine::TrackAsset> t);
    // Moves the last sub-track of parent to stand just before t.
    static void MoveLastTrackBefore(engine::TrackAsset* parent, const engine::TrackAsset* t);
    // Moves the timeline's last root track to stand just before t.
    static void MoveLastTrackBefore(engine::TimelineAsset* timeline, const engine::TrackAsset* t);
};

}  // namespace RAZoro::Timeline
