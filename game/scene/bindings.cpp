// What scripts see of the fishing battle: the registry, the fish and bullets it hands out, the hit
// circle of the area queries, and the interface element a bullet is shown in; and of the presentation
// components: sprite-sheet animations and the 2D fish over them, effect quality, drawing order,
// mirroring and spin, and the effect switch of skeletal clips.
#include "engine/core/Transform.h"
#include "engine/lua/Bind.h"
#include "engine/lua/ValueChecks.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIToolkit.h"
#include "game/scene/AnimationPlayers.h"
#include "game/scene/Bullet.h"
#include "game/scene/Collision.h"
#include "game/scene/EffectComponents.h"
#include "game/scene/Fish.h"
#include "game/scene/Fish2D.h"
#include "game/scene/FishAniAudio.h"
#include "game/scene/FishMoveEffects.h"
#include "game/scene/FishingSceneManager.h"
#include "game/scene/SpriteFrameAnimation.h"

namespace lua = engine::lua;
using Fishing::Bullet;
using Fishing::Fish;
using Fishing::FishingSceneManager;
using Fishing::ScriptTable;
using Fishing::Collision::Circle;

namespace {
using SFA = Fishing::SpriteFrameAnimation;

// A script listener of a component event, kept in the event so that the same function removes it.
template <class... A>
struct ScriptListener {
    lua::LuaFunction fn;
    // The event's arguments reach the script function in their order, and whatever the script
    // returns is dropped.
    void operator()(A... args) const { fn.Call(args...); }
};

// The events as scripts reach them: event("+", fn) adds a listener, event("-", fn) removes the one
// added last with that function.
template <class... A>
void changeListeners(engine::Event<A...>& event, const std::string& op, const lua::LuaFunction& fn) {
    if (op == "+") {
        // No check for a duplicate is made here: adding a function twice calls Add twice, and it
        // takes two removals to undo.
        event.Add(ScriptListener<A...>{fn});
    } else if (op == "-") {
        // The match is described by a predicate because two std::function objects cannot be
        // compared with each other. With f, g, f added in that order, one "-" with f takes out the
        // last entry and leaves f, g.
        event.RemoveLast([&](const typename engine::Event<A...>::Listener& l) {
            // target gives a null pointer when the stored callable has another type, which is how
            // listeners added from C++ are told from script ones and passed over. The type asked
            // for must be exactly the one given to Add, argument list included.
            auto* s = l.template target<ScriptListener<A...>>();
            return s && s->fn == fn;
        });
    } else {
        // Anything else, the empty string included, ends up here and leaves the listeners as they
        // were. For op "add" the text reads: event change must be "+" or "-", not "add".
        throw std::invalid_argument("event change must be \"+\" or \"-\", not \"" + op + "\"");
    }
}

// Component types only prefabs and authored fields create: named here so that every program that
// binds the scene keeps them.
void keepComponentTypes() {
    // A function-local static runs its initialiser on the first call and not again, so repeated
    // binding repeats no work. Naming the types through of<T>() is the point: the results are
    // thrown away and kept is not read, hence maybe_unused.
    static const bool kept [[maybe_unused]] = [] {
        (void)engine::ComponentType::of<Fishing::FishAniAudio>();
        (void)engine::ComponentType::of<Fishing::FishAniAudioNew>();
        (void)engine::ComponentType::of<Fishing::FishMoveEffectPlayer>();
        (void)engine::ComponentType::of<Fishing::FishMoveTool>();
        (void)engine::ComponentType::of<Fishing::FishMoveEffects>();
        (void)engine::ComponentType::of<Fishing::TimeBasedSkeletonAnimator>();
        (void)engine::ComponentType::of<Fishing::SkeletonAutoPlay>();
        (void)engine::ComponentType::of<Fishing::RoomSignSwitchAni>();
        (void)engine::ComponentType::of<Fishing::AnimationPlayer>();
        (void)engine::ComponentType::of<Fishing::UseGrabPass>();
        (void)engine::ComponentType::of<Fishing::MeshSortingOrder>();
        return true;
    }();
}
}  // namespace

// Each block opens one type on r and chains its members to it. The quoted names are what scripts
// use: a renamed C++ member is caught by the compiler, while a changed quoted name breaks scripts
// with no compile error. A property given one accessor has no setter here; a field is bound to the
// data member itself.
FISH_LUA_BINDINGS(Scene) {
    // Scripts build a circle with Circle.New(center, radius) and can hand it to the area queries
    // in place of three numbers. The radius is taken as given, with no range check at this point.
    r.beginValue<Circle>("Circle")
        .staticFunction("New",
                        [](engine::Vector2 center, float radius) {
                            return Circle{center, radius};
                        })
        .field("center", &Circle::center)
        .field("radius", &Circle::radius);

    // GetFishInArea and GetBestFishIdInArea are bound twice under one name: with x, y and radius,
    // or with a Circle. The lambdas spell out the argument list of each form. GetStagePos gets a
    // null camera when a script leaves that argument out; the default is written here because a
    // member pointer does not carry C++ default arguments.
    r.beginClass<FishingSceneManager, engine::Behaviour>("FishingSceneManager")
        .staticProperty("Instance", [] { return FishingSceneManager::Instance(); })
        .staticFunction("ReleaseInstance", [] { FishingSceneManager::ReleaseInstance(); })
        .property("WorldToStage", &FishingSceneManager::WorldToStage)
        .property("ScreenSize", &FishingSceneManager::ScreenSize)
        .property("FishCount", &FishingSceneManager::FishCount)
        .method("ToggleCollisionBoxes", &FishingSceneManager::ToggleCollisionBoxes)
        .method("GetStagePos", &FishingSceneManager::GetStagePos,
                lua::defaults(static_cast<engine::Camera*>(nullptr)))
        .method("StageToWorld", &FishingSceneManager::StageToWorld)
        .method("Reset", &FishingSceneManager::Reset)
        .method("AddFish", &FishingSceneManager::AddFish)
        .method("RemoveFish", &FishingSceneManager::RemoveFish)
        .method("RemoveAll", &FishingSceneManager::RemoveAll)
        .method("AddBullet", &FishingSceneManager::AddBullet)
        .method("RemoveBullet", &FishingSceneManager::RemoveBullet)
        .method("GetTouchedFish", &FishingSceneManager::GetTouchedFish)
        .method("GetFishInArea", [](FishingSceneManager& m, float x, float y,
                                    float radius) { return m.GetFishInArea(x, y, radius); })
        .method("GetFishInArea", [](FishingSceneManager& m, const Circle& c) { return m.GetFishInArea(c); })
        .method("GetBestFishIdInArea", [](FishingSceneManager& m, float x, float y,
                                          float radius) { return m.GetBestFishIdInArea(x, y, radius); })
        .method("GetBestFishIdInArea",
                [](FishingSceneManager& m, const Circle& c) { return m.GetBestFishIdInArea(c); });

    // No constructor is bound, unlike for Bullet, so this block gives scripts no way to make a
    // fish of their own. CreateCollider has two forms under one name: a target transform with a
    // bones string and a parameter table, or four numbers x, y, w, h. Assigning Mirror goes
    // through SetMirror, while Disposed can only be read.
    r.beginClass<Fish>("Fish")
        // Out parameters come back as results: x, y and the depth (a two-value read takes the first two).
        .method("GetCurrPos", [](const Fish& f, float& x, float& y, float& z) { f.GetCurrPos(x, y, z); })
        .method("CreateCollider", [](Fish& f, engine::Transform* target, const std::string& bones,
                                     const ScriptTable& params) { f.CreateCollider(target, bones, params); })
        .method("CreateCollider",
                [](Fish& f, float x, float y, float w, float h) { f.CreateCollider(x, y, w, h); })
        .method("RemoveCollider", &Fish::RemoveCollider)
        .method("GetWorldLockCenterPos", &Fish::GetWorldLockCenterPos)
        .method("GetLogicLockCenterPos", &Fish::GetLogicLockCenterPos)
        .method("TryGetLogicLockCenterPos", &Fish::TryGetLogicLockCenterPos)
        .method("SetMoveSpeedRate", &Fish::SetMoveSpeedRate)
        .method("SetCanMove", &Fish::SetCanMove)
        .method("SetPaused", &Fish::SetPaused)
        .method("SetMovementStateStr", &Fish::SetMovementStateStr)
        .method("SetSeaeelKill", &Fish::SetSeaeelKill)
        .method("SetInEntryState", &Fish::SetInEntryState)
        .method("SetMarsSkillDead", &Fish::SetMarsSkillDead)
        .method("SetFishModelReady", &Fish::SetFishModelReady)
        .method("SetNeedsLuaUpdate", &Fish::SetNeedsLuaUpdate)
        .property("Disposed", &Fish::Disposed)
        .property("Mirror", &Fish::Mirror, &Fish::SetMirror);

    // Scripts can make a bullet themselves, with no arguments; further data is passed afterwards
    // through Init and SetLoader.
    r.beginClass<Bullet>("Bullet")
        .constructor<>()
        .method("Init", &Bullet::Init)
        .method("SetLoader", &Bullet::SetLoader)
        .property("Disposed", &Bullet::Disposed);

    // None of the types touched by this call has a binding in this function, so without it nothing
    // here would refer to them.
    keepComponentTypes();

    // --- sprite-sheet frame animation ---
    r.beginValue<SFA::AnimationClip>("AnimationClip")
        .staticFunction("New", [] { return SFA::AnimationClip{}; })
        .field("name", &SFA::AnimationClip::name)
        .field("atlas", &SFA::AnimationClip::atlas)
        .field("spritePrefix", &SFA::AnimationClip::spritePrefix)
        .field("startIndex", &SFA::AnimationClip::startIndex)
        .field("frameCount", &SFA::AnimationClip::frameCount);
    r.beginValue<SFA::PlayAnimationContext>("PlayAnimationContext")
        .staticFunction("New", [] { return SFA::PlayAnimationContext{}; })
        .field("name", &SFA::PlayAnimationContext::name)
        .field("frameCount", &SFA::PlayAnimationContext::frameCount)
        .field("duration", &SFA::PlayAnimationContext::duration)
        .field("currTime", &SFA::PlayAnimationContext::currTime)
        .field("currFrame", &SFA::PlayAnimationContext::currFrame)
        .field("loop", &SFA::PlayAnimationContext::loop)
        .field("loopCount", &SFA::PlayAnimationContext::loopCount)
        .field("interval", &SFA::PlayAnimationContext::interval)
        .method("UpdateFPS", &SFA::PlayAnimationContext::UpdateFPS);
    // Defaults cover the last parameters: Play's last two become 1.0 and -1 when left out, Stop's
    // becomes true. Speed, FramePerSecond, IsPlaying and material run a setter when a script
    // assigns them; Fps, DefaultAnimation and the other fields are written straight into the
    // component, so no setter runs at that moment.
    r.beginClass<SFA, engine::Behaviour>("SpriteFrameAnimation")
        .method("Play", &SFA::Play, lua::defaults(1.0f, -1))
        .method("Stop", &SFA::Stop, lua::defaults(true))
        .method("HasAnimation", &SFA::HasAnimation)
        .method("GetAnimationDuration", &SFA::GetAnimationDuration)
        .property("FramePerSecond", &SFA::FramePerSecond, &SFA::SetFramePerSecond)
        .property("Speed", &SFA::Speed, &SFA::SetSpeed)
        .property("IsPlaying", &SFA::IsPlaying, &SFA::SetIsPlaying)
        .property("Frame", &SFA::Frame)
        .property("CurrentClip", &SFA::CurrentClip)
        .property("material", &SFA::material, &SFA::setMaterial)
        .field("Animations", &SFA::Animations)
        .field("DefaultAnimation", &SFA::DefaultAnimation)
        .field("Fps", &SFA::Fps)
        .field("PlayAutomatically", &SFA::PlayAutomatically)
        .field("IgnoreEngineTimeScale", &SFA::IgnoreEngineTimeScale)
        .field("showHitColor", &SFA::showHitColor)
        .method("OnAnimationEnd",
                [](SFA& a, const std::string& op, const lua::LuaFunction& fn) {
                    // The event is passed by reference, so the change lands in this component's
                    // own event; the exception for an unknown operator leaves through this call.
                    changeListeners(a.OnAnimationEnd, op, fn);
                })
        .method("OnAnimationLoopEnd", [](SFA& a, const std::string& op, const lua::LuaFunction& fn) {
            changeListeners(a.OnAnimationLoopEnd, op, fn);
        });

    // The C++ member animations appears to scripts as mAnimations and has no setter, so scripts
    // cannot assign the property as a whole.
    r.beginClass<Fishing::Fish2D, engine::Behaviour>("Fish2D")
        .property("Speed", &Fishing::Fish2D::Speed, &Fishing::Fish2D::SetSpeed)
        .method("HasAnimName", &Fishing::Fish2D::HasAnimName)
        .method("PlayAnim", &Fishing::Fish2D::PlayAnim)
        .method("IsAnimPlaying", &Fishing::Fish2D::IsAnimPlaying)
        .method("GetAnimationDuration", &Fishing::Fish2D::GetAnimationDuration)
        .method("GetCurrentAnimationName", &Fishing::Fish2D::GetCurrentAnimationName)
        .property("mAnimations", &Fishing::Fish2D::animations);

    // --- effect quality and drawing order ---
    using Fishing::EFxLevel;
    // Static for two reasons: the lambdas below use the list without capturing it, and they run
    // after this function has returned, when an ordinary local would be gone. Its entries must
    // stay in step with the enumeration that follows, or a level scripts can name would be missing
    // from the list given to requireEnum.
    static constexpr std::initializer_list<EFxLevel> kFxLevels = {
        EFxLevel::VeryLow, EFxLevel::Low, EFxLevel::Medium, EFxLevel::High, EFxLevel::Invalid};
    r.enumeration<Fishing::EFxLevel>("EFxLevel", {{"VeryLow", Fishing::EFxLevel::VeryLow},
                                                  {"Low", Fishing::EFxLevel::Low},
                                                  {"Medium", Fishing::EFxLevel::Medium},
                                                  {"High", Fishing::EFxLevel::High},
                                                  {"Invalid", Fishing::EFxLevel::Invalid}});
    r.beginValue<Fishing::FxLevel::FxItem>("FxItem")
        .field("fx", &Fishing::FxLevel::FxItem::fx)
        .field("priority", &Fishing::FxLevel::FxItem::priority);
    r.beginClass<Fishing::FxLevel, engine::Behaviour>("FxLevel")
        .staticProperty(
            "FxDeviceLevel", [] { return Fishing::FxLevel::FxDeviceLevel(); },
            [](Fishing::EFxLevel v) {
                // FxDeviceLevel() returns a reference, so the same call serves for reading and for
                // assigning. The level belongs to the class and not to one component. Should
                // requireEnum throw, the assignment does not happen and the old level stays.
                Fishing::FxLevel::FxDeviceLevel() =
                    engine::lua::requireEnum("FxLevel.FxDeviceLevel", v, kFxLevels);
            })
        .method("GetFxItem", &Fishing::FxLevel::GetFxItem)
        .method("SetFxLevel", [](Fishing::FxLevel& f, Fishing::EFxLevel v) {
            // Invalid is in the list as well, so the list does not bar it from reaching the
            // component.
            f.SetFxLevel(engine::lua::requireEnum("FxLevel.SetFxLevel", v, kFxLevels));
        });
    r.beginClass<Fishing::ParticleSortingOrder, engine::Behaviour>("ParticleSortingOrder")
        .method("SetOrders", &Fishing::ParticleSortingOrder::SetOrders)
        .method("ResetOrders", &Fishing::ParticleSortingOrder::ResetOrders);
    r.beginClass<Fishing::QKEffScaleFollower, engine::Behaviour>("QKEffScaleFollower")
        .method("SetScaleMirror", &Fishing::QKEffScaleFollower::SetScaleMirror)
        .field("trans", &Fishing::QKEffScaleFollower::trans);
    r.beginClass<Fishing::AutoRotate, engine::Behaviour>("AutoRotate")
        .method("SetAnimPause", &Fishing::AutoRotate::SetAnimPause);

    // --- effects switched with skeletal clips ---
    r.beginClass<Fishing::SkeletonClipEffectController, engine::Behaviour>("SkeletonClipEffectController")
        .method("SetClipEffect", &Fishing::SkeletonClipEffectController::SetClipEffect)
        .method("Idle", &Fishing::SkeletonClipEffectController::Idle)
        .field("ins", &Fishing::SkeletonClipEffectController::ins)
        .field("plays", &Fishing::SkeletonClipEffectController::plays)
        .field("in_trails", &Fishing::SkeletonClipEffectController::in_trails);
}
