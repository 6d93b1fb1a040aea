#pragma once
// Two-dimensional skeletal animation: a skeleton's data names its animations and their durations;
// its animation state plays animations on numbered tracks, each track advancing its own time every
// frame (after the regular updates, like clip animation) and ending a non-looping animation at its
// duration. The state keeps a record of what it was told, with the game time of each call.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {

struct SkeletonAnimationInfo {
    std::string name;
    float duration = 0;  // seconds
};

struct SkeletonData {
    std::vector<SkeletonAnimationInfo> animations;

    // Adds an animation, or changes the duration of the one of that name.
    void AddAnimation(std::string name, float duration);
    // The animation of that name, or null.
    const SkeletonAnimationInfo* FindAnimation(const std::string& name) const;
};

struct TrackEntry {
    std::string animation;
    bool loop = false;
    float trackTime = 0;  // seconds since it was set
    float duration = 0;
    // A non-looping animation past its duration holds its last pose and is complete.
    bool IsComplete() const { return trackTime >= duration; }
    // The time within the current pass.
    float AnimationTime() const;
};

class SkeletonAnimationState {
public:
    struct Call {
        double time;       // game time of the call
        std::string what;  // "ClearTracks", "SetAnimation 0 idle1 loop", "SetAnimation 0 hit once"
    };

    explicit SkeletonAnimationState(const SkeletonData* data) : data_(data) {}

    void ClearTracks();
    void ClearTrack(int trackIndex);
    // Replaces what the track plays; null (and an error line) for an animation the data lacks or a
    // negative track.
    TrackEntry* SetAnimation(int trackIndex, const std::string& animationName, bool loop);
    // What the track plays now, or null.
    TrackEntry* GetCurrent(int trackIndex);
    void Update(float delta);

    float timeScale = 1;
    // The latest calls, oldest first (at most kKeptCalls).
    const std::vector<Call>& calls() const { return calls_; }
    static constexpr std::size_t kKeptCalls = 256;

private:
    void record(std::string what);

    const SkeletonData* data_;
    std::map<int, TrackEntry> tracks_;
    std::vector<Call> calls_;
};

class SkeletonAnimation : public Behaviour {
public:
    SkeletonAnimation() = default;
    SkeletonAnimation(const SkeletonAnimation& other);
    ENGINE_CLONEABLE(SkeletonAnimation)

    // The skeleton's data; the animation state exists once the data names an animation.
    SkeletonData skeletonData;
    // Null while the skeleton has no data.
    SkeletonAnimationState* AnimationState();

protected:
    void lateUpdate() override;

private:
    std::unique_ptr<SkeletonAnimationState> state_;
};

}  // namespace engine
