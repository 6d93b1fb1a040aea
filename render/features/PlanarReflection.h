#pragma once
// A mirrored view of a flat reflecting surface (water, a polished floor) rendered into a texture
// that materials sample. Each frame one hidden reflection camera, shared by every instance, is
// placed as the mirror image of the target camera across the plane, clipped at the plane with an
// oblique projection when it looks steeply enough, and rendered at once with lowered quality into
// a temporary texture published globally and to `ReflectionMaterials`. With blur on, the end of the
// reflection camera's render copies it into a second texture blurred by the Kawase shader, published
// as the global of the texture name + "_Blur" and to `BlurReflectionMaterials`.
//
// Both textures are made again whenever their size changes (screen, render scale, multiplier).
// A target camera without pixels renders nothing and logs one warning; without the blur shader the
// blurred texture holds the plain copy, with one warning. Main thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

class PlanarReflection : public engine::Behaviour {
public:
    enum class ResolutionMulltiplier { Full = 0, Half = 1, Third = 2, Quarter = 3 };

    struct PlanarReflectionSettings {
        ResolutionMulltiplier ResolutionMultiplier = ResolutionMulltiplier::Third;
        float ClipPlaneOffset = 0.07f;
        int ReflectLayers = -1;
        bool Shadows = false;
        bool BlurOn = false;
        float BlurSize = 0;
        int BlurIterations = 4;
        float BlurDownsample = 1;
        std::string ReflectionTexture = "_PlanarReflectionTex";
    };

    // The render and quality settings that the reflection render lowers, taken when made.
    class PlanarReflectionSettingData {
    public:
        PlanarReflectionSettingData();
        // Culling inverted, fog off, maximum LOD level 1, LOD bias halved.
        void Set() const;
        // Everything back to the snapshot.
        void Restore() const;
        bool _fog;
        int _maxLod;
        float _lodBias;
    };

    PlanarReflection() = default;
    PlanarReflection(const PlanarReflection& other);
    ENGINE_CLONEABLE(PlanarReflection)

    PlanarReflectionSettings Settings;
    int RendererIndex = 0;
    engine::Ref<engine::Camera> TargetCamera;
    engine::Ref<engine::GameObject> Target;
    float PlaneOffset = 0;
    std::vector<engine::Ref<engine::Material>> ReflectionMaterials;
    std::vector<engine::Ref<engine::Material>> BlurReflectionMaterials;

    static constexpr const char* mBlurShader = "Hidden/PostProcessing/Blur/KawaseBlur";

    // Destroys the shared camera, releases both textures, stops listening for camera ends.
    void Cleanup();
    // At once inside the editor, else at the end of the frame.
    static void SafeDestroy(engine::Object* obj);
    // `src`'s camera settings onto `dest` (when there is one): a game camera without occlusion culling.
    static void UpdateCamera(engine::Camera* src, engine::Camera* dest);
    void UpdateReflectionCamera(engine::Camera* realCamera);
    // The mirror across plane (x, y, z, w): points p with (x, y, z) . p + w = 0 stay where they are.
    static void CalculateReflectionMatrix(engine::Matrix4x4& reflectionMat, const engine::Vector4& plane);
    // The plane through `pos` (pushed along `normal` by the clip offset) in `cam`'s camera space.
    engine::Vector4 CameraSpacePlane(const engine::Camera* cam, const engine::Vector3& pos,
                                     const engine::Vector3& normal, float sideSign) const;
    engine::Camera* CreateMirrorObjects(engine::Camera* currentCamera);
    // 1, 0.5, 0.33, 0.25 by the multiplier; 0.5 for any other value.
    float GetScaleValue() const;
    // The camera's pixel size x scale x GetScaleValue(), each truncated toward zero (0 for sizes
    // that are not finite or not positive).
    std::pair<int, int> ReflectionResolution(const engine::Camera* cam, float scale) const;
    // The blur, at the end of the shared reflection camera's render.
    void ExecuteAfterCamera(engine::ScriptableRenderContext& context, engine::Camera* camera);

    // The shared reflection camera; null until an instance made it (or after a Cleanup).
    static engine::Camera* reflectionCamera() { return mReflectionCamera().get(); }
    engine::RenderTexture* reflectionTexture() const { return mReflectionTexture.get(); }
    engine::RenderTexture* blurredReflectionTexture() const { return mBlurredReflectionTexture.get(); }
    const engine::Material* blurMaterial() const { return mBlurMaterial.get(); }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    static engine::Ref<engine::Camera>& mReflectionCamera();
    // The reflection texture of `width` x `height`, made when missing or of another size.
    engine::RenderTexture* reflectionTargetOf(int width, int height);

    engine::Ref<engine::RenderTexture> mReflectionTexture;
    engine::Ref<engine::RenderTexture> mBlurredReflectionTexture;
    ResolutionMulltiplier mOldRes = ResolutionMulltiplier::Full;
    std::shared_ptr<engine::Material> mBlurMaterial;
    bool mBlurShaderLookedUp = false;
    bool mWarnedNoPixels = false;
    int mEndCameraListener = 0;
};
