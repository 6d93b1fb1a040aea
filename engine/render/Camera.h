#pragma once
// A camera renders the scene into the screen or, when it has a target texture, into that texture.
#include "engine/core/Behaviour.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class Camera : public Behaviour {
public:
    Camera() = default;
    Camera(const Camera&) = default;
    ENGINE_CLONEABLE(Camera)

    // Null when the camera renders to the screen, or when its texture has been destroyed.
    RenderTexture* targetTexture() const { return target_.get(); }
    void setTargetTexture(RenderTexture* texture) { target_ = Ref<RenderTexture>(texture); }

private:
    Ref<RenderTexture> target_;
};

}  // namespace engine
