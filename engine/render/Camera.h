#pragma once
// A camera renders the scene into the screen or, when it has a target texture, into that texture.
// It looks along its local +z axis with +y up; viewport points run from (0, 0) at the bottom left
// to (1, 1) at the top right, with z the distance in front of the camera in world units.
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

    bool orthographic = false;
    // Half the view's height in world units (orthographic cameras).
    float orthographicSize = 5.0f;
    // Vertical field of view in degrees (perspective cameras).
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    // The layers the camera renders, one bit a layer (all by default).
    int cullingMask = -1;

    // The first enabled camera on an active object tagged "MainCamera"; null when there is none.
    static Camera* main();

    // Width over height: as set, else of the target texture, else of the screen.
    float aspect() const;
    void setAspect(float value) { aspect_ = value; }
    void ResetAspect() { aspect_ = 0; }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

private:
    Ref<RenderTexture> target_;
    float aspect_ = 0;  // 0: derived
};

}  // namespace engine
