/*
 * Plays the records of a stage: a stage builds its tracks, a track builds one runtime clip per
 * playable record, and time flows down from stage to track to clip through Update. The tracks of a
 * stage run side by side, and a clip acts when the track's local time reaches its start. Ending
 * travels the other way: clips exit first, a track exits once no clip is open, and the stage once
 * no track is. Tracks and clips are freed on exit and built again from the records on reset. The
 * director, held as a plain pointer throughout, supplies assets, data entries and events.
 */
#include "game/fishanim/AnimRuntime.h"

#include <fmt/format.h>

#include <sstream>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaState.h"
#include "game/fishanim/AnimDirector.h"
#include "game/fishanim/AnimManager.h"

namespace Fishing::FishAnim {

// Gives null for a missing parameter, and the parameter's own vector, which may also be null, when
// it is no reference or names no entry. A named entry must pass both the cast and the type code
// and hold a vector, otherwise this throws. The result is the entry's own object and not a copy,
// so writing through it changes the entry for every holder.
FAVector3Ptr ResolveVector(const AnimDirector& director, const std::shared_ptr<Vector3DataParam>& param) {
    if (!param) return nullptr;
    if (!param->reference || param->dataName.empty()) return param->value;
    auto* entry = dynamic_cast<DataVector3*>(director.GetData(param->dataName).get());
    if (!entry || entry->type != DataType::Vector3 || !entry->value)
        throw AnimDataError("vector parameter references \"" + param->dataName +
                            "\", which is no vector entry");
    return entry->value;
}

// ---- clips ----

AnimClip::AnimClip(float start, float length, int repeat, std::string asset, AnimDirector* owner)
    : AnimBehaviour(repeat),
      startTime(start),
      duration(length),
      endTime(start + length),
      assetId(std::move(asset)),
      director(owner) {}

// Here t is the track's local time, not the clip's. The bounds move by one duration per repeat:
// with start 2, duration 3 and no offset, repeat index 1 covers 2 to 5 and index 2 covers 5 to 8.
void AnimClip::_Update(float deltaTime, float t) {
    if (t < StartBound()) return;
    Awake();
    BehaviourUpdate(deltaTime, t);
    // The behaviour update may itself have closed the clip, and a closed clip must not reach
    // Exit() or a repeat below.
    if (isExited) return;
    // A positive duration ends by time alone and ignores the exit command. With zero or negative
    // duration only the command ends the clip, and one given during Awake() above already counts
    // in this same update.
    const bool ended = duration > 0 ? t >= EndBound() : isExecuteExitCommand;
    if (!ended) return;
    // The track's time keeps running, so a repeat is made by raising repeatIndex, which shifts
    // both bounds. Clearing isAwaked lets the clip's start action run again. AnimTrack builds its
    // clips with a repeat count of 1, which goes straight to Exit().
    if (repeatCount >= 2 && repeatIndex < repeatCount) {
        localTime = 0;
        ++repeatIndex;
        isAwaked = false;
        isPaused = false;
    } else {
        Exit();
    }
}

engine::GameObject* AnimClip::Target() const {
    return director ? director->GetAsset(assetId) : nullptr;
}

namespace {

engine::Vector3 Vec(const FAVector3& v) {
    return {v.x, v.y, v.z};
}

}  // namespace

// The whole effect happens once, at the start; the duration only keeps the clip open afterwards. A
// null vector leaves that part of the transform as it was.
void AnimTransformClip::_Awake() {
    auto* target = Target();
    if (!target) return;
    if (position) AnimManager::SetPosition(target, position->x, position->y, position->z);
    if (rotation) target->transform()->setLocalEulerAngles(Vec(*rotation));
    if (scale) target->transform()->setLocalScale(Vec(*scale));
    if (actChanged) target->SetActive(active);
}

namespace {

// Acts on the target's own component (kept in `own`), then on every one of the target and its
// shown descendants, the target's own included again (kept in `all`).
template <class C, class F>
void EachComponent(engine::GameObject* target, engine::Ref<C>& own, std::vector<engine::Ref<C>>& all,
                   F&& act) {
    // The own component is acted on twice, so the action passed in must bear being repeated on the
    // same component.
    own = engine::Ref<C>(target->GetComponent<C>());
    if (own) act(*own);
    for (auto* c : target->GetComponentsInChildren<C>(false)) {
        all.emplace_back(c);
        act(*c);
    }
}

}  // namespace

void AnimAnimationClip::_Awake() {
    auto* target = Target();
    if (!target) return;
    // Must come before the component walk, which takes in shown objects only and would pass over a
    // hidden target.
    target->SetActive(true);
    if (!clipName.empty())
        EachComponent(target, animComp, animComps, [this](engine::Animation& anim) {
            if (anim.GetState(clipName)) anim.CrossFade(clipName, blendInDuration);
        });
    // A negative duration means start and finish at once: AnimClip::_Update tests this command
    // right after Awake().
    if (duration < 0) ExecuteExitCommand();
}

// Stops the animation only when no blend-out is set; with a positive blendOutDuration it is left
// playing. The handles are tested for null because the components were collected at the start of
// the clip, and they are dropped here so that a later start collects them afresh.
void AnimAnimationClip::_Exit() {
    auto stop = [this](engine::Animation* anim) {
        if (anim && anim->GetState(clipName) && blendOutDuration <= 0) anim->Stop();
    };
    stop(animComp.get());
    animComp = {};
    for (auto& anim : animComps) stop(anim.get());
    animComps.clear();
}

void AnimAnimatorClip::_Awake() {
    auto* target = Target();
    if (!target) return;
    target->SetActive(true);
    // Switching the animator off and on starts its state machine afresh before the state plays.
    if (!stateName.empty())
        EachComponent(target, animComp, animComps, [this](engine::Animator& animator) {
            animator.setEnabled(false);
            animator.setEnabled(true);
            animator.Play(stateName);
        });
    if (duration < 0) ExecuteExitCommand();
}

// Leaves the animators switched off, unlike the animation clip, which only stops playback. The
// next animator clip on the same target switches them on again in its _Awake.
void AnimAnimatorClip::_Exit() {
    if (auto* animator = animComp.get()) animator->setEnabled(false);
    animComp = {};
    for (auto& animator : animComps)
        if (animator) animator->setEnabled(false);
    animComps.clear();
}

engine::AnimationCurve AnimTweenTransformClip::getCurce(const std::vector<KeyFrame>& keyFrames) {
    std::vector<engine::Keyframe> keys;
    for (const auto& k : keyFrames) {
        engine::Keyframe key(k.time, k.value, k.inTangent, k.outTangent);
        key.inWeight = k.inWeight;
        key.outWeight = k.outWeight;
        // Keeps the low two bits, so that the cast gets 0 to 3 whatever the record holds: 2 stays
        // 2, while 6 becomes 2.
        key.weightedMode = static_cast<engine::WeightedMode>(k.weightedMode & 3);
        keys.push_back(key);
    }
    return engine::AnimationCurve(std::move(keys));
}

// References are resolved here, when the clip starts, so a data entry changed after the track was
// built still takes effect. A non-null target implies a director, since Target() returns null
// without one; the dereferences below rely on that.
void AnimTweenTransformClip::_Awake() {
    auto* target = Target();
    if (!target) return;
    target->SetActive(true);
    auto* tr = target->transform();
    const auto from = ResolveVector(*director, fromParam);
    const auto to = ResolveVector(*director, toParam);
    const engine::Vector3 fromV = from ? Vec(*from) : engine::Vector3{0, 0, 0};
    const engine::Vector3 toV = to ? Vec(*to) : engine::Vector3{0, 0, 0};
    const std::string fromName = fromParam ? fromParam->dataName : std::string();
    std::shared_ptr<engine::Tween> tween;
    switch (transformType) {
        case TWEEN_TRANSFORM_TYPE::SCALE: {
            const auto start = director->GetAssetVector(fromName, tr->localScale(), -1);
            tr->setLocalScale({start.x, start.y, start.z});
            tween = engine::Tweens::DOScale(tr, toV, duration);
            break;
        }
        case TWEEN_TRANSFORM_TYPE::ROTATION: {
            const auto start = director->GetAssetVector(fromName, tr->localEulerAngles(), -1);
            tr->setLocalEulerAngles({start.x, start.y, start.z});
            tween = engine::Tweens::DOLocalRotate(tr, toV, duration,
                                                  static_cast<engine::RotateMode>(GetRotateMode()));
            break;
        }
        case TWEEN_TRANSFORM_TYPE::POSITION: {
            engine::Vector3 start = fromV;
            // A start found by name replaces fromV. Without a name, or when the lookup yields
            // nothing, the resolved vector stands, or zero if there is none.
            if (!fromName.empty())
                if (auto pack = director->GetAssetVectorPos(target, fromName, -1))
                    start = {pack->x, pack->y, pack->z};
            AnimManager::SetPosition(target, start.x, start.y, start.z);
            // Only z is converted from the target's local space; x and y go to the move as they
            // stand.
            const float endZ = AnimDirector::LocalToWorldPosZ(target, toV.z);
            tween = engine::Tweens::DOMove(tr, {toV.x, toV.y, endZ}, duration);
            break;
        }
        default:
            // No tween exists for an unknown type, so the code below, which dereferences it, must
            // not be reached.
            return;
    }
    // A curve takes precedence over the ease number whenever the record has one.
    if (animationCurve)
        tween->SetEase(getCurce(animationCurve->keys));
    else
        tween->SetEase(ease);
    tween->SetAutoKill(true).Play();
    if (duration < 0) ExecuteExitCommand();
}

// Duration 0 means that this clip ends only through the exit command, which _Awake gives as its
// last step.
AnimEventClip::AnimEventClip(float start, std::string key, AnimDirector* owner)
    : AnimClip(start, 0, 1, {}, owner), eventKey(std::move(key)) {}

namespace {

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) parts.push_back(part);
    // getline yields no empty last part, so it is added here: "A." gives "A" and "", which still
    // counts as two parts for the caller. An empty text gives no parts.
    if (!s.empty() && s.back() == sep) parts.emplace_back();
    return parts;
}

}  // namespace

// Sends the event to the Lua Notifier. The part of eventName after the first dot is a key into
// NotifyConsts, whose text value is the name actually triggered; "X.PLAY_AUDIO" therefore looks up
// FISH_PLAY_SOUND. With no parameters only the director's id is sent. A single parameter names a
// data entry, whose text or integer value goes before the id; other kinds of entry, or several
// parameters, send nothing.
void AnimEventClip::_Awake() {
    auto ev = director ? director->GetEvent(eventKey) : nullptr;
    auto* state = AnimDirector::luaState() ? AnimDirector::luaState()() : nullptr;
    if (ev && state) {
        const auto parts = Split(Trim(ev->eventName), '.');
        if (parts.size() > 1) {
            const std::string key = parts[1] == "PLAY_AUDIO" ? "FISH_PLAY_SOUND" : parts[1];
            auto consts = state->GetTable("NotifyConsts");
            auto entry = consts.get<engine::lua::LuaRef>(key);
            if (entry.valid()) {
                if (entry.type() != LUA_TSTRING)
                    throw std::runtime_error("NotifyConsts." + key + " is not a text");
                const auto name = consts.get<std::string>(key);
                auto notifier = state->GetTable("Notifier");
                if (ev->paramLists.empty()) {
                    notifier.CallMethod("TriggerEvent", name, director->id);
                } else if (ev->paramLists.size() == 1) {
                    auto data = director->GetData(ev->paramLists[0]);
                    if (!data) {
                        // Logged once; the clip still ends so that its stage can finish.
                        engine::Debug::LogError("no such event : " + ev->paramLists[0]);
                    } else if (auto* text = dynamic_cast<DataString*>(data.get())) {
                        notifier.CallMethod("TriggerEventWith2Pram", name, text->value, director->id);
                    } else if (auto* number = dynamic_cast<DataInt*>(data.get())) {
                        notifier.CallMethod("TriggerEventWith2Pram", name, number->value, director->id);
                    }
                }
            }
        }
    }
    ExecuteExitCommand();
}

// ---- tracks ----

AnimTrack::AnimTrack(std::shared_ptr<Track> record, AnimDirector* owner)
    : track(std::move(record)),
      clips(std::make_unique<std::vector<std::unique_ptr<AnimClip>>>()),
      director(owner) {
    for (const auto& c : track->clips) {
        if (!c) continue;
        // The type code must agree with the record's class: the reference casts below throw
        // std::bad_cast on a mismatch.
        switch (c->type) {
            case ClipType::Transform: {
                auto& r = dynamic_cast<TransformClip&>(*c);
                auto clip = std::make_unique<AnimTransformClip>(r.start, r.duration, 1, r.asset, director);
                // Transform vectors are resolved now, while the track is built, so a bad reference
                // fails here and not during play. Changes made later inside the shared vector are
                // still seen when the clip starts.
                clip->position = ResolveVector(*director, r.position);
                clip->rotation = ResolveVector(*director, r.rotation);
                clip->scale = ResolveVector(*director, r.scale);
                clip->actChanged = r.changeAct;
                // With changeAct set but no active parameter, the clip hides its target.
                clip->active = r.active ? r.active->value : false;
                clips->push_back(std::move(clip));
                break;
            }
            case ClipType::Animation: {
                auto& r = dynamic_cast<AnimationClip&>(*c);
                if (!r.clipName) throw AnimDataError("animation clip " + r.name + " has no clip name");
                auto clip = std::make_unique<AnimAnimationClip>(r.start, r.duration, 1, r.asset, director);
                clip->clipName = r.clipName->value;
                // Negative blend times become 0, which _Exit reads as "stop at once".
                clip->blendInDuration = r.blendInDuration > 0 ? r.blendInDuration : 0;
                clip->blendOutDuration = r.blendOutDuration > 0 ? r.blendOutDuration : 0;
                clips->push_back(std::move(clip));
                break;
            }
            case ClipType::Animator: {
                auto& r = dynamic_cast<AnimatorClip&>(*c);
                if (!r.stateName) throw AnimDataError("animator clip " + r.name + " has no state name");
                auto clip = std::make_unique<AnimAnimatorClip>(r.start, r.duration, 1, r.asset, director);
                clip->stateName = r.stateName->value;
                clips->push_back(std::move(clip));
                break;
            }
            case ClipType::TweenTransform: {
                auto& r = dynamic_cast<TweenTransformClip&>(*c);
                auto clip =
                    std::make_unique<AnimTweenTransformClip>(r.start, r.duration, 1, r.asset, director);
                clip->transformType = r.tweenTransformType;
                // The parameters are passed on unresolved; the tween clip looks them up when it
                // starts.
                clip->fromParam = r.form;
                clip->toParam = r.to;
                clip->animationCurve = r.animationCurve;
                clip->ease = r.ease;
                clip->rotateMode = r.rotateMode;
                clips->push_back(std::move(clip));
                break;
            }
            case ClipType::Event: {
                auto& r = dynamic_cast<EventClip&>(*c);
                // The key "nil" marks an event clip without an event, for which no runtime clip is
                // made.
                if (r.eventKey != "nil")
                    clips->push_back(std::make_unique<AnimEventClip>(r.start, r.eventKey, director));
                break;
            }
            // Audio, particle and camera shake records also land here: their type number is logged
            // and the track goes on without them.
            default:
                engine::Debug::LogError(std::to_string(c->type));
                break;
        }
    }
}

// Looks for open clips before updating them, so the track exits one update after its last clip
// did. A track without clips exits on its first update. The null test matters because _Exit frees
// the list.
void AnimTrack::_Update(float deltaTime, float) {
    bool open = false;
    if (clips)
        for (const auto& c : *clips) open = open || !c->isExited;
    if (!open) {
        Exit();
        // Exit() has freed the clips, so the loop below must not run.
        return;
    }
    for (const auto& c : *clips)
        if (!c->isExited) c->Update(deltaTime, localTime);
}

// ---- stages ----

AnimStage::AnimStage(std::shared_ptr<Stage> record, AnimDirector* owner)
    : stage(std::move(record)), director(owner) {
    BuildTracks();
}

// Serves both construction and reset. The list is recreated if _Exit freed it, and fresh tracks
// resolve their transform references again, so a replay starts from the current data.
void AnimStage::BuildTracks() {
    if (!tracks) tracks = std::make_unique<std::vector<std::unique_ptr<AnimTrack>>>();
    tracks->clear();
    for (const auto& t : stage->tracks)
        if (t) tracks->push_back(std::make_unique<AnimTrack>(t, director));
}

void AnimStage::LoadAllTrackAssets() {}

// Only asks the director and starts no loading. A stage that lists no assets counts as loaded, and
// once isLoaded is set the assets are not asked about again.
bool AnimStage::CheckAssetsLoadCompleted() {
    if (isLoaded) return true;
    for (const auto& a : stage->assets)
        if (!director->CheckAssetLoadCompleted(a)) return false;
    isLoaded = true;
    return true;
}

// Tracks are updated before being tested, so the stage exits in the same update as its last track.
// If the last clip closes in update 10, track and stage both close in update 11.
void AnimStage::_Update(float deltaTime, float) {
    isAwaked = true;
    if (tracks) {
        bool open = false;
        for (const auto& t : *tracks) {
            t->Update(deltaTime, localTime);
            open = open || !t->isExited;
        }
        if (open) return;
    }
    Exit();
}

}  // namespace Fishing::FishAnim
