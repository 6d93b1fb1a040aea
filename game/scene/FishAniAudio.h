#pragma once
// Sounds at marked frames of a fish model's clip animations, handed to the script function
// "LCriAudioMgr.PlaySound" with the sound id. `FishAniAudio` turns marks (frames at 30 a second)
// into times and follows each state's own time through loops, ping-pong and reverse play, firing
// every mark once per crossing; `FishAniAudioNew` is the older one that watches the playing state's
// frame number and fires when it lands within two frames after a mark.
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Behaviour.h"
#include "engine/lua/LuaRef.h"

namespace engine::lua {
class LuaState;
}

namespace Fishing {

struct ASounds {
    std::string aniName;
    int soundId = 0;  // 0: none
    std::vector<int> frames;
};

class FishAniAudio : public engine::Behaviour {
public:
    static constexpr float kTimeEpsilon = 0.0001f;
    static constexpr float kConfigFrameRate = 30.f;
    static constexpr const char* kPlaySoundFuncName = "LCriAudioMgr.PlaySound";

    struct SoundTrack {
        std::string AniName;
        int SoundId = 0;
        bool HasState = false;  // the state of that name was found (it is looked up by name each frame)
        std::vector<float> TriggerTimes;
        std::vector<bool> Triggered;
        float PrevTime = -kTimeEpsilon;
        bool Playing = false;
        bool Reverse = false;
    };

    FishAniAudio() = default;
    FishAniAudio(const FishAniAudio& other)
        : Behaviour(other), _anim(other._anim), mySounds(other.mySounds) {}
    ENGINE_CLONEABLE(FishAniAudio)

    // The cycle time of a state time T in a state of length L under the wrap mode.
    static float CycleTime(float T, float L, engine::WrapMode mode);

    engine::Ref<engine::Animation> _anim;
    std::vector<ASounds> mySounds;

    const std::vector<SoundTrack>& tracks() const { return mTracks; }
    bool hasUnresolvedState() const { return mHasUnresolvedState; }

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    int clipCount() const;
    void buildTracks();
    void bindTrack(SoundTrack& track, const ASounds& config);
    static void resetTrack(SoundTrack& track);
    // These return false once a script that played a sound has destroyed this component.
    bool updateTrack(SoundTrack& track);
    bool fireRange(SoundTrack& track, float a, float b);
    bool playSound(int soundId);
    void cachePlaySound();

    std::vector<SoundTrack> mTracks;
    int mCachedClipCount = -1;
    bool mHasUnresolvedState = false;
    engine::lua::LuaState* mLuaState = nullptr;
    engine::lua::LuaFunction mPlaySoundFunc;
};

class FishAniAudioNew : public engine::Behaviour {
public:
    FishAniAudioNew() = default;
    FishAniAudioNew(const FishAniAudioNew& other)
        : Behaviour(other), _animObj(other._animObj), mySounds(other.mySounds) {}
    ENGINE_CLONEABLE(FishAniAudioNew)

    engine::Ref<engine::GameObject> _animObj;
    std::vector<ASounds> mySounds;

    int lastFrame() const { return mLastFrame; }
    bool isMarkFrame() const { return mIsMarkFrame; }

protected:
    void onEnable() override;
    void update() override;

private:
    int mLastFrame = 0;
    bool mIsMarkFrame = true;
    std::string mMoveState;
    engine::Ref<engine::Animation> _anim;
};

}  // namespace Fishing
