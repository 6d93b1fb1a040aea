/*
 * Passes play and speed commands to every live sprite animation gathered in awake, while each
 * question about speed, clip or duration is answered by the first one gathered. While the list is
 * empty, commands do nothing and queries return 0, false or an empty string.
 */
#include "game/scene/Fish2D.h"

#include "engine/core/GameObject.h"

namespace Fishing {

ENGINE_REGISTER_COMPONENT(Fish2D);

void Fish2D::awake() {
    mAnimations.clear();
    for (auto* a : gameObject()->GetComponentsInChildren<SpriteFrameAnimation>(false))
        mAnimations.emplace_back(a);
}

// The result is a snapshot of raw pointers with dead entries left out, so use it at once rather
// than keeping it across frames.
std::vector<SpriteFrameAnimation*> Fish2D::animations() const {
    std::vector<SpriteFrameAnimation*> out;
    for (const auto& a : mAnimations)
        if (a) out.push_back(a.get());
    return out;
}

SpriteFrameAnimation* Fish2D::first() const {
    return mAnimations.empty() ? nullptr : mAnimations.front().get();
}

float Fish2D::Speed() const {
    auto* a = first();
    return a ? a->Speed() : 0.f;
}

void Fish2D::SetSpeed(float v) {
    for (auto* a : animations()) a->SetSpeed(v);
}

bool Fish2D::HasAnimName(const std::string& name) const {
    auto* a = first();
    return a && a->HasAnimation(name);
}

void Fish2D::PlayAnim(const std::string& animName) {
    for (auto* a : animations()) a->Play(animName, 1, -1);
}

bool Fish2D::IsAnimPlaying(const std::string& name) const {
    auto* a = first();
    return a && a->IsPlaying() && a->CurrentClip() == name;
}

float Fish2D::GetAnimationDuration(const std::string& name) const {
    auto* a = first();
    return a ? a->GetAnimationDuration(name) : 0.f;
}

std::string Fish2D::GetCurrentAnimationName() const {
    auto* a = first();
    return a ? a->CurrentClip() : std::string();
}

}  // namespace Fishing
