/*
 * Three components that poll a fish model each frame and start or hide things at set points.
 * FishMoveEffectPlayer and FishMoveTool look up their clips and particle systems once in start;
 * each update then turns the playing clip's time into a frame number and compares it with frame
 * lists loaded from the asset. Particles are played directly, while sounds, impacts and residual
 * effects go through script calls that may destroy the caller. FishMoveEffects uses no clip: it
 * alternates between waiting to show its objects and watching one of them for a jump.
 */
#include "game/scene/FishMoveEffects.h"

#include <algorithm>
#include <cmath>

#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/scene/AnimFrames.h"
#include "game/scene/Fields.h"

namespace Fishing {

ENGINE_REGISTER_COMPONENT(FishMoveEffectPlayer);
ENGINE_REGISTER_COMPONENT(FishMoveTool);
ENGINE_REGISTER_COMPONENT(FishMoveEffects);

namespace {
// The initialiser registers the loaders as a side effect while static data is set up; the value
// itself carries nothing.
const bool kFields = [] {
    fields::registerLoader<FishMoveEffectPlayer>([](FishMoveEffectPlayer& c, const fields::json& f,
                                                    const engine::AssetResolver& r) {
        fields::read(f, "_ParentGO", c._ParentGO, r);
        fields::read(f, "_LeftEffect1Parent", c._LeftEffect1Parent, r);
        fields::read(f, "_RightEffect1Parent", c._RightEffect1Parent, r);
        fields::read(f, "_OtherEffectParent", c._OtherEffectParent, r);
        fields::read(f, "_LeftEffect2Parent", c._LeftEffect2Parent, r);
        fields::read(f, "_RightEffect2Parent", c._RightEffect2Parent, r);
        fields::read(f, "_ResetEffect1Frame", c._ResetEffect1Frame);
        fields::read(f, "_ResetIdle2EffectFrame", c._ResetIdle2EffectFrame);
        fields::read(f, "_MoveAnimName", c._MoveAnimName);
        fields::read(f, "_EffectIdList", c._EffectIdList);
        fields::read(f, "_EffectIdle2IdList", c._EffectIdle2IdList);
        fields::read(f, "_RightEffectFrames", c._RightEffectFrames);
        fields::read(f, "_LeftEffectFrames", c._LeftEffectFrames);
        fields::read(f, "_OtherEffectFrames", c._OtherEffectFrames);
        fields::read(f, "_RightLEffectFrames", c._RightLEffectFrames);
        fields::read(f, "_LeftLEffectFrames", c._LeftLEffectFrames);
        fields::read(f, "_Idle2LEffectFrames", c._Idle2LEffectFrames);
        fields::read(f, "_Idle2EffectFrames", c._Idle2EffectFrames);
        // Each element pairs one sound id with its own frame list, so several sounds can share a
        // frame.
        fields::readList(f, "_SoundEffects", c._SoundEffects, [](const fields::json& e, const std::string&) {
            FishMoveEffectPlayer::sounds s;
            fields::read(e, "soundId", s.soundId);
            fields::read(e, "frames", s.frames);
            return s;
        });
        fields::read(f, "_NeetReset", c._NeetReset);
        fields::read(f, "_PlayEffect", c._PlayEffect);
        fields::read(f, "_PlayLEffect", c._PlayLEffect);
        fields::read(f, "_PlayIlde2LEffect", c._PlayIlde2LEffect);
        fields::read(f, "_PlayIdle2Effect", c._PlayIdle2Effect);
        fields::read(f, "_PlayIdleSpecialEffect", c._PlayIdleSpecialEffect);
        // This is also running state of idle2LEffect: an asset that loads it as true makes the
        // first frame 0 clear the played flag.
        fields::read(f, "_Idle2NeedReset", c._Idle2NeedReset);
    });
    fields::registerLoader<FishMoveTool>(
        [](FishMoveTool& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "IdleName", c.IdleName);
            fields::read(f, "EffectObj", c.EffectObj, r);
            fields::read(f, "EffectList", c.EffectList);
            fields::read(f, "ZhenPingId", c.ZhenPingId);
            fields::read(f, "ZhenPingList", c.ZhenPingList);
            fields::read(f, "_IsEffectPlay", c._IsEffectPlay);
            fields::read(f, "IsZhenPing", c.IsZhenPing);
            fields::read(f, "IsShowEffObj", c.IsShowEffObj);
            // A clip frame number despite its name: FishMoveTool::update compares it with the
            // current frame, not with seconds.
            fields::read(f, "EffObjTime", c.EffObjTime);
        });
    fields::registerLoader<FishMoveEffects>(
        [](FishMoveEffects& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "_EffectObjects", c._EffectObjects, r);
            fields::read(f, "_ResetTime", c._ResetTime);
            fields::read(f, "_Width", c._Width);
            fields::read(f, "_Height", c._Height);
        });
    return true;
}();
}  // namespace

using ROZazuvi::LuaScriptManager;

namespace {
constexpr const char* kPlaySound = "LCriAudioMgr.PlaySound";
constexpr const char* kShowEffect = "LImpackMgr.ShowEffect";
constexpr const char* kShowResidualEffects = "LEffectMgr.ShowResidualEffects";

bool contains(const std::vector<int>& frames, int f) {
    return std::find(frames.begin(), frames.end(), f) != frames.end();
}

// The particle systems of the object and its active descendants.
std::vector<engine::Ref<engine::ParticleSystem>> systemsUnder(engine::GameObject* parent) {
    std::vector<engine::Ref<engine::ParticleSystem>> out;
    out.reserve(16);
    if (parent)
        for (auto* ps : parent->GetComponentsInChildren<engine::ParticleSystem>(false)) out.emplace_back(ps);
    return out;
}

// A system destroyed after the list was taken leaves an empty Ref, which is skipped.
void playAll(const std::vector<engine::Ref<engine::ParticleSystem>>& systems) {
    for (const auto& ref : systems)
        if (auto* ps = ref.get()) ps->Play();
}

// The frame of a playing state, or nothing: the state is not playing, or its clip is shorter than
// one frame, whose marks never fire.
bool playingFrame(engine::Animation* anim, const std::string& state, ClipFrame& out) {
    // A null component is an ordinary input here: FishMoveTool passes its animation on unchecked.
    if (!anim || state.empty() || !anim->IsPlaying(state)) return false;
    const engine::AnimationState* s = anim->GetState(state);
    if (!s) return false;
    out = clipFrame(*s);
    return out.total != 0;
}
}  // namespace

// --- FishMoveEffectPlayer ----------------------------------------------------------------------------

void FishMoveEffectPlayer::start() {
    mAnimComp = gameObject()->GetComponent<engine::Animation>();
    // The lists are taken once, so a system that is inactive now, or is added later, is not played
    // by this component.
    mLeftEffectList1 = systemsUnder(_LeftEffect1Parent.get());
    mRightEffectList1 = systemsUnder(_RightEffect1Parent.get());
    mOtherEffectList = systemsUnder(_OtherEffectParent.get());
    mLeftEffectList2 = systemsUnder(_LeftEffect2Parent.get());
    mRightEffectList2 = systemsUnder(_RightEffect2Parent.get());
    engine::Animation* anim = mAnimComp.get();
    // An absent state is stored as an empty name, which makes update skip that clip's branch
    // without asking the animation again.
    mMoveState = anim && anim->GetState(_MoveAnimName) ? _MoveAnimName : std::string();
    mMoveIdle2State = anim && anim->GetState(kIdle2) ? std::string(kIdle2) : std::string();
}

// The move clip is asked first, so while both clips play, as in a blend, only the move effects
// run.
void FishMoveEffectPlayer::update() {
    engine::Animation* anim = mAnimComp.get();
    if (!anim) return;
    ClipFrame at;
    if (!mMoveState.empty() && anim->IsPlaying(mMoveState)) {
        if (!playingFrame(anim, mMoveState, at)) return;
        // False means that a script destroyed this component, so no member may be read after it.
        // The last call of each branch needs no such check because nothing follows it.
        if (_PlayEffect && !moveEffect(at.frame)) return;
        if (_PlayLEffect) moveLEffect(at.frame);
    } else if (!mMoveIdle2State.empty() && anim->IsPlaying(mMoveIdle2State)) {
        if (!playingFrame(anim, mMoveIdle2State, at)) return;
        if (_PlayIdle2Effect) idle2Effect(at.frame);
        if (_PlayIlde2LEffect) idle2LEffect(at.frame, at.total);
    }
}

// Handles the move clip's particles and sounds for frame f. With a reset frame of 20 and a left
// mark at 5, the first game frame on 5 plays the particles and sets the flag, a second game frame
// on 5 is held back, and frame 21 clears the flag for the next pass. _NeetReset set to true turns
// this clearing off.
bool FishMoveEffectPlayer::moveEffect(int f) {
    if (f > _ResetEffect1Frame && !_NeetReset) _IsLeftPlaying = _IsRightPlaying = _IsSoundPlaying = false;
    if (!_IsRightPlaying && contains(_RightEffectFrames, f) && _RightEffect1Parent) {
        if (_PlayIdleSpecialEffect) {
            if (!PlayEffectManager(_RightEffect1Parent.get(), _ParentGO.get())) return false;
        } else {
            playAll(mRightEffectList1);
            _IsRightPlaying = true;
        }
    }
    if (!_IsLeftPlaying && contains(_LeftEffectFrames, f) && _LeftEffect1Parent) {
        if (_PlayIdleSpecialEffect) {
            _IsLeftPlaying = true;
            if (!PlayEffectManager(_LeftEffect1Parent.get(), _ParentGO.get())) return false;
        } else {
            playAll(mLeftEffectList1);
            _IsLeftPlaying = true;
        }
    }
    if (contains(_OtherEffectFrames, f) && _OtherEffectParent) playAll(mOtherEffectList);
    // The flag is tested once, before the loop, so all sounds marked for the same frame start
    // together; after that no sound starts until the flag is cleared.
    if (!_IsSoundPlaying) {
        engine::Ref<FishMoveEffectPlayer> self(this);
        // The loop walks a copy because a played sound's script may destroy this component, and
        // its list with it; self then tells whether members may still be used.
        auto entries = _SoundEffects;
        for (const auto& s : entries) {
            if (s.soundId == 0 || !contains(s.frames, f)) continue;
            _IsSoundPlaying = true;
            LuaScriptManager::Instance().TryCall(kPlaySound, s.soundId);
            if (!self) return false;
        }
    }
    return true;
}

bool FishMoveEffectPlayer::moveLEffect(int f) {
    // The left and right flags are shared with moveEffect, which has already run for this frame
    // when both switches are on. Clearing the idle_2 flag here also lets that effect play again
    // after a move clip.
    if (f > _ResetEffect1Frame && !_NeetReset)
        _IsLeftPlaying = _IsRightPlaying = _IsLeftLEffectPlaying = _IsRightLEffectPlaying =
            _IsIdle2LEffectPlaying = false;
    if (!_IsRightLEffectPlaying && contains(_RightLEffectFrames, f)) {
        // Set before the scripts run, since the component may be gone when they return.
        _IsRightLEffectPlaying = true;
        if (!showEffects(_EffectIdList)) return false;
    }
    if (!_IsLeftLEffectPlaying && contains(_LeftLEffectFrames, f)) {
        _IsLeftLEffectPlaying = true;
        if (!showEffects(_EffectIdList)) return false;
    }
    return true;
}

// One flag covers both sides, so the right and left particles start together and are re-armed
// together, past their own reset frame.
void FishMoveEffectPlayer::idle2Effect(int f) {
    if (f > _ResetIdle2EffectFrame && !_NeetReset) _IsIlde2Effectplay = false;
    if (_IsIlde2Effectplay || !contains(_Idle2EffectFrames, f)) return;
    if (_RightEffect2Parent) playAll(mRightEffectList2);
    if (_LeftEffect2Parent) playAll(mLeftEffectList2);
    _IsIlde2Effectplay = true;
}

bool FishMoveEffectPlayer::idle2LEffect(int f, int n) {
    // With n = 90, frame 71 is the first to arm the reset (90 - 71 = 19, while 90 - 70 = 20 is not
    // below 20). Frame 0 then clears both flags before the marks are tested, so a mark on frame 0
    // itself can still fire.
    if (f == 0 && _Idle2NeedReset) _IsIdle2LEffectPlaying = _Idle2NeedReset = false;
    if (!_IsIdle2LEffectPlaying && contains(_Idle2LEffectFrames, f)) {
        _IsIdle2LEffectPlaying = true;
        if (!showEffects(_EffectIdle2IdList)) return false;
    }
    // Armed in the last 20 frames, carried out at frame 0 of the next pass: once a pass.
    if (n - f < 20 && !_Idle2NeedReset) _Idle2NeedReset = true;
    return true;
}

bool FishMoveEffectPlayer::PlayEffectManager(engine::GameObject* targetObj, engine::GameObject* ObjParent) {
    engine::Ref<FishMoveEffectPlayer> self(this);
    LuaScriptManager::Instance().TryCall(kShowResidualEffects, targetObj, ObjParent);
    return static_cast<bool>(self);
}

bool FishMoveEffectPlayer::showEffects(const std::vector<int>& ids) {
    engine::Ref<FishMoveEffectPlayer> self(this);
    // The parameter refers to a member list, which would die with the component in the middle of
    // the loop; the copy outlives it.
    auto list = ids;
    for (int id : list) {
        if (id <= 0) continue;
        LuaScriptManager::Instance().TryCall(kShowEffect, id);
        if (!self) return false;
    }
    return true;
}

// --- FishMoveTool ------------------------------------------------------------------------------------

void FishMoveTool::start() {
    mAnimComp = gameObject()->GetComponent<engine::Animation>();
    mEffectObj = systemsUnder(EffectObj.get());
    engine::Animation* anim = mAnimComp.get();
    mMoveState = anim && anim->GetState(IdleName) ? IdleName : std::string();
}

void FishMoveTool::update() {
    ClipFrame at;
    if (mMoveState.empty() || !playingFrame(mAnimComp.get(), mMoveState, at)) return;
    int f = at.frame;
    // Frame 60 itself does not re-arm, 61 does. The three parts below share this test but have
    // their own switches.
    bool rearm = f > kRearmFrame;
    if (_IsEffectPlay) {
        if (rearm) _IsLeftPlaying = false;
        if (!_IsLeftPlaying && contains(EffectList, f))
            if (engine::GameObject* obj = EffectObj.get()) {
                // Activation comes before Play because the hiding step below may have switched the
                // object off in an earlier pass.
                for (const auto& ref : mEffectObj) {
                    if (auto* ps = ref.get()) {
                        obj->SetActive(true);
                        ps->Play();
                    }
                }
                _IsLeftPlaying = true;
            }
    }
    if (IsShowEffObj) {
        if (rearm) IsShowEffObjPlay = false;
        // Zero or a negative EffObjTime turns the hiding off.
        if (!IsShowEffObjPlay && EffObjTime > 0 && f == EffObjTime)
            if (engine::GameObject* obj = EffectObj.get()) obj->SetActive(false);
    }
    if (IsZhenPing) {
        // Re-arms the particle flag as well as the shake's, so the first part is also released
        // when only this one clears it.
        if (rearm) _IsLeftPlaying = _IsRightLEffectPlaying = false;
        if (!_IsRightLEffectPlaying && contains(ZhenPingList, f)) {
            _IsRightLEffectPlaying = true;
            // This is the last statement to run, so no check is needed that the component survived
            // the script.
            if (ZhenPingId > 0) LuaScriptManager::Instance().TryCall(kShowEffect, ZhenPingId);
        }
    }
}

// --- FishMoveEffects ---------------------------------------------------------------------------------

void FishMoveEffects::start() {
    mShouldReset = false;
    // Each live entry overwrites mFirstObj, so the last live one is the object whose movement
    // update watches. With no live entry it stays unset and update does nothing.
    for (const auto& ref : _EffectObjects) {
        if (auto* go = ref.get()) {
            go->SetActive(false);
            mFirstObj = go->transform();
        }
    }
}

void FishMoveEffects::setAll(bool active) {
    // Switches a copy, so a change to the member list during activation cannot disturb the loop.
    auto list = _EffectObjects;
    for (const auto& ref : list)
        if (auto* go = ref.get()) go->SetActive(active);
}

// Two phases share mCurTime: hidden, it counts up to _ResetTime; shown, it spaces the position
// checks. It goes back to zero whenever either limit is passed.
void FishMoveEffects::update() {
    engine::Transform* first = mFirstObj.get();
    if (!first) return;
    mCurTime += engine::Time::deltaTime();
    if (!mShouldReset) {
        if (mCurTime > _ResetTime) {
            mCurTime = 0;
            mShouldReset = true;
            setAll(true);
            // Fetched through the Ref again, as `first` was taken before the objects were
            // activated. This position is the base for the first jump check.
            if (auto* t = mFirstObj.get()) mPosCache = t->position();
        }
        return;
    }
    if (mCurTime <= kCheckInterval) return;
    mCurTime = 0;
    engine::Vector3 p = first->position();
    // The distance is the one covered since the previous check, per axis and not in total. With
    // _Width = 80, going from x = 10 to 95 (85) hides the group, while 10 to 90 (exactly 80) does
    // not.
    if (std::fabs(p.x - mPosCache.x) > static_cast<float>(_Width) ||
        std::fabs(p.y - mPosCache.y) > static_cast<float>(_Height)) {
        mShouldReset = false;
        setAll(false);
    }
    // Updated after every check, so slow movement never adds up to a jump.
    mPosCache = p;
}

}  // namespace Fishing
