#pragma once
// Sprite-sheet frame animation: named runs of sprites taken from atlases by "<prefix><index:00>",
// played on the sprite renderer of the same object at a frame rate and speed, with pass counting and
// listeners of the end of a pass and of the animation.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/render/Sprites.h"

namespace Fishing {

class SpriteFrameAnimation : public engine::Behaviour {
public:
    struct AnimationClip {
        std::string name;
        engine::Ref<engine::SpriteAtlas> atlas;
        std::string spritePrefix;
        int startIndex = 0;  // authored; frame names always count from 00
        int frameCount = 0;
    };

    // The state of the current (or last) animation.
    struct PlayAnimationContext {
        std::string name;
        std::vector<engine::Ref<engine::Sprite>> sprites;
        int frameCount = 0;
        float duration = 0;
        float currTime = 0;
        int currFrame = 0;
        int loop = 0;  // 0: one pass, n > 0: n passes, negative: endless
        int loopCount = 0;
        float interval = 0;

        // Recomputes `duration` and `interval` for a new frame rate when there are frames.
        void UpdateFPS(int fps);
        // Advances by `delta`; the sprite to show (may be null) and whether a pass ended. Fails with
        // "Logic Error" without frames or past the last of a counted run.
        engine::Sprite* Step(float delta, bool& passEnded);
    };

    using AnimationEndDelegate = engine::Event<const std::string&>;
    using AnimationLoopEndDelegate = engine::Event<const std::string&, int>;

    // The most frames one clip holds (over a minute at 60 frames a second); a clip asking for more
    // is left out at start instead of reserving its table.
    static constexpr int MaxFrameCount = 4096;

    SpriteFrameAnimation() = default;
    SpriteFrameAnimation(const SpriteFrameAnimation& other);
    ENGINE_CLONEABLE(SpriteFrameAnimation)

    // The frame sprite name of index i: the prefix and i with at least two digits.
    static std::string FrameName(const std::string& prefix, int index);

    void Play(const std::string& animationName, float timeScale = 1, int loop = -1);
    void Stop(bool resetToFirstFrame = true);
    bool HasAnimation(const std::string& animationName) const;
    float GetAnimationDuration(const std::string& animationName) const;

    int FramePerSecond() const { return mFramePerSecond; }
    void SetFramePerSecond(int fps);
    float Speed() const { return mTimeScale; }
    void SetSpeed(float v) { mTimeScale = v; }
    bool IsPlaying() const { return mPlaying; }
    void SetIsPlaying(bool v) { mPlaying = v; }
    int Frame() const { return mContext.currFrame; }
    const std::string& CurrentClip() const { return mContext.name; }
    // The renderer's own material (null without a renderer).
    engine::Material* material();
    void setMaterial(engine::Material* m);
    const PlayAnimationContext& context() const { return mContext; }

    AnimationEndDelegate OnAnimationEnd;
    AnimationLoopEndDelegate OnAnimationLoopEnd;
    std::vector<AnimationClip> Animations;
    // Absent: the first clip starts by itself; present but empty: no clip matches.
    std::optional<std::string> DefaultAnimation;
    int Fps = 24;
    bool PlayAutomatically = true;
    bool IgnoreEngineTimeScale = true;
    bool showHitColor = true;

protected:
    void start() override;
    void update() override;

private:
    void showFirstFrame();

    int mFramePerSecond = 0;
    float mTimeScale = 1;
    std::map<std::string, std::vector<engine::Ref<engine::Sprite>>> mSprites;
    engine::Ref<engine::SpriteRenderer> mRenderer;
    PlayAnimationContext mContext;
    bool mPlaying = false;
};

}  // namespace Fishing
