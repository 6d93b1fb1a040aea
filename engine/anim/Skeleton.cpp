/*
 * Keeps track times for named animations and a log of requests, without computing a pose.
 * SkeletonAnimation builds its state on the first AnimationState call that finds an animation in
 * the data, and lateUpdate advances it from then on. SetAnimation copies name and duration out of
 * the data, so a later AddAnimation leaves playing tracks unchanged.
 */
#include "engine/anim/Skeleton.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(SkeletonAnimation);

void SkeletonData::AddAnimation(std::string name, float duration) {
    for (auto& a : animations) {
        if (a.name == name) {
            a.duration = duration;
            return;
        }
    }
    animations.push_back({std::move(name), duration});
}

const SkeletonAnimationInfo* SkeletonData::FindAnimation(const std::string& name) const {
    for (const auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

float TrackEntry::AnimationTime() const {
    // A 2 second animation at track time 5 reads 1 when looping and 2 when not. The duration test
    // also keeps zero out of fmod, which would give NaN.
    if (!loop || duration <= 0) return std::fmin(trackTime, duration);
    return std::fmod(trackTime, duration);
}

void SkeletonAnimationState::record(std::string what) {
    if (calls_.size() >= kKeptCalls) calls_.erase(calls_.begin());
    calls_.push_back({Time::timeAsDouble(), std::move(what)});
}

void SkeletonAnimationState::ClearTracks() {
    tracks_.clear();
    record("ClearTracks");
}

void SkeletonAnimationState::ClearTrack(int trackIndex) {
    tracks_.erase(trackIndex);
    record("ClearTrack " + std::to_string(trackIndex));
}

TrackEntry* SkeletonAnimationState::SetAnimation(int trackIndex, const std::string& animationName,
                                                 bool loop) {
    const SkeletonAnimationInfo* info = data_ ? data_->FindAnimation(animationName) : nullptr;
    // A refused request returns before the log or the track is touched.
    if (!info || trackIndex < 0) {
        Debug::LogError("Animation not found: " + animationName);
        return nullptr;
    }
    record("SetAnimation " + std::to_string(trackIndex) + " " + animationName + (loop ? " loop" : " once"));
    // Map entries stay put, so the returned pointer lasts until the track is cleared; setting the
    // track again overwrites the same entry.
    TrackEntry& e = tracks_[trackIndex];
    e = TrackEntry{info->name, loop, 0, info->duration};
    return &e;
}

TrackEntry* SkeletonAnimationState::GetCurrent(int trackIndex) {
    auto it = tracks_.find(trackIndex);
    return it == tracks_.end() ? nullptr : &it->second;
}

void SkeletonAnimationState::Update(float delta) {
    for (auto& [index, e] : tracks_) e.trackTime += delta * timeScale;
}

// The state is not copied, as it points at the other component's skeletonData; the copy builds its
// own on demand.
SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& other)
    : Behaviour(other), skeletonData(other.skeletonData) {}

SkeletonAnimationState* SkeletonAnimation::AnimationState() {
    if (skeletonData.animations.empty()) return nullptr;
    if (!state_) state_ = std::make_unique<SkeletonAnimationState>(&skeletonData);
    return state_.get();
}

void SkeletonAnimation::lateUpdate() {
    if (state_) state_->Update(Time::deltaTime());
}

}  // namespace engine
