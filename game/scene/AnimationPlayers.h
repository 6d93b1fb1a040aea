#pragma once
// Components that start and sequence animations on decorative and fish objects by themselves: timed
// steps on two skeletons, one skeletal animation on enable, a random idle switch, a cycle of clip
// animations; and the effect switch that scripts drive with an animation's phases. Their waits run
// on game time and stop when the object is deactivated.
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Behaviour.h"

namespace Fishing {

class TimeBasedSkeletonAnimator : public engine::Behaviour {
public:
    struct TimeAnimationConfig {
        float delayTime = 0;  // after the previous step started, or after enabling
        std::string animationName = "start";
        bool loop = false;
    };
    static constexpr int kMaxSteps = 6;
    static constexpr const char* kTooManySteps = "超过6个动画， 后面的动画没办法播放！！！";
    static constexpr const char* kHint1 = "不同秒级时间段的动画配置";
    static constexpr const char* kHint2 = "不同秒级时间段的动画配置2";

    TimeBasedSkeletonAnimator() = default;
    TimeBasedSkeletonAnimator(const TimeBasedSkeletonAnimator& other) = default;
    ENGINE_CLONEABLE(TimeBasedSkeletonAnimator)

    std::string tip1;
    engine::Ref<engine::SkeletonAnimation> skeleton;
    std::vector<TimeAnimationConfig> timeAnimationConfigs;
    std::string tip2;
    engine::Ref<engine::SkeletonAnimation> skeleton2;
    std::vector<TimeAnimationConfig> timeAnimationConfigs2;

protected:
    void onEnable() override;

private:
    engine::Routine chain(engine::Ref<engine::SkeletonAnimation> target,
                          std::vector<TimeAnimationConfig> steps);
};

class SkeletonAutoPlay : public engine::Behaviour {
public:
    SkeletonAutoPlay() = default;
    SkeletonAutoPlay(const SkeletonAutoPlay& other) = default;
    ENGINE_CLONEABLE(SkeletonAutoPlay)

    engine::Ref<engine::SkeletonAnimation> skeleton;
    std::string animationName;
    bool loop = false;

protected:
    void onEnable() override;
};

class RoomSignSwitchAni : public engine::Behaviour {
public:
    RoomSignSwitchAni() = default;
    RoomSignSwitchAni(const RoomSignSwitchAni& other) : Behaviour(other), playState(other.playState) {}
    ENGINE_CLONEABLE(RoomSignSwitchAni)

    // 1: "idle1" plays, 2: "idle2" plays.
    int playState = 1;
    static const char* AnimationOf(int state) { return state == 2 ? "idle2" : "idle1"; }

protected:
    void onEnable() override;

private:
    engine::Routine switching();
    engine::Ref<engine::SkeletonAnimation> mySkeleton;
};

class AnimationPlayer : public engine::Behaviour {
public:
    AnimationPlayer() = default;
    AnimationPlayer(const AnimationPlayer& other) : Behaviour(other), clipNames(other.clipNames) {}
    ENGINE_CLONEABLE(AnimationPlayer)

    std::vector<std::string> clipNames;
    int animIndex = 0;

protected:
    void start() override;

private:
    engine::Routine cycle();
    engine::Ref<engine::Animation> _animation;
};

class SkeletonClipEffectController : public engine::Behaviour {
public:
    SkeletonClipEffectController() = default;
    SkeletonClipEffectController(const SkeletonClipEffectController& other) = default;
    ENGINE_CLONEABLE(SkeletonClipEffectController)

    // true: the animation enters (entry effects and trails restart, idle effects go off); false: it
    // leaves its entry phase (idle effects restart, trails go off, entry effects finish by themselves).
    void SetClipEffect(bool bInAnimation);
    // Entry effects and trails off, idle effects restarted.
    void Idle();

    std::vector<engine::Ref<engine::GameObject>> ins;
    std::vector<engine::Ref<engine::GameObject>> plays;
    std::vector<engine::Ref<engine::GameObject>> in_trails;
};

}  // namespace Fishing
