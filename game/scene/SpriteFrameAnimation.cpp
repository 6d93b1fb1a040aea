/*
 * Plays named runs of sprites on the renderer of the same object. At start each clip's sprites are
 * looked up once into a table by name; Play copies one entry into the playing context and resets
 * its clock. Each update then scales the frame time, lets the context turn elapsed time into a
 * frame index, and swaps the sprite when that index changes. The end of a pass reaches the
 * listeners from update, which also clears the playing flag after the last pass. Play finds no
 * clip before start has filled the table.
 */
#include "game/scene/SpriteFrameAnimation.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/scene/Fields.h"

namespace Fishing {

ENGINE_REGISTER_COMPONENT(SpriteFrameAnimation);

namespace {
// The constant exists so that the loader is registered during static initialization. The strings
// are the keys looked up in the authored data and have to match it.
const bool kFields = fields::registerLoader<SpriteFrameAnimation>(
    [](SpriteFrameAnimation& c, const fields::json& f, const engine::AssetResolver& r) {
        fields::readList(f, "Animations", c.Animations, [&](const fields::json& e, const std::string&) {
            SpriteFrameAnimation::AnimationClip clip;
            fields::read(e, "name", clip.name);
            fields::read(e, "atlas", clip.atlas, r);
            fields::read(e, "spritePrefix", clip.spritePrefix);
            fields::read(e, "startIndex", clip.startIndex);
            fields::read(e, "frameCount", clip.frameCount);
            return clip;
        });
        fields::read(f, "DefaultAnimation", c.DefaultAnimation);
        fields::read(f, "Fps", c.Fps);
        fields::read(f, "PlayAutomatically", c.PlayAutomatically);
        fields::read(f, "IgnoreEngineTimeScale", c.IgnoreEngineTimeScale);
        fields::read(f, "showHitColor", c.showHitColor);
    });
}  // namespace

namespace {
// One pass at `fps` frames a second; with no rate the pass never ends.
float passDuration(int frameCount, int fps) {
    // Zero is handled apart from the division: a clip with frames then has an infinite pass and
    // stays on frame 0. Otherwise 12 frames at 24 a second last 0.5 s.
    if (fps == 0) return frameCount > 0 ? INFINITY : 0.f;
    return static_cast<float>(frameCount) / static_cast<float>(fps);
}
}  // namespace

// The elapsed time is kept, so the frame shown can jump. With 8 frames at 8 a second, 0.5 s is
// frame 4; after a change to 4 a second the same time is frame 2.
void SpriteFrameAnimation::PlayAnimationContext::UpdateFPS(int fps) {
    if (frameCount <= 0) return;
    duration = passDuration(frameCount, fps);
    interval = duration / static_cast<float>(frameCount);
}

engine::Sprite* SpriteFrameAnimation::PlayAnimationContext::Step(float delta, bool& passEnded) {
    passEnded = false;
    // A counted run that is finished must be restarted through Play, which clears loopCount.
    // Endless runs have a negative loop and never meet this test.
    if (frameCount == 0 || (loop > 0 && loopCount == loop)) throw std::logic_error("Logic Error");
    currTime += delta;
    if (currTime > duration) {
        passEnded = true;
        // A single pass holds its last frame and leaves loopCount alone; update sees passEnded and
        // stops the run.
        if (loop == 0) {
            currFrame = frameCount - 1;
            return sprites[currFrame].get();
        }
        // Saturates, since an endless run could otherwise overflow the counter.
        if (loopCount < INT_MAX) ++loopCount;
        if (loopCount == loop) {
            currFrame = frameCount - 1;
            return sprites[currFrame].get();
        }
        // Keeps the overshoot so the rhythm holds across passes: with 8 frames at 8 a second,
        // 0.875 + 0.375 = 1.25 s wraps to 0.25 s, which is frame 2. A delta longer than several
        // passes still counts as one.
        currTime = std::fmod(currTime, duration);
    }
    float index = std::trunc(currTime / interval);
    // Written as a negated comparison so that NaN fails too, along with times a full interval or
    // more below zero.
    if (!(index >= 0)) throw std::out_of_range("Index was outside the bounds of the array.");
    // A time exactly equal to the duration does not end the pass above and gives index frameCount,
    // hence the clamp to the last frame.
    currFrame = index >= static_cast<float>(frameCount) ? frameCount - 1 : static_cast<int>(index);
    return sprites[currFrame].get();
}

// Only settings and speed are copied. Listeners, looked-up sprites, the renderer and the playing
// state stay at their defaults, and the copy's own start fills in what it needs.
SpriteFrameAnimation::SpriteFrameAnimation(const SpriteFrameAnimation& other)
    : Behaviour(other),
      Animations(other.Animations),
      DefaultAnimation(other.DefaultAnimation),
      Fps(other.Fps),
      PlayAutomatically(other.PlayAutomatically),
      IgnoreEngineTimeScale(other.IgnoreEngineTimeScale),
      showHitColor(other.showHitColor),
      mTimeScale(other.mTimeScale) {}

std::string SpriteFrameAnimation::FrameName(const std::string& prefix, int index) {
    return fmt::format("{}{:02d}", prefix, index);
}

void SpriteFrameAnimation::start() {
    // Set before Play below, which derives the pass duration from it.
    mFramePerSecond = Fps;
    mRenderer = gameObject()->GetComponent<engine::SpriteRenderer>();
    for (const auto& clip : Animations) {
        // Checked before the vector is sized, so an oversized count allocates nothing.
        if (clip.frameCount > MaxFrameCount) {
            engine::Debug::LogError(fmt::format(
                "SpriteFrameAnimation: the clip \"{}\" asks for {} frames, more than the {} a clip can hold; "
                "it is left out",
                clip.name, clip.frameCount, MaxFrameCount));
            continue;
        }
        // A negative count becomes an empty clip. Without an atlas the entries stay null but still
        // count as frames, so the timing is unchanged.
        std::vector<engine::Ref<engine::Sprite>> frames(clip.frameCount > 0 ? clip.frameCount : 0);
        engine::SpriteAtlas* atlas = clip.atlas.get();
        for (int i = 0; i < static_cast<int>(frames.size()); ++i)
            if (atlas) frames[i] = atlas->GetSprite(FrameName(clip.spritePrefix, i));
        // When two clips share a name, the later one replaces the earlier.
        mSprites[clip.name] = std::move(frames);
    }
    if (PlayAutomatically && !Animations.empty())
        Play(DefaultAnimation ? *DefaultAnimation : Animations.front().name, 1, -1);
}

void SpriteFrameAnimation::Play(const std::string& animationName, float timeScale, int loop) {
    auto it = mSprites.find(animationName);
    // An unknown name ends the current animation and puts its first frame back.
    if (it == mSprites.end()) {
        Stop(true);
        return;
    }
    mPlaying = true;
    mContext.name = animationName;
    mContext.sprites = it->second;
    mContext.frameCount = static_cast<int>(it->second.size());
    mContext.currTime = 0;
    mContext.currFrame = 0;
    mContext.loop = loop;
    mContext.loopCount = 0;
    mContext.duration = passDuration(mContext.frameCount, mFramePerSecond);
    mContext.interval =
        mContext.frameCount > 0 ? mContext.duration / static_cast<float>(mContext.frameCount) : 0;
    mTimeScale = timeScale;
}

void SpriteFrameAnimation::Stop(bool resetToFirstFrame) {
    // After a run has ended by itself this returns early, so its last frame stays visible even
    // when a reset is asked for.
    if (!mPlaying) return;
    mPlaying = false;
    if (resetToFirstFrame) showFirstFrame();
}

void SpriteFrameAnimation::showFirstFrame() {
    if (mContext.sprites.empty()) return;
    if (auto* r = mRenderer.get())
        if (engine::Sprite* first = mContext.sprites.front().get()) r->setSprite(first);
}

bool SpriteFrameAnimation::HasAnimation(const std::string& animationName) const {
    return mSprites.count(animationName) != 0;
}

float SpriteFrameAnimation::GetAnimationDuration(const std::string& animationName) const {
    auto it = mSprites.find(animationName);
    // The length is for speed 1. A zero rate gives 0 here, although the playing context treats
    // such a pass as infinite.
    if (it == mSprites.end() || mFramePerSecond == 0) return 0;
    return static_cast<float>(it->second.size()) / static_cast<float>(mFramePerSecond);
}

void SpriteFrameAnimation::SetFramePerSecond(int fps) {
    mFramePerSecond = fps;
    mContext.UpdateFPS(fps);
}

engine::Material* SpriteFrameAnimation::material() {
    auto* r = mRenderer.get();
    return r ? r->material() : nullptr;
}

void SpriteFrameAnimation::setMaterial(engine::Material* m) {
    if (auto* r = mRenderer.get()) r->setMaterial(m);
}

void SpriteFrameAnimation::update() {
    if (!mPlaying || mTimeScale == 0) return;
    float delta =
        (IgnoreEngineTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime()) * mTimeScale;
    int before = mContext.currFrame;
    // Lets the code after a listener call tell whether this component still exists before it
    // touches a member.
    const engine::Ref<SpriteFrameAnimation> self = this;
    try {
        bool passEnded = false;
        engine::Sprite* sprite = mContext.Step(delta, passEnded);
        // The renderer is left alone while the index stays the same; a null sprite keeps the
        // previous picture.
        if (sprite && mContext.currFrame != before)
            if (auto* r = mRenderer.get()) r->setSprite(sprite);
        if (!passEnded) return;
        // Copies: a listener may play another animation, or destroy this component.
        std::string name = mContext.name;
        if (mContext.loop == 0) {
            OnAnimationEnd.Invoke(name);
            if (self) mPlaying = false;
        } else {
            OnAnimationLoopEnd.Invoke(name, mContext.loopCount);
            if (self && mContext.loop == mContext.loopCount) mPlaying = false;
        }
    } catch (...) {
        // Playing is cleared so that a failing run, such as a clip without frames, is logged once
        // and not on every update.
        if (self) mPlaying = false;
        engine::logException("SpriteFrameAnimation.Update", std::current_exception());
    }
}

}  // namespace Fishing
