#pragma once
// The runtime that plays a converted document: stages of side-by-side tracks, tracks of clips
// ordered by start time, and the clip kinds that act on the fish's assets or send game events.
// Everything here is rebuilt from the records each time a stage is created or replayed.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/AnimationCurve.h"
#include "game/fishanim/AnimBehaviour.h"
#include "game/fishanim/AnimModel.h"

namespace engine {
class Animation;
class Animator;
}  // namespace engine

namespace Fishing::FishAnim {

class AnimDirector;

class AnimClip : public AnimBehaviour {
public:
    AnimClip(float start, float duration, int repeat, std::string asset, AnimDirector* director);

    void ShiftOffsetTime(float offset) { offsetTime += offset; }
    bool WithinFrontScope(float t) const { return t >= StartBound(); }
    bool WithinBehindScope(float t) const { return t < EndBound(); }
    void ExecuteExitCommand() { isExecuteExitCommand = true; }

    float startTime = 0;
    float duration = 0;
    float endTime = 0;
    float offsetTime = 0;
    int _type = 0;
    std::string assetId;
    bool isExecuteExitCommand = false;
    AnimDirector* director = nullptr;

protected:
    void _Update(float deltaTime, float time) override;
    float StartBound() const {
        return startTime + offsetTime + duration * static_cast<float>(repeatIndex - 1);
    }
    float EndBound() const { return endTime + offsetTime + duration * static_cast<float>(repeatIndex - 1); }
    engine::GameObject* Target() const;
};

class AnimTransformClip : public AnimClip {
public:
    using AnimClip::AnimClip;
    FAVector3Ptr position;
    FAVector3Ptr rotation;
    FAVector3Ptr scale;
    bool actChanged = false;
    bool active = false;

protected:
    void _Awake() override;
};

class AnimAnimationClip : public AnimClip {
public:
    using AnimClip::AnimClip;
    float blendInDuration = 0;
    float blendOutDuration = 0;
    std::string clipName;
    engine::Ref<engine::Animation> animComp;
    std::vector<engine::Ref<engine::Animation>> animComps;

protected:
    void _Awake() override;
    void _Exit() override;
};

class AnimAnimatorClip : public AnimClip {
public:
    using AnimClip::AnimClip;
    std::string stateName;
    engine::Ref<engine::Animator> animComp;
    std::vector<engine::Ref<engine::Animator>> animComps;

protected:
    void _Awake() override;
    void _Exit() override;
};

class AnimTweenTransformClip : public AnimClip {
public:
    using AnimClip::AnimClip;
    std::shared_ptr<Vector3DataParam> fromParam;
    std::shared_ptr<Vector3DataParam> toParam;
    int transformType = TWEEN_TRANSFORM_TYPE::POSITION;
    std::shared_ptr<AnimationCurve> animationCurve;
    int ease = 0;
    int rotateMode = 0;

    // The rotate mode to use: the stored one when it is 0 to 3, otherwise 1.
    int GetRotateMode() const { return rotateMode >= 0 && rotateMode <= 3 ? rotateMode : 1; }
    static engine::AnimationCurve getCurce(const std::vector<KeyFrame>& keyFrames);

protected:
    void _Awake() override;
};

class AnimEventClip : public AnimClip {
public:
    AnimEventClip(float start, std::string key, AnimDirector* director);
    std::string eventKey;

protected:
    void _Awake() override;
};

class AnimTrack : public AnimBehaviour {
public:
    // Throws AnimDataError when a clip cannot be built from its record.
    AnimTrack(std::shared_ptr<Track> record, AnimDirector* owner);

    std::shared_ptr<Track> track;
    std::unique_ptr<std::vector<std::unique_ptr<AnimClip>>> clips;
    AnimDirector* director = nullptr;

protected:
    void _Update(float deltaTime, float time) override;
    void _Exit() override { clips.reset(); }
};

class AnimStage : public AnimBehaviour {
public:
    AnimStage(std::shared_ptr<Stage> record, AnimDirector* owner);

    const std::string& GetStageName() const { return stage->name; }
    void LoadAllTrackAssets();
    bool CheckAssetsLoadCompleted();

    std::shared_ptr<Stage> stage;
    bool isLoading = false;
    bool isLoaded = false;
    std::unique_ptr<std::vector<std::unique_ptr<AnimTrack>>> tracks;
    AnimDirector* director = nullptr;

protected:
    void _Update(float deltaTime, float time) override;
    void _Exit() override { tracks.reset(); }
    void _Reset() override { BuildTracks(); }

private:
    void BuildTracks();
};

// The vector a parameter stands for: its own value, or the vector object of the data entry it
// references (shared, so later in-place changes are seen).
FAVector3Ptr ResolveVector(const AnimDirector& director, const std::shared_ptr<Vector3DataParam>& param);

}  // namespace Fishing::FishAnim
