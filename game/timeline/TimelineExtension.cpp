/*
 * Gathers action clips from a timeline by track name and hands track moves on to the parent track
 * or timeline; with a null parent or timeline the calls do nothing or return an empty list.
 */
#include "game/timeline/TimelineExtension.h"

#include "game/timeline/ActionTrack.h"

namespace RAZoro::Timeline {

std::vector<std::shared_ptr<engine::TimelineClip>> TimelineExtension::GetClips(
    const engine::TimelineAsset* timeline, const std::string& trackName) {
    std::vector<std::shared_ptr<engine::TimelineClip>> out;
    if (!timeline) return out;
    // Just the root tracks are walked: an action track below another track is not found, even when
    // its name matches.
    for (auto& track : timeline->GetRootTracks()) {
        if (track->name != trackName) continue;
        auto* actions = dynamic_cast<ActionTrack*>(track.get());
        if (!actions) continue;
        out.insert(out.end(), actions->GetClips().begin(), actions->GetClips().end());
    }
    return out;
}

void TimelineExtension::AddClip(engine::TrackAsset* parent, std::shared_ptr<engine::TrackAsset> t) {
    if (parent) parent->AddChild(std::move(t));
}

void TimelineExtension::MoveLastTrackBefore(engine::TrackAsset* parent, const engine::TrackAsset* t) {
    if (parent) parent->MoveLastChildBefore(t);
}

void TimelineExtension::MoveLastTrackBefore(engine::TimelineAsset* timeline, const engine::TrackAsset* t) {
    if (timeline) timeline->MoveLastRootTrackBefore(t);
}

}  // namespace RAZoro::Timeline
