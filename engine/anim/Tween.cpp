/*
 * Moves, rotates or scales a Transform over time along an easing function or a curve. Tweens::Add
 * puts a tween in one shared list and makes sure there is a TweenRunner, whose update steps that
 * list. Play captures the starting value; each Step then turns elapsed time into a fraction, Eased
 * bends it and Apply writes the blended value to the target. Complete writes the end value and
 * then runs the callbacks. A tween leaves the list when its Step returns false.
 */
#include "engine/anim/Tween.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;

// Four parabolas that meet at 1. As 2.75 squared is 7.5625, the first reaches 1 at t = 1/2.75. The
// second dips to 0.75 at t = 1.5/2.75 and is back at 1 at t = 2/2.75, since 7.5625 * (0.5/2.75)^2
// is 0.25.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float InOut(float (*in)(float), float t) {
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float InSine(float t) {
    return 1 - std::cos(t * kPi / 2);
}
float InQuad(float t) {
    return t * t;
}
float InCubic(float t) {
    return t * t * t;
}
float InQuart(float t) {
    return t * t * t * t;
}
float InQuint(float t) {
    return t * t * t * t * t;
}
float InExpo(float t) {
    // The power alone would give about 0.001 at t = 0, so the start is pinned to exactly 0.
    return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
}
float InCirc(float t) {
    // The clamp keeps a t slightly past 1 from taking the root of a negative number.
    return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
}
float InBack(float t) {
    // Dips below 0 before rising: t = 0.5 gives about -0.088, so the target first backs away from
    // its goal. At t = 1 the factor is exactly the 1 left over from kBack + 1 - kBack.
    return t * t * ((kBack + 1) * t - kBack);
}
float InBounce(float t) {
    return 1 - OutBounce(1 - t);
}
float InElastic(float t) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    // Period 0.3 of the whole span, amplitude 1.
    const float p = 0.3f, s = p / 4;
    t -= 1;
    return -(std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / p));
}
// Runs an ease backwards and upside down, so one that starts slowly ends slowly instead.
float Out(float (*in)(float), float t) {
    return 1 - in(1 - t);
}

}  // namespace

float EaseValue(int code, float t) {
    switch (static_cast<Ease>(code)) {
        case Ease::Unset:
            return Out(InQuad, t);
        case Ease::InSine:
            return InSine(t);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return InQuad(t);
        case Ease::OutQuad:
            return Out(InQuad, t);
        case Ease::InOutQuad:
            return InOut(InQuad, t);
        case Ease::InCubic:
            return InCubic(t);
        case Ease::OutCubic:
            return Out(InCubic, t);
        case Ease::InOutCubic:
            return InOut(InCubic, t);
        case Ease::InQuart:
            return InQuart(t);
        case Ease::OutQuart:
            return Out(InQuart, t);
        case Ease::InOutQuart:
            return InOut(InQuart, t);
        case Ease::InQuint:
            return InQuint(t);
        case Ease::OutQuint:
            return Out(InQuint, t);
        case Ease::InOutQuint:
            return InOut(InQuint, t);
        case Ease::InExpo:
            return InExpo(t);
        case Ease::OutExpo:
            return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return InCirc(t);
        case Ease::OutCirc:
            return Out(InCirc, t);
        case Ease::InOutCirc:
            return InOut(InCirc, t);
        case Ease::InElastic:
            return InElastic(t);
        case Ease::OutElastic:
            return Out(InElastic, t);
        case Ease::InOutElastic:
            return InOut(InElastic, t);
        case Ease::InBack:
            return InBack(t);
        case Ease::OutBack:
            return Out(InBack, t);
        case Ease::InOutBack:
            return InOut(InBack, t);
        case Ease::InBounce:
            return InBounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOut(InBounce, t);
        // One flash: the value runs to the end and back to the start once.
        case Ease::Flash:
            // Peaks at 1 for t = 0.5 and is 0 again at t = 1, so a completed tween with one of the
            // flash eases rests at its start value.
            return 1 - std::abs(1 - 2 * t);
        case Ease::InFlash:
            return InQuad(1 - std::abs(1 - 2 * t));
        case Ease::OutFlash:
            return Out(InQuad, 1 - std::abs(1 - 2 * t));
        case Ease::InOutFlash:
            return InOut(InQuad, 1 - std::abs(1 - 2 * t));
        default:
            return t;
    }
}

// ---- tweens ----

Tween::Tween(Kind kind, Transform* target, Vector3 to, float duration, RotateMode mode)
    : kind_(kind), target_(target), to_(to), duration_(duration), rotateMode_(mode) {}

Tween& Tween::SetEase(int code) {
    ease_ = code;
    // Eased prefers a curve, so an old one has to go for the code to take effect.
    curve_.reset();
    return *this;
}
Tween& Tween::SetEase(AnimationCurve curve) {
    curve_ = std::move(curve);
    return *this;
}
Tween& Tween::SetAutoKill(bool kill) {
    autoKill_ = kill;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    onUpdate_ = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
}

Tween& Tween::Play() {
    // A second call while playing does not capture the start again, and a completed tween cannot
    // be restarted.
    if (playing_ || complete_) return *this;
    playing_ = true;
    // The start is read here and not at construction, so changes made to the target before Play
    // are taken into account.
    if (auto* t = target_.get()) {
        switch (kind_) {
            case Kind::Move:
                from_ = t->position();
                break;
            case Kind::LocalRotate:
                from_ = t->localEulerAngles();
                // The two axis-add modes build on this quaternion, the other modes on the Euler
                // angles.
                fromRotation_ = t->localRotation();
                break;
            case Kind::Scale:
                from_ = t->localScale();
                break;
        }
    }
    return *this;
}

float Tween::Eased(float t) const {
    return curve_ ? curve_->Evaluate(t) : EaseValue(ease_, t);
}

namespace {
// Brings an angle difference into -180 to 180. From 10 to 350 degrees the difference 340 becomes
// -20, so the turn goes the short way round.
float Shortest(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}
}  // namespace

void Tween::Apply(float e) {
    auto* t = target_.get();
    if (!t) return;
    switch (kind_) {
        case Kind::Move:
            t->setPosition(from_ + (to_ - from_) * e);
            break;
        case Kind::Scale:
            t->setLocalScale(from_ + (to_ - from_) * e);
            break;
        case Kind::LocalRotate:
            switch (rotateMode_) {
                case RotateMode::Fast: {
                    const Vector3 d{Shortest(to_.x - from_.x), Shortest(to_.y - from_.y),
                                    Shortest(to_.z - from_.z)};
                    t->setLocalEulerAngles(from_ + d * e);
                    break;
                }
                case RotateMode::FastBeyond360:
                    // The difference is not wrapped, so going from 0 to 720 makes two full turns.
                    t->setLocalEulerAngles(from_ + (to_ - from_) * e);
                    break;
                case RotateMode::WorldAxisAdd: {
                    // About the world axes: applied before the parent-relative start rotation's frame.
                    const Quaternion parent = t->parent() ? t->parent()->rotation() : Quaternion{1, 0, 0, 0};
                    const Quaternion add = eulerToQuaternion(to_ * e);
                    // World rotation is parent * local, so this local value makes it add * parent
                    // * fromRotation_: the start pose turned about the world axes. In the axis-add
                    // modes to_ is the amount to add, not a goal.
                    t->setLocalRotation(glm::inverse(parent) * add * parent * fromRotation_);
                    break;
                }
                case RotateMode::LocalAxisAdd:
                    t->setLocalRotation(fromRotation_ * eulerToQuaternion(to_ * e));
                    break;
            }
            break;
    }
}

void Tween::Notify(const std::function<void()>& fn, const char* what) {
    // A callback may replace itself or the tween's others: run a copy.
    if (!fn) return;
    auto run = fn;
    runGuarded(what, run);
}

void Tween::Complete() {
    if (complete_) return;
    // Completing a tween that never played still needs the start value, which Apply blends from.
    if (!playing_) Play();
    Apply(Eased(1));
    // Set before the callbacks run, so a callback that calls Complete again returns at once
    // instead of recursing.
    complete_ = true;
    playing_ = false;
    Notify(onUpdate_, "a tween's update callback");
    Notify(onComplete_, "a tween's completion callback");
}

bool Tween::Step(float dt) {
    if (killed_) return false;
    // A tween whose target is gone is dropped without running its completion callback.
    if (!target_) return false;
    // A tween waiting for Play stays in the list. A completed one stays only with auto-kill off,
    // and does no further work.
    if (!playing_) return !complete_ || !autoKill_;
    elapsed_ += dt;
    // Also catches a zero duration, which would otherwise be divided by below. Time beyond the end
    // is discarded, as Complete applies the ease at exactly 1.
    if (duration_ <= 0 || elapsed_ >= duration_) {
        Complete();
        return !autoKill_;
    }
    Apply(Eased(elapsed_ / duration_));
    Notify(onUpdate_, "a tween's update callback");
    // The update callback may have killed this tween.
    return !killed_;
}

// ---- the running set ----

namespace {

std::vector<std::shared_ptr<Tween>>& running() {
    static std::vector<std::shared_ptr<Tween>> list;
    return list;
}

// Steps the tweens with the scaled frame time.
class TweenRunner : public Behaviour {
public:
    ENGINE_CLONEABLE(TweenRunner)
protected:
    void update() override { Tweens::Step(Time::deltaTime()); }
};

Ref<TweenRunner>& runner() {
    static Ref<TweenRunner> r;
    return r;
}

}  // namespace

ENGINE_REGISTER_COMPONENT(TweenRunner);

std::shared_ptr<Tween> Tweens::Add(std::shared_ptr<Tween> t) {
    // The runner is made on first use, on an object kept across scene loads so that tweens go on
    // stepping.
    if (!runner()) {
        auto* go = GameObject::Create("Tweens");
        Object::DontDestroyOnLoad(go);
        runner() = Ref<TweenRunner>(go->AddComponent<TweenRunner>());
    }
    running().push_back(t);
    return t;
}

std::shared_ptr<Tween> Tweens::DOMove(Transform* target, Vector3 to, float duration) {
    return Add(std::shared_ptr<Tween>(new Tween(Tween::Kind::Move, target, to, duration, RotateMode::Fast)));
}
std::shared_ptr<Tween> Tweens::DOLocalRotate(Transform* target, Vector3 to, float duration, RotateMode mode) {
    return Add(std::shared_ptr<Tween>(new Tween(Tween::Kind::LocalRotate, target, to, duration, mode)));
}
std::shared_ptr<Tween> Tweens::DOScale(Transform* target, Vector3 to, float duration) {
    return Add(std::shared_ptr<Tween>(new Tween(Tween::Kind::Scale, target, to, duration, RotateMode::Fast)));
}

void Tweens::Step(float dt) {
    // Tweens added while stepping wait for the next frame.
    auto now = running();
    std::vector<std::shared_ptr<Tween>> keep;
    for (auto& t : now)
        if (t->Step(dt)) keep.push_back(t);
    auto& list = running();
    // Carries over what callbacks appended: with 3 tweens copied and one added meanwhile, index 3
    // is kept without being stepped.
    for (std::size_t i = now.size(); i < list.size(); ++i) keep.push_back(list[i]);
    list = std::move(keep);
}

int Tweens::Kill(const Transform* target) {
    int stopped = 0;
    for (auto& t : running())
        if (!t->killed_ && target && t->target_.get() == target) {
            t->Kill();
            ++stopped;
        }
    return stopped;
}

int Tweens::count() {
    return static_cast<int>(running().size());
}
void Tweens::KillAll() {
    running().clear();
}

}  // namespace engine
