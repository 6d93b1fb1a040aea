/*
 * Renders the scene mirrored across a plane into a pooled texture and can blur the result into a
 * second one. update() lowers the global render settings, poses the shared reflection camera, fits
 * the texture to the target camera's pixel size, submits the render and then publishes the
 * texture. The blur runs from the end-of-camera listener that onEnable registers, so it depends on
 * the texture update() stored beforehand. The camera is one static reference for all instances,
 * while textures, blur material and listener belong to each instance. Cleanup undoes all of this
 * except the blur material, which stays for the next enable.
 */
#include "render/features/PlanarReflection.h"

#include <algorithm>
#include <cmath>

#include "client/resources/ResourceManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/device/Application.h"
#include "engine/device/Quality.h"
#include "engine/device/Screen.h"
#include "engine/device/SystemInfo.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SceneFrame.h"
#include "engine/render/Shader.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(PlanarReflection);

namespace {
const Vector3 kUp{0, 1, 0};

// A rotation whose +z runs along `forward`, with +y as near `up` as it can be.
Quaternion lookRotation(Vector3 forward, Vector3 up) {
    // The negated comparison also catches a NaN length, so a degenerate direction gives the
    // identity rather than a NaN rotation.
    if (!(glm::length(forward) > 1e-6f)) return identityQuaternion();
    forward = glm::normalize(forward);
    Vector3 right = glm::cross(up, forward);
    // When forward is parallel to up the cross product vanishes, so world z stands in. For forward
    // (0, 1, 0) that gives right (-1, 0, 0) and trueUp (0, 0, 1). The next line is needed only
    // when forward lies along both up and z.
    if (!(glm::length(right) > 1e-6f)) right = glm::cross(Vector3(0, 0, 1), forward);
    if (!(glm::length(right) > 1e-6f)) right = Vector3(1, 0, 0);
    right = glm::normalize(right);
    // This operand order makes right x trueUp equal forward. The basis is then a pure rotation
    // with determinant +1, which quat_cast requires.
    const Vector3 trueUp = glm::cross(forward, right);
    glm::mat3 basis(right, trueUp, forward);
    return glm::normalize(glm::quat_cast(basis));
}

// Truncated toward zero; 0 for what is not a finite positive size (sizes past any texture's side
// stay past it, so the pool refuses them).
int truncatedSide(float v) {
    // NaN fails v > 0 and infinity fails isfinite, so neither reaches the integer cast.
    if (!(v > 0) || !std::isfinite(v)) return 0;
    // The cap at 1048576 also keeps the cast defined, since converting a float beyond int's range
    // is undefined behaviour.
    return v >= 1 << 20 ? 1 << 20 : static_cast<int>(v);
}

// Called only when a texture has just been made, so a material added to a list later is bound at
// the next reallocation.
void setTextureOn(const std::vector<Ref<Material>>& materials, const std::string& property,
                  Texture* texture) {
    for (const Ref<Material>& m : materials)
        if (Material* material = m.get()) material->SetTexture(property, texture);
}

// The reference is emptied even when it no longer resolves, so a second call does nothing.
void releaseTemporary(Ref<RenderTexture>& texture) {
    if (RenderTexture* rt = texture.get()) RenderTexture::ReleaseTemporary(rt);
    texture = Ref<RenderTexture>();
}

// A texture given back to the pool may be handed to anyone: the materials and the global that
// named it forget it, so that they never show another user's picture.
void withdraw(Ref<RenderTexture>& texture, const std::vector<Ref<Material>>& materials,
              const std::string& property, const std::string& global) {
    RenderTexture* rt = texture.get();
    if (!rt) return;
    // A slot is cleared only while it still holds this very texture; one that has since been given
    // another texture keeps it.
    for (const Ref<Material>& m : materials)
        if (Material* material = m.get(); material && material->GetTexture(property) == rt)
            material->SetTexture(property, nullptr);
    // Instances may publish under the same global name, so the global is cleared only if it is
    // still this texture. The release comes last, after the comparisons are done.
    if (Shader::GetGlobalTexture(global) == rt) Shader::SetGlobalTexture(global, nullptr);
    releaseTemporary(texture);
}
}  // namespace

// --- the settings snapshot ---------------------------------------------------------------------

PlanarReflection::PlanarReflectionSettingData::PlanarReflectionSettingData()
    : _fog(RenderSettings::fog()),
      _maxLod(QualitySettings::maximumLODLevel()),
      _lodBias(QualitySettings::lodBias()) {}

void PlanarReflection::PlanarReflectionSettingData::Set() const {
    // A mirrored view reverses the winding of triangles; without the inversion the front faces
    // would be culled and the back faces drawn.
    GL::setInvertCulling(true);
    RenderSettings::setFog(false);
    QualitySettings::setMaximumLODLevel(1);
    // Halved from the snapshot and not from the current value, so calling Set twice does not halve
    // twice: a bias of 2 gives 1 both times.
    QualitySettings::setLodBias(_lodBias * 0.5f);
}

void PlanarReflection::PlanarReflectionSettingData::Restore() const {
    // Culling has no field in the snapshot: it goes back to not inverted, whatever it was before
    // Set.
    GL::setInvertCulling(false);
    RenderSettings::setFog(_fog);
    QualitySettings::setMaximumLODLevel(_maxLod);
    QualitySettings::setLodBias(_lodBias);
}

// --- the component -----------------------------------------------------------------------------

// A clone takes the authored values; the textures, the blur material and the listener stay the
// original's.
PlanarReflection::PlanarReflection(const PlanarReflection& other)
    : Behaviour(other),
      Settings(other.Settings),
      RendererIndex(other.RendererIndex),
      TargetCamera(other.TargetCamera),
      Target(other.Target),
      PlaneOffset(other.PlaneOffset),
      ReflectionMaterials(other.ReflectionMaterials),
      BlurReflectionMaterials(other.BlurReflectionMaterials) {}

// The function-local static is constructed on first use, so no initialisation order between source
// files matters.
Ref<Camera>& PlanarReflection::mReflectionCamera() {
    static Ref<Camera> camera;
    return camera;
}

void PlanarReflection::onEnable() {
    // A non-zero id means the listener is registered; a repeated enable must not add a second one,
    // as only one id is kept for removal.
    if (mEndCameraListener) return;
    // The listener holds a Ref and checks it on each call instead of capturing the raw pointer.
    Ref<PlanarReflection> self(this);
    mEndCameraListener = RenderPipeline::endCameraRendering().Add([self](Camera* camera) {
        if (PlanarReflection* p = self.get())
            p->ExecuteAfterCamera(ScriptableRenderContext::current(), camera);
    });
}

void PlanarReflection::onDisable() {
    Cleanup();
}

void PlanarReflection::onDestroy() {
    Cleanup();
}

// Can run for both disable and destroy: on a second run the listener id is 0 and the texture
// references are empty, so those steps do nothing.
void PlanarReflection::Cleanup() {
    if (mEndCameraListener) RenderPipeline::endCameraRendering().Remove(mEndCameraListener);
    mEndCameraListener = 0;
    Ref<Camera>& shared = mReflectionCamera();
    if (Camera* camera = shared.get()) {
        // The camera may live until the end of the frame while its target goes back to the pool
        // below, so the two are parted first.
        camera->setTargetTexture(nullptr);
        SafeDestroy(camera->gameObject());
    }
    // Forgotten at once: a deferred destruction leaves the object alive until the frame's end, and
    // the next Update of any instance makes a new one.
    shared = Ref<Camera>();
    const std::string& name = Settings.ReflectionTexture;
    withdraw(mReflectionTexture, ReflectionMaterials, name, name);
    withdraw(mBlurredReflectionTexture, BlurReflectionMaterials, name, name + "_Blur");
}

void PlanarReflection::SafeDestroy(Object* obj) {
    if (isNull(obj)) return;
    if (Application::isEditor())
        Object::DestroyImmediate(obj);
    else
        Object::Destroy(obj);
}

void PlanarReflection::UpdateCamera(Camera* src, Camera* dest) {
    if (isNull(dest) || isNull(src)) return;
    // The copy comes first because the two assignments after it must win over the source's values.
    dest->CopyFrom(*src);
    dest->cameraType = CameraType::Game;
    dest->useOcclusionCulling = false;
}

// Builds I - 2nn^T with the translation -2wn, which is a true reflection only if (x, y, z) has
// unit length. For the plane y = 3, given as (0, 1, 0, -3), a point at y = 5 goes to -5 + 6 = 1.
// All sixteen elements are written, so the matrix's previous content does not matter.
void PlanarReflection::CalculateReflectionMatrix(Matrix4x4& m, const Vector4& plane) {
    const float x = plane.x, y = plane.y, z = plane.z, w = plane.w;
    // glm is column-major: m[column][row].
    m[0][0] = 1 - 2 * x * x;
    m[1][0] = -2 * x * y;
    m[2][0] = -2 * x * z;
    m[3][0] = -2 * w * x;
    m[0][1] = -2 * y * x;
    m[1][1] = 1 - 2 * y * y;
    m[2][1] = -2 * y * z;
    m[3][1] = -2 * w * y;
    m[0][2] = -2 * z * x;
    m[1][2] = -2 * z * y;
    m[2][2] = 1 - 2 * z * z;
    m[3][2] = -2 * w * z;
    m[0][3] = 0;
    m[1][3] = 0;
    m[2][3] = 0;
    m[3][3] = 1;
}

Vector4 PlanarReflection::CameraSpacePlane(const Camera* cam, const Vector3& pos, const Vector3& normal,
                                           float sideSign) const {
    const Vector3 offsetPos = pos + normal * Settings.ClipPlaneOffset;
    const Matrix4x4 m = cam->worldToCameraMatrix();
    // The point is transformed with w = 1 and so takes the camera's translation; the normal, with
    // w = 0, is only rotated.
    const Vector3 cpos(m * Vector4(offsetPos, 1.0f));
    Vector3 cnormal(m * Vector4(normal, 0.0f));
    const float length = glm::length(cnormal);
    // A vanishing normal becomes the zero vector instead of being divided by almost nothing.
    cnormal = length > 0.00001f ? cnormal / length : Vector3(0);
    // sideSign -1 flips the plane to face the other way; the distance is computed afterwards, so
    // it follows the sign.
    cnormal *= sideSign;
    return {cnormal.x, cnormal.y, cnormal.z, -glm::dot(cpos, cnormal)};
}

Camera* PlanarReflection::CreateMirrorObjects(Camera* currentCamera) {
    GameObject* go = GameObject::Create("Planar Refl Camera id" + std::to_string(GetInstanceID()) + " for " +
                                        std::to_string(currentCamera->GetInstanceID()));
    auto* camera = go->AddComponent<Camera>();
    auto* data = go->AddComponent<AdditionalCameraData>();
    // This function runs only while the shared camera is missing, so the shadow flag and renderer
    // index come from whichever instance made it, and later changes to them wait for the next
    // creation.
    data->renderShadows = Settings.Shadows;
    data->requiresDepthTexture = false;
    data->requiresColorTexture = false;
    data->SetRenderer(RendererIndex);
    go->transform()->setPosition(transform()->position());
    go->transform()->setRotation(transform()->rotation());
    camera->allowMSAA = currentCamera->allowMSAA;
    camera->allowHDR = currentCamera->allowHDR;
    camera->depth = -10;
    // It renders only on request.
    camera->setEnabled(false);
    go->hideFlags = HideFlags::HideAndDontSave;
    return camera;
}

// Poses the shared camera for one render, creating it if needed. The order matters: settings are
// copied first, then the mirrored view is set, and the oblique projection is derived from that
// view.
void PlanarReflection::UpdateReflectionCamera(Camera* realCamera) {
    if (isNull(realCamera)) return;
    Ref<Camera>& shared = mReflectionCamera();
    if (!shared) shared = Ref<Camera>(CreateMirrorObjects(realCamera));
    Camera* reflection = shared.get();

    const GameObject* reflecting = Target ? Target.get() : gameObject();
    const Transform* t = reflecting->transform();
    // PlaneOffset moves the plane along world up, even when the surface is tilted.
    const Vector3 pos = t->position() + kUp * PlaneOffset;
    const Vector3 normal = t->rotation() * kUp;

    // Copied before anything else, so the view, projection and culling mask set below are the ones
    // that stay.
    UpdateCamera(realCamera, reflection);

    // The clip offset shifts the mirror plane along the normal: a level surface at y = 2 with an
    // offset of 0.07 gives w = -2.07, the plane y = 2.07.
    const Vector4 plane(normal, -glm::dot(normal, pos) - Settings.ClipPlaneOffset);
    Matrix4x4 mirror(1.0f);
    CalculateReflectionMatrix(mirror, plane);

    const Vector3 p = realCamera->transform()->position();
    Vector3 newForward = realCamera->transform()->rotation() * Vector3(0, 0, 1);
    // The transform's direction is mirrored as for a level plane, by flipping y alone; the exact
    // mirror for a tilted plane is in the view matrix below.
    newForward.y = -newForward.y;
    reflection->transform()->setRotation(lookRotation(newForward, kUp));

    // World points are mirrored first and then seen through the real camera's view, hence the
    // mirror on the right.
    reflection->setWorldToCameraMatrix(realCamera->worldToCameraMatrix() * mirror);

    Matrix4x4 projection = realCamera->projectionMatrix();
    // The dot product is the cosine between the view direction and the normal, so the oblique near
    // plane is used only when looking more than 30 degrees into the surface. Over a level plane,
    // 45 degrees gives 0.71 and clips; 20 degrees gives 0.34 and keeps the ordinary projection.
    // CameraSpacePlane reads the reflection camera's view matrix, which must already be set.
    if (std::abs(glm::dot(normal, newForward)) > 0.5f)
        projection =
            realCamera->CalculateObliqueMatrix(CameraSpacePlane(reflection, pos - kUp * 0.1f, normal, 1.0f));
    reflection->setProjectionMatrix(projection);
    reflection->cullingMask = Settings.ReflectLayers;

    // Mirrors the height across the plane: with the plane at y = 1, a camera at y = 4 goes to y =
    // -2.
    reflection->transform()->setPosition({p.x, 2 * pos.y - p.y, p.z});
}

float PlanarReflection::GetScaleValue() const {
    switch (Settings.ResolutionMultiplier) {
        case ResolutionMulltiplier::Full:
            return 1.0f;
        case ResolutionMulltiplier::Half:
            return 0.5f;
        case ResolutionMulltiplier::Third:
            return 0.33f;
        case ResolutionMulltiplier::Quarter:
            return 0.25f;
    }
    return 0.5f;
}

// With a 1920 x 1080 camera, scale 1 and Third, 633.6 x 356.4 truncates to 633 x 356. A tiny
// camera can truncate to 0, which update() handles.
std::pair<int, int> PlanarReflection::ReflectionResolution(const Camera* cam, float scale) const {
    const float k = GetScaleValue();
    return {truncatedSide(static_cast<float>(cam->pixelWidth()) * scale * k),
            truncatedSide(static_cast<float>(cam->pixelHeight()) * scale * k)};
}

RenderTexture* PlanarReflection::reflectionTargetOf(int width, int height) {
    // mOldRes starts as Full, so another multiplier enters here on the first call, where withdraw
    // finds no texture and returns.
    if (Settings.ResolutionMultiplier != mOldRes) {
        mOldRes = Settings.ResolutionMultiplier;
        withdraw(mReflectionTexture, ReflectionMaterials, Settings.ReflectionTexture,
                 Settings.ReflectionTexture);
    }
    if (RenderTexture* rt = mReflectionTexture.get(); rt && (rt->width != width || rt->height != height))
        withdraw(mReflectionTexture, ReflectionMaterials, Settings.ReflectionTexture,
                 Settings.ReflectionTexture);
    if (mReflectionTexture) return mReflectionTexture.get();

    RenderTextureDescriptor desc(width, height);
    desc.depthBufferBits = 16;
    desc.colorFormat = SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::RGB111110Float)
                           ? RenderTextureFormat::RGB111110Float
                           : RenderTexture::DefaultHDRFormat();
    // Both candidates are float formats, which have no sRGB variant.
    desc.sRGB = false;
    desc.useMipMap = true;
    desc.autoGenerateMips = true;
    RenderTexture* rt = RenderTexture::GetTemporary(desc);
    // Nothing has been stored yet, so the next update simply tries again.
    if (!rt) return nullptr;
    rt->wrapMode = TextureWrapMode::Mirror;
    rt->setName(Settings.ReflectionTexture);
    setTextureOn(ReflectionMaterials, Settings.ReflectionTexture, rt);
    mReflectionTexture = Ref<RenderTexture>(rt);
    return rt;
}

void PlanarReflection::update() {
    Camera* target = TargetCamera.get();
    // The reflection is seen only through the screen: not drawn while the screen is not.
    if (!enabled() || !target || !engine::SceneFrame::drawScreenCameras) return;
    {
        // The snapshot must be taken before Set, or Restore would bring back the lowered values.
        PlanarReflectionSettingData data;
        data.Set();
        // Whatever fails below, the lowered settings do not outlive the reflection render.
        struct RestoreOnExit {
            // Declared after data and so destroyed before it: the reference is still valid when
            // the destructor runs, on the early returns as well.
            const PlanarReflectionSettingData& data;
            ~RestoreOnExit() { data.Restore(); }
        } restore{data};

        UpdateReflectionCamera(target);
        Camera* reflection = reflectionCamera();
        if (!reflection) return;
        // Replaces the Game type that UpdateCamera has just set.
        reflection->cameraType = target->cameraType;

        const auto [width, height] = ReflectionResolution(target, PipelineAsset::current().renderScale());
        if (width <= 0 || height <= 0) {
            // The old texture is taken away, so materials do not go on showing a stale reflection.
            withdraw(mReflectionTexture, ReflectionMaterials, Settings.ReflectionTexture,
                     Settings.ReflectionTexture);
            if (!mWarnedNoPixels)
                Debug::LogWarning("PlanarReflection: the target camera \"" + target->name() +
                                  "\" has no pixels (" + std::to_string(width) + " x " +
                                  std::to_string(height) + "); no reflection is rendered");
            mWarnedNoPixels = true;
            return;
        }
        // Having pixels again re-arms the warning, so it is logged once per spell without them.
        mWarnedNoPixels = false;
        RenderTexture* rt = reflectionTargetOf(width, height);
        if (!rt) return;
        reflection->setTargetTexture(rt);
        // Submitted inside the block, while the lowered settings and inverted culling are still in
        // force.
        RenderPipeline::SubmitRenderRequest(reflection, {rt});
    }
    // Published on each successful update, since another instance with the same texture name may
    // have replaced the global in between.
    if (RenderTexture* rt = mReflectionTexture.get())
        Shader::SetGlobalTexture(Settings.ReflectionTexture, rt);
}

void PlanarReflection::ExecuteAfterCamera(ScriptableRenderContext& context, Camera* camera) {
    // The event reports other cameras too; only the end of the shared reflection camera's render
    // may start the blur.
    if (!camera || camera != reflectionCamera() || !Settings.BlurOn) return;
    RenderTexture* source = mReflectionTexture.get();
    if (!source) return;
    CommandBuffer* cmd = CommandBufferPool::Get("Blur Reflection");
    float downsample = Settings.BlurDownsample;
    // Zero, negative, NaN or infinite divisors count as 1, which keeps the full screen size.
    if (!(downsample > 0) || !std::isfinite(downsample)) downsample = 1;
    // Sized from the screen and not from the reflection texture: a width of 1920 with a downsample
    // of 2 gives 960, and the result is at least 1.
    const int w = std::max(1, truncatedSide(static_cast<float>(Screen::width()) / downsample));
    const int h = std::max(1, truncatedSide(static_cast<float>(Screen::height()) / downsample));
    // Taking the source's descriptor keeps its format and mip settings; only the size differs.
    RenderTextureDescriptor desc = source->descriptor();
    desc.width = w;
    desc.height = h;

    // The whole descriptor is compared, so a change of format also makes a new texture, not just a
    // change of size.
    if (RenderTexture* blurred = mBlurredReflectionTexture.get(); blurred && !(blurred->descriptor() == desc))
        withdraw(mBlurredReflectionTexture, BlurReflectionMaterials, Settings.ReflectionTexture,
                 Settings.ReflectionTexture + "_Blur");
    if (!mBlurredReflectionTexture) {
        RenderTexture* blurred = RenderTexture::GetTemporary(desc);
        if (!blurred) {
            CommandBufferPool::Release(cmd);
            return;
        }
        blurred->wrapMode = TextureWrapMode::Mirror;
        mBlurredReflectionTexture = Ref<RenderTexture>(blurred);
        Shader::SetGlobalTexture(Settings.ReflectionTexture + "_Blur", blurred);
        setTextureOn(BlurReflectionMaterials, Settings.ReflectionTexture, blurred);
    }
    RenderTexture* blurred = mBlurredReflectionTexture.get();

    static const int temp2 = Shader::PropertyToID("_Temp2");
    cmd->GetTemporaryRT(temp2, desc, FilterMode::Bilinear);
    // The plain copy comes first: it is the input of the blur rounds and the final picture when
    // there are none.
    cmd->Blit(source, blurred);

    if (!mBlurMaterial && !mBlurShaderLookedUp) {
        // Set before the lookup, so a missing shader is searched for and reported once per
        // instance, not every frame.
        mBlurShaderLookedUp = true;
        if (Shader* shader = ROZazuvi::ResourceManager::FindShader(mBlurShader)) {
            mBlurMaterial = std::make_shared<Material>(*shader);
            mBlurMaterial->hideFlags = HideFlags::HideAndDontSave;
        } else {
            Debug::LogWarning(std::string("PlanarReflection: no shader \"") + mBlurShader +
                              "\"; the reflection is copied without blur");
        }
    }
    // Iterations are authored data: bounded, so that a wild value cannot record without end.
    constexpr int kMaxBlurIterations = 64;
    const int iterations = std::min(Settings.BlurIterations, kMaxBlurIterations);
    // Each round blits to the temporary and back, so the result is in blurred after any number of
    // rounds. A count of zero or less, or no material, leaves the copy.
    for (int i = 0; mBlurMaterial && i < iterations; ++i) {
        mBlurMaterial->SetFloat("_Offset", Settings.BlurSize + static_cast<float>(i));
        cmd->Blit(blurred, temp2, mBlurMaterial.get(), -1);
        cmd->Blit(temp2, blurred, mBlurMaterial.get(), -1);
    }
    cmd->ReleaseTemporaryRT(temp2);
    context.ExecuteCommandBuffer(*cmd);
    CommandBufferPool::Release(cmd);
}
