#pragma once
// A camera renders the scene into the screen or, when it has a target texture, into that texture.
// It looks along its local +z axis with +y up; viewport points run from (0, 0) at the bottom left
// to (1, 1) at the top right, with z the distance in front of the camera in world units.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/RenderTexture.h"

namespace engine {

// What the camera clears its target to before it draws.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// What a camera is for: the game's own, or an editor's scene view or preview.
enum class CameraType { Game = 1, SceneView = 2, Preview = 4 };
// "Game", "SceneView", "Preview"; the number for any other value.
std::string cameraTypeName(CameraType type);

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
    CameraType cameraType = CameraType::Game;
    // The layers the camera renders, one bit a layer (all by default).
    int cullingMask = -1;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // The colour a solid-colour clear fills the target with.
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
    // The part of the target the camera draws into, in fractions of the target (0..1 each).
    Rect rect{0, 0, 1, 1};

    // `rect` in pixels of the target texture, or of the screen.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // The enabled cameras of the loaded scenes, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    // The first enabled camera on an active object tagged "MainCamera"; null when there is none.
    static Camera* main();

    // Width over height: as set, else of the target texture, else of the screen.
    float aspect() const;
    void setAspect(float value) { aspect_ = value; }
    void ResetAspect() { aspect_ = 0; }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Ref<RenderTexture> target_;
    float aspect_ = 0;  // 0: derived

public:
    // ---- far-plane corners (what screen-space ray marches start from)
    // The world positions of the far clip plane's corners at viewport (0, 0), (1, 0), (0, 1) and
    // (1, 1), in this order.
    std::array<Vector3, 4> FarPlaneCorners() const;

public:
    // --- matrices set from outside, copying, and what mirrored views need ---
    // World to an OpenGL-style eye space (looking down -z): the transform's, or the one set.
    Matrix4x4 worldToCameraMatrix() const;
    void setWorldToCameraMatrix(const Matrix4x4& matrix);
    // Back to the transform's.
    void ResetWorldToCameraMatrix() { customView_ = false; }
    // The projection for the camera's aspect: from its lens settings, or the one set.
    Matrix4x4 projectionMatrix() const;
    void setProjectionMatrix(const Matrix4x4& matrix);
    void ResetProjectionMatrix() { customProjection_ = false; }
    // Null unless set from outside (what the scene draws read).
    const Matrix4x4* customWorldToCameraMatrix() const { return customView_ ? &view_ : nullptr; }
    const Matrix4x4* customProjectionMatrix() const { return customProjection_ ? &projection_ : nullptr; }
    // The projection whose near plane is `clipPlane` (camera space: (n, d) with n . p + d = 0 on the
    // plane, n towards what stays visible); the far plane keeps its place only roughly.
    Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;
    // Every camera setting of `other` (lens, order, culling, clear, rect, type, target, matrices set
    // from outside, permissions), and its object's pose and layer.
    void CopyFrom(const Camera& other);
    bool allowHDR = true;
    bool allowMSAA = true;
    bool useOcclusionCulling = true;

private:
    bool customView_ = false, customProjection_ = false;
    Matrix4x4 view_{1.0f}, projection_{1.0f};
};

}  // namespace engine
