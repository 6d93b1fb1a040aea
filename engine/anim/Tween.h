#pragma once
// Tweens of a transform's world position, local rotation and local scale, eased by code or by
// a key-frame curve. They advance every frame on the scaled frame time and are discarded once
// complete when marked so; a tween whose target is destroyed just stops.
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/AnimationCurve.h"

namespace engine {

// Ease codes. 0 means none chosen and eases as OutQuad; 36 and 37 are reserved and ease linearly.
enum class Ease : int {
    Unset = 0,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
    Reserved36,
    Reserved37
};

// The eased progress for progress t in [0, 1] (codes outside 0-37 ease linearly).
float EaseValue(int code, float t);

// 0: the shortest way (at most 360 degrees); 1: the full way, beyond 360 degrees if asked;
// 2: add the angles about the world axes; 3: add them about the local axes.
enum class RotateMode : int { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };

class Tween {
public:
    enum class Kind { Move, LocalRotate, Scale };

    Tween& SetEase(int code);
    Tween& SetEase(AnimationCurve curve);
    Tween& SetAutoKill(bool kill = true);
    // Run after each step that changed the value (the last included), and once at completion; a
    // failing callback is logged and the tween goes on.
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnComplete(std::function<void()> fn);
    // Starts it; the start value is taken now.
    Tween& Play();

    bool isComplete() const { return complete_; }
    bool isPlaying() const { return playing_; }
    // Sets the value at the end and stops.
    void Complete();
    void Kill() { killed_ = true; }
    bool killed() const { return killed_; }

    // Advances by dt seconds; false once it can be dropped.
    bool Step(float dt);

private:
    friend class Tweens;
    Tween(Kind kind, Transform* target, Vector3 to, float duration, RotateMode mode);
    float Eased(float t) const;
    void Apply(float e);
    static void Notify(const std::function<void()>& fn, const char* what);

    Kind kind_;
    Ref<Transform> target_;
    Vector3 from_{0, 0, 0};
    Vector3 to_;
    Quaternion fromRotation_{1, 0, 0, 0};
    float duration_;
    float elapsed_ = 0;
    RotateMode rotateMode_;
    int ease_ = static_cast<int>(Ease::Unset);
    std::optional<AnimationCurve> curve_;
    bool autoKill_ = true;
    bool playing_ = false;
    bool complete_ = false;
    bool killed_ = false;
    std::function<void()> onUpdate_, onComplete_;
};

// The running tweens; stepped once per frame by a component the first tween creates.
class Tweens {
public:
    static std::shared_ptr<Tween> DOMove(Transform* target, Vector3 to, float duration);
    static std::shared_ptr<Tween> DOLocalRotate(Transform* target, Vector3 to, float duration,
                                                RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<Tween> DOScale(Transform* target, Vector3 to, float duration);

    // Stops the running tweens of this target where they are; the number stopped.
    static int Kill(const Transform* target);

    static void Step(float dt);
    static int count();
    static void KillAll();

private:
    static std::shared_ptr<Tween> Add(std::shared_ptr<Tween> t);
};

}  // namespace engine
