#pragma once
// A two-dimensional fish: animation commands fan out to the sprite-sheet animations of its object
// and children; the first animation stands for all when asked.
#include <string>
#include <vector>

#include "game/scene/SpriteFrameAnimation.h"

namespace Fishing {

class Fish2D : public engine::Behaviour {
public:
    Fish2D() = default;
    Fish2D(const Fish2D& other) : Behaviour(other) {}
    ENGINE_CLONEABLE(Fish2D)

    // The first animation's speed; setting it sets every animation's.
    float Speed() const;
    void SetSpeed(float v);
    bool HasAnimName(const std::string& a) const;
    void PlayAnim(const std::string& animName);
    bool IsAnimPlaying(const std::string& a) const;
    float GetAnimationDuration(const std::string& a) const;
    // Empty without animations.
    std::string GetCurrentAnimationName() const;

    // Live animations, in the order they were found.
    std::vector<SpriteFrameAnimation*> animations() const;
    // The animations found when the object first became active.
    std::vector<engine::Ref<SpriteFrameAnimation>> mAnimations;

protected:
    void awake() override;

private:
    SpriteFrameAnimation* first() const;
};

}  // namespace Fishing
