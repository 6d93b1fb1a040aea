/*
 * Registers five components, loads the serialized fields of four of them and runs their
 * animations. Three of them start coroutines from onEnable or start, which sleep for a delay or a
 * clip's length and then play the next animation. Because an object can vanish during a wait, the
 * coroutines keep engine references and resolve them again after each one. Skeletons are reached
 * through stateOf, so an absent one is skipped rather than dereferenced. The effect controller has
 * no coroutine and acts only when its methods are called.
 */
#include "game/scene/AnimationPlayers.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/scene/Fields.h"

namespace Fishing {

ENGINE_REGISTER_COMPONENT(TimeBasedSkeletonAnimator);
ENGINE_REGISTER_COMPONENT(SkeletonAutoPlay);
ENGINE_REGISTER_COMPONENT(RoomSignSwitchAni);
ENGINE_REGISTER_COMPONENT(AnimationPlayer);
ENGINE_REGISTER_COMPONENT(SkeletonClipEffectController);

namespace {
// Builds a fresh list each time, one step per element, with the struct's initial values in place
// before the fields are read.
std::vector<TimeBasedSkeletonAnimator::TimeAnimationConfig> readSteps(const fields::json& f,
                                                                      const char* key) {
    std::vector<TimeBasedSkeletonAnimator::TimeAnimationConfig> out;
    fields::readList(f, key, out, [](const fields::json& e, const std::string&) {
        TimeBasedSkeletonAnimator::TimeAnimationConfig step;
        fields::read(e, "delayTime", step.delayTime);
        fields::read(e, "animationName", step.animationName);
        fields::read(e, "loop", step.loop);
        return step;
    });
    return out;
}
// The lambda runs during static initialization, and the constant exists only to trigger it.
// RoomSignSwitchAni has no loader because it finds its skeleton on its own object.
const bool kFields = [] {
    fields::registerLoader<TimeBasedSkeletonAnimator>(
        [](TimeBasedSkeletonAnimator& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "tip1", c.tip1);
            fields::read(f, "skeleton", c.skeleton, r);
            // readSteps returns a new list, so without this check a missing key would replace the
            // steps already held.
            if (fields::find(f, "timeAnimationConfigs"))
                c.timeAnimationConfigs = readSteps(f, "timeAnimationConfigs");
            fields::read(f, "tip2", c.tip2);
            fields::read(f, "skeleton2", c.skeleton2, r);
            if (fields::find(f, "timeAnimationConfigs2"))
                c.timeAnimationConfigs2 = readSteps(f, "timeAnimationConfigs2");
        });
    fields::registerLoader<SkeletonAutoPlay>(
        [](SkeletonAutoPlay& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "skeleton", c.skeleton, r);
            fields::read(f, "animationName", c.animationName);
            fields::read(f, "loop", c.loop);
        });
    fields::registerLoader<AnimationPlayer>(
        [](AnimationPlayer& c, const fields::json& f, const engine::AssetResolver&) {
            fields::read(f, "clipNames", c.clipNames);
        });
    fields::registerLoader<SkeletonClipEffectController>(
        [](SkeletonClipEffectController& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "ins", c.ins, r);
            fields::read(f, "plays", c.plays, r);
            fields::read(f, "in_trails", c.in_trails, r);
        });
    return true;
}();
}  // namespace

namespace {
// Null when the reference is empty or the skeleton has no state. Callers fetch the pointer anew
// each time and do not hold it across a wait.
engine::SkeletonAnimationState* stateOf(const engine::Ref<engine::SkeletonAnimation>& s) {
    auto* skeleton = s.get();
    return skeleton ? skeleton->AnimationState() : nullptr;
}
}  // namespace

// --- TimeBasedSkeletonAnimator -----------------------------------------------------------------------

void TimeBasedSkeletonAnimator::onEnable() {
    // Both skeletons are cleared even when their step lists are empty. The two chains then run
    // independently, each with its own delays.
    if (auto* st = stateOf(skeleton)) st->ClearTracks();
    if (auto* st = stateOf(skeleton2)) st->ClearTracks();
    StartCoroutine(chain(skeleton, timeAnimationConfigs));
    StartCoroutine(chain(skeleton2, timeAnimationConfigs2));
}

// Target and steps are taken by value, so they live in the coroutine's frame and later edits to
// the component's lists do not touch a running chain. Delays add up: 1, 2 and 0.5 start their
// steps at about 1, 3 and 3.5 seconds.
engine::Routine TimeBasedSkeletonAnimator::chain(engine::Ref<engine::SkeletonAnimation> target,
                                                 std::vector<TimeAnimationConfig> steps) {
    if (steps.empty()) {
        co_await engine::waitSeconds(0.1);
        co_return;
    }
    for (std::size_t i = 0; i < steps.size() && i < kMaxSteps; ++i) {
        co_await engine::waitSeconds(steps[i].delayTime);
        // Resolved after the wait. If the skeleton is gone the step is skipped, but its delay has
        // still been spent.
        if (auto* st = stateOf(target)) {
            st->ClearTracks();
            st->SetAnimation(0, steps[i].animationName, steps[i].loop);
        }
    }
    // Reported only after the permitted steps have started. With 8 steps, indices 0 to 5 play and
    // the last two are dropped.
    if (steps.size() > kMaxSteps) engine::Debug::LogError(kTooManySteps);
    co_await engine::waitSeconds(0.1);
}

// --- SkeletonAutoPlay --------------------------------------------------------------------------------

void SkeletonAutoPlay::onEnable() {
    // Runs on each enable, so the animation begins again whenever the object is switched back on.
    if (auto* st = stateOf(skeleton)) {
        st->ClearTracks();
        st->SetAnimation(0, animationName, loop);
    }
}

// --- RoomSignSwitchAni -------------------------------------------------------------------------------

void RoomSignSwitchAni::onEnable() {
    mySkeleton = gameObject()->GetComponent<engine::SkeletonAnimation>();
    if (auto* st = stateOf(mySkeleton)) st->SetAnimation(0, "idle1", true);
    StartCoroutine(switching());
}

// Each pass waits for the length of the animation named by playState, then picks again. The pick
// may repeat the current one, which is then set anew. AnimationOf maps everything except 2 to
// "idle1".
engine::Routine RoomSignSwitchAni::switching() {
    for (;;) {
        engine::SkeletonAnimation* skeleton = mySkeleton.get();
        const engine::SkeletonAnimationInfo* current =
            skeleton ? skeleton->skeletonData.FindAnimation(AnimationOf(playState)) : nullptr;
        // Also reached when there is no skeleton at all. The coroutine ends here, because without
        // a duration there is nothing to wait for.
        if (!current) {
            engine::Debug::LogError(std::string("RoomSignSwitchAni: the skeleton has no animation ") +
                                    AnimationOf(playState));
            co_return;
        }
        co_await engine::waitSeconds(current->duration);
        playState = engine::Random::Range(1, 3);
        if (auto* st = stateOf(mySkeleton)) st->SetAnimation(0, AnimationOf(playState), true);
    }
}

// --- AnimationPlayer ---------------------------------------------------------------------------------

void AnimationPlayer::start() {
    _animation = gameObject()->GetComponent<engine::Animation>();
    if (!_animation || clipNames.empty()) {
        engine::Debug::LogError("AnimationPlayer on '" + name() + "' needs a clip animation and a clip name");
        return;
    }
    // cycle() does not play the first clip itself, it begins by waiting for it, so this call must
    // come first. Clones start with animIndex 0, which matches this clip.
    _animation->Play(clipNames[0]);
    StartCoroutine(cycle());
}

engine::Routine AnimationPlayer::cycle() {
    for (;;) {
        engine::Animation* anim = _animation.get();
        if (!anim || clipNames.empty()) co_return;
        // clipNames and animIndex are public and may have changed since the last pass, so the
        // index is checked before use.
        if (animIndex < 0 || animIndex >= static_cast<int>(clipNames.size())) animIndex = 0;
        engine::AnimationState* state = anim->GetState(clipNames[animIndex]);
        // A clip name without a state waits 0 seconds, and the cycle moves on to the next name.
        co_await engine::waitSeconds(state ? state->length : 0.f);
        // The component and the list are checked again after the wait; an empty list would make
        // the modulo below divide by zero.
        anim = _animation.get();
        if (!anim || clipNames.empty()) co_return;
        // Three clips run 0, 1, 2, 0; a single clip gives (0 + 1) % 1 = 0 and is played again.
        animIndex = (animIndex + 1) % static_cast<int>(clipNames.size());
        anim->Play(clipNames[animIndex]);
    }
}

// --- SkeletonClipEffectController --------------------------------------------------------------------

namespace {
using Objects = std::vector<engine::Ref<engine::GameObject>>;
void restart(Objects list) {  // a copy: switching objects runs their hooks
    for (const auto& ref : list) {
        if (auto* go = ref.get()) {
            // Off and on again, so that an object that is already active also goes through its
            // disable and enable hooks.
            go->SetActive(false);
            go->SetActive(true);
        }
    }
}
void switchOff(Objects list) {
    for (const auto& ref : list)
        if (auto* go = ref.get()) go->SetActive(false);
}
}  // namespace

void SkeletonClipEffectController::SetClipEffect(bool bInAnimation) {
    if (bInAnimation) {
        restart(ins);
        restart(in_trails);
        switchOff(plays);
    } else {
        restart(plays);
        switchOff(in_trails);
    }
}

// Differs from SetClipEffect(false) in cutting the entry effects short instead of letting them
// finish.
void SkeletonClipEffectController::Idle() {
    switchOff(ins);
    switchOff(in_trails);
    restart(plays);
}

}  // namespace Fishing
