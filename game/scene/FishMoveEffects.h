#pragma once
// Effects tied to frames of a fish model's clip animations (frames of 1/30 s within the clip): the
// move clip's and "idle_2"'s particles, residual and impact effects and sounds; a smaller variant for
// one move clip with a screen shake and an object hidden at a frame; and a trail group shown after a
// delay and hidden again when the fish jumps. Played flags keep an effect from starting again on the
// game frames that fall on one animation frame until the clip passes its re-arming frame.
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Behaviour.h"
#include "engine/render/ParticleSystem.h"

namespace Fishing {

class FishMoveEffectPlayer : public engine::Behaviour {
public:
    static constexpr const char* kIdle2 = "idle_2";
    struct sounds {
        int soundId = 0;
        std::vector<int> frames;
    };

    FishMoveEffectPlayer() = default;
    FishMoveEffectPlayer(const FishMoveEffectPlayer& other) = default;
    ENGINE_CLONEABLE(FishMoveEffectPlayer)

    engine::Ref<engine::GameObject> _ParentGO;
    engine::Ref<engine::GameObject> _LeftEffect1Parent, _RightEffect1Parent, _OtherEffectParent,
        _LeftEffect2Parent, _RightEffect2Parent;
    int _ResetEffect1Frame = 0;
    int _ResetIdle2EffectFrame = 0;
    std::string _MoveAnimName;
    std::vector<int> _EffectIdList, _EffectIdle2IdList;
    std::vector<int> _RightEffectFrames, _LeftEffectFrames, _OtherEffectFrames, _RightLEffectFrames,
        _LeftLEffectFrames, _Idle2LEffectFrames, _Idle2EffectFrames;
    std::vector<sounds> _SoundEffects;
    bool _NeetReset = false;
    bool _PlayEffect = false;
    bool _PlayLEffect = false;
    bool _PlayIlde2LEffect = false;
    bool _PlayIdle2Effect = false;
    bool _PlayIdleSpecialEffect = false;
    bool _Idle2NeedReset = false;

    // Played flags, as the rules set and clear them.
    bool _IsLeftPlaying = false, _IsRightPlaying = false, _IsSoundPlaying = false,
         _IsLeftLEffectPlaying = false, _IsRightLEffectPlaying = false, _IsIdle2LEffectPlaying = false,
         _IsIlde2Effectplay = false;

protected:
    void start() override;
    void update() override;

private:
    using Systems = std::vector<engine::Ref<engine::ParticleSystem>>;
    // Each returns false once a script it called has destroyed this component.
    bool moveEffect(int f);
    bool moveLEffect(int f);
    void idle2Effect(int f);
    bool idle2LEffect(int f, int n);
    bool PlayEffectManager(engine::GameObject* targetObj, engine::GameObject* ObjParent);
    bool showEffects(const std::vector<int>& ids);

    engine::Ref<engine::Animation> mAnimComp;
    std::string mMoveState, mMoveIdle2State;  // names of the states found at start; empty when none
    Systems mLeftEffectList1, mRightEffectList1, mLeftEffectList2, mRightEffectList2, mOtherEffectList;
};

class FishMoveTool : public engine::Behaviour {
public:
    // Frames above this re-arm the effects.
    static constexpr int kRearmFrame = 60;

    FishMoveTool() = default;
    FishMoveTool(const FishMoveTool& other) = default;
    ENGINE_CLONEABLE(FishMoveTool)

    std::string IdleName;
    engine::Ref<engine::GameObject> EffectObj;
    std::vector<int> EffectList;
    int ZhenPingId = 0;
    std::vector<int> ZhenPingList;
    bool _IsEffectPlay = false;
    bool IsZhenPing = false;
    bool IsShowEffObj = false;
    int EffObjTime = 0;

    bool _IsLeftPlaying = false, _IsRightLEffectPlaying = false, IsShowEffObjPlay = false;

protected:
    void start() override;
    void update() override;

private:
    engine::Ref<engine::Animation> mAnimComp;
    std::string mMoveState;
    std::vector<engine::Ref<engine::ParticleSystem>> mEffectObj;
};

class FishMoveEffects : public engine::Behaviour {
public:
    static constexpr float kCheckInterval = 0.02f;

    FishMoveEffects() = default;
    FishMoveEffects(const FishMoveEffects& other) = default;
    ENGINE_CLONEABLE(FishMoveEffects)

    std::vector<engine::Ref<engine::GameObject>> _EffectObjects;
    float _ResetTime = 1.5f;
    int _Width = 80;
    int _Height = 50;

    bool shown() const { return mShouldReset; }

protected:
    void start() override;
    void update() override;

private:
    void setAll(bool active);

    bool mShouldReset = false;
    float mCurTime = 0;
    engine::Ref<engine::Transform> mFirstObj;
    engine::Vector3 mPosCache{0, 0, 0};
};

}  // namespace Fishing
