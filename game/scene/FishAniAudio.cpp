/*
 * Watches a model's animation every frame and calls a script function with a sound id when
 * playback reaches a marked frame. FishAniAudio turns its configured sounds into tracks of trigger
 * times; each update folds a state's running time into its cycle and fires the marks in the span
 * covered since the previous update. FishAniAudioNew compares the current frame number with the
 * marks directly. A script call may destroy the component, after which no member may be touched.
 */
#include "game/scene/FishAniAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/scene/AnimFrames.h"
#include "game/scene/Fields.h"

namespace Fishing {

ENGINE_REGISTER_COMPONENT(FishAniAudio);
ENGINE_REGISTER_COMPONENT(FishAniAudioNew);

namespace {
std::vector<ASounds> readSounds(const fields::json& f) {
    std::vector<ASounds> out;
    fields::readList(f, "mySounds", out, [](const fields::json& e, const std::string&) {
        ASounds s;
        fields::read(e, "aniName", s.aniName);
        fields::read(e, "soundId", s.soundId);
        fields::read(e, "frames", s.frames);
        return s;
    });
    return out;
}
const bool kFields = [] {
    fields::registerLoader<FishAniAudio>(
        [](FishAniAudio& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "_anim", c._anim, r);
            if (fields::find(f, "mySounds")) c.mySounds = readSounds(f);
        });
    fields::registerLoader<FishAniAudioNew>(
        [](FishAniAudioNew& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "_animObj", c._animObj, r);
            if (fields::find(f, "mySounds")) c.mySounds = readSounds(f);
        });
    return true;
}();
}  // namespace

using engine::WrapMode;
using ROZazuvi::LuaScriptManager;

// --- FishAniAudio ------------------------------------------------------------------------------------

float FishAniAudio::CycleTime(float T, float L, WrapMode mode) {
    if (L <= kTimeEpsilon) return 0;
    if (mode == WrapMode::PingPong) {
        // The time is folded into a there-and-back period, then mirrored about L: with L = 2 and T
        // = 3 the period is 4 and the result is 2 - |3 - 2| = 1.
        float period = 2 * L;
        float t = T - period * std::floor(T / period);
        return L - std::fabs(std::clamp(t, 0.f, period) - L);
    }
    // Using floor keeps negative times in range: T = -0.5 with L = 2 gives -0.5 + 2 = 1.5. The
    // clamp absorbs rounding at the ends.
    if (mode == WrapMode::Loop) return std::clamp(T - L * std::floor(T / L), 0.f, L);
    return std::clamp(T, 0.f, L);
}

int FishAniAudio::clipCount() const {
    auto* anim = _anim.get();
    return anim ? anim->GetClipCount() : 0;
}

void FishAniAudio::onEnable() {
    buildTracks();
    // buildTracks returns early when the counts are unchanged, so the reset is repeated here to
    // start every enable with unfired marks.
    for (auto& t : mTracks) resetTrack(t);
    cachePlaySound();
}

void FishAniAudio::onDisable() {
    for (auto& t : mTracks) resetTrack(t);
}

void FishAniAudio::onDestroy() {
    mPlaySoundFunc.Dispose();
    mLuaState = nullptr;
}

void FishAniAudio::buildTracks() {
    int count = clipCount();
    if (count == mCachedClipCount && mySounds.size() == mTracks.size()) return;
    mCachedClipCount = count;
    mHasUnresolvedState = false;
    if (mTracks.size() != mySounds.size()) mTracks = std::vector<SoundTrack>(mySounds.size());
    for (std::size_t i = 0; i < mTracks.size(); ++i) bindTrack(mTracks[i], mySounds[i]);
    for (auto& t : mTracks) resetTrack(t);
}

void FishAniAudio::bindTrack(SoundTrack& track, const ASounds& config) {
    track.AniName = config.aniName;
    track.SoundId = config.soundId;
    auto* anim = _anim.get();
    track.HasState = !config.aniName.empty() && anim && anim->GetState(config.aniName);
    if (!track.HasState) mHasUnresolvedState = true;
    if (track.TriggerTimes.size() != config.frames.size()) {
        track.TriggerTimes.assign(config.frames.size(), 0.f);
        track.Triggered.assign(config.frames.size(), false);
    }
    // Frame 15 becomes 15 / 30 = 0.5 s; a negative frame counts as 0.
    for (std::size_t i = 0; i < config.frames.size(); ++i)
        track.TriggerTimes[i] = static_cast<float>(std::max(0, config.frames[i])) / kConfigFrameRate;
}

void FishAniAudio::resetTrack(SoundTrack& track) {
    track.Playing = false;
    std::fill(track.Triggered.begin(), track.Triggered.end(), false);
    track.Reverse = false;
    track.PrevTime = -kTimeEpsilon;
}

void FishAniAudio::update() {
    if (!_anim || mTracks.empty()) return;
    if (mHasUnresolvedState) {
        // With both counts unchanged only the unbound tracks are retried, which leaves the
        // progress of the others alone; a full rebuild resets every track.
        if (clipCount() == mCachedClipCount && mySounds.size() == mTracks.size()) {
            bool missing = false;
            for (std::size_t i = 0; i < mTracks.size(); ++i) {
                if (mTracks[i].HasState) continue;
                bindTrack(mTracks[i], mySounds[i]);
                missing = missing || !mTracks[i].HasState;
            }
            mHasUnresolvedState = missing;
        } else {
            buildTracks();
        }
    }
    for (std::size_t i = 0; i < mTracks.size(); ++i) {
        if (!_anim || !updateTrack(mTracks[i])) return;  // a sound's script may destroy the model
    }
}

bool FishAniAudio::updateTrack(SoundTrack& track) {
    if (!track.HasState || track.SoundId == 0 || track.TriggerTimes.empty()) return true;
    engine::Animation* anim = _anim.get();
    engine::AnimationState* state = anim->GetState(track.AniName);
    if (!state) return true;
    if (!anim->IsPlaying(track.AniName)) {
        track.Playing = false;
        return true;
    }
    float L = state->length;
    WrapMode mode = anim->EffectiveWrapMode(*state);
    float speed = state->speed;
    float t = CycleTime(state->time, L, mode);
    float s = std::max(std::fabs(speed) * engine::Time::deltaTime(), kTimeEpsilon);
    // The state has just been seen playing and has no previous time, so the span reaches back one
    // step. At t = 0.02 with a step of 0.033 it runs from 0 to 0.02, which catches a mark on frame
    // 0.
    if (!track.Playing) {
        track.Playing = true;
        std::fill(track.Triggered.begin(), track.Triggered.end(), false);
        track.Reverse = false;
        track.PrevTime = t;
        return fireRange(track, std::max(t - s, 0.f), t);
    }
    float prev = track.PrevTime;
    // Stored before firing, because the track may no longer exist once a sound has played.
    track.PrevTime = t;
    if (mode == WrapMode::Loop && prev > t + kTimeEpsilon && speed >= 0) {
        // The pass ended: the rest of it, then the start of the next.
        track.Reverse = false;
        // The tail counts only if one step could have reached the end. With L = 1, a step of 0.1
        // and times 0.95 then 0.05, marks from 0.95 to 1 fire first; after a jump back from 0.4
        // the tail stays silent.
        if (prev + s >= L && !fireRange(track, prev, L)) return false;
        std::fill(track.Triggered.begin(), track.Triggered.end(), false);
        return fireRange(track, 0, t);
    }
    bool backwards = t + kTimeEpsilon < prev;
    // A change of direction makes the marks eligible again, so a ping-pong state sounds them on
    // the way out and on the way back.
    if (backwards != track.Reverse) std::fill(track.Triggered.begin(), track.Triggered.end(), false);
    track.Reverse = backwards;
    return fireRange(track, std::min(prev, t), std::max(prev, t));
}

bool FishAniAudio::fireRange(SoundTrack& track, float a, float b) {
    float end = b + kTimeEpsilon;
    if (end < a) return true;
    for (std::size_t i = 0; i < track.TriggerTimes.size(); ++i) {
        float at = track.TriggerTimes[i];
        // Neighbouring spans share an end point, so the Triggered flag stops a mark at 0.5 from
        // sounding in both 0.4 to 0.5 and 0.5 to 0.6.
        if (track.Triggered[i] || at < a - kTimeEpsilon || at > end) continue;
        track.Triggered[i] = true;
        if (!playSound(track.SoundId)) return false;
    }
    return true;
}

void FishAniAudio::cachePlaySound() {
    engine::lua::LuaState* L = LuaScriptManager::Instance().LuaState();
    if (!L) return;
    // The function is tied to one Lua state, so a new state forces a fresh lookup; a failed lookup
    // is tried again on the next call.
    if (L == mLuaState && mPlaySoundFunc.valid()) return;
    mPlaySoundFunc.Dispose();
    mLuaState = L;
    mPlaySoundFunc = L->GetFunction(kPlaySoundFuncName);
    if (!mPlaySoundFunc.valid())
        engine::Debug::LogError(std::string("FishAniAudio: no Lua function ") + kPlaySoundFuncName);
}

// True means the component still exists, not that a sound was heard: a missing function also gives
// true.
bool FishAniAudio::playSound(int soundId) {
    cachePlaySound();
    if (!mPlaySoundFunc.valid()) return true;
    engine::Ref<FishAniAudio> self(this);
    engine::lua::LuaFunction fn = mPlaySoundFunc;  // the call may drop the cached one
    engine::runGuarded("FishAniAudio.PlaySound", [&] { fn.Call(soundId); });
    return static_cast<bool>(self);
}

// --- FishAniAudioNew ---------------------------------------------------------------------------------

void FishAniAudioNew::onEnable() {
    if (auto* go = _animObj.get()) _anim = go->GetComponent<engine::Animation>();
}

void FishAniAudioNew::update() {
    engine::Animation* anim = _anim.get();
    if (!anim || anim->GetClipCount() == 0) return;
    const engine::AnimationState* playing = nullptr;
    for (const auto& s : anim->states()) {
        if (anim->IsPlaying(s.name)) {
            playing = &s;
            break;
        }
    }
    if (!playing) return;
    mMoveState = playing->name;
    int current = clipFrame(*playing).frame;
    // After a mark sounds, the component stays quiet until the frame is more than 3 away from it.
    // A mark at 10 heard at 11 mutes 12 and 13; frame 14 arms it again.
    if (std::abs(static_cast<long long>(current) - mLastFrame) > 3)
        mIsMarkFrame = true;
    else if (!mIsMarkFrame)
        return;
    engine::Ref<FishAniAudioNew> self(this);
    // The arming test is not repeated inside the loop, so several entries for a playing state can
    // sound in the same frame, though only one mark from each.
    for (std::size_t c = 0; c < mySounds.size(); ++c) {
        const ASounds& config = mySounds[c];
        if (!anim->IsPlaying(config.aniName)) continue;
        for (int f : config.frames) {
            long long d = static_cast<long long>(current) - f;
            if (d < 0 || d > 2 || config.soundId == 0) continue;
            mIsMarkFrame = false;
            mLastFrame = f;
            LuaScriptManager::Instance().TryCall(FishAniAudio::kPlaySoundFuncName, config.soundId);
            if (!self) return;  // the script destroyed the model
            break;
        }
        anim = _anim.get();
        if (!anim) return;
    }
}

}  // namespace Fishing
