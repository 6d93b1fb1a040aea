/*
 * Draws volumetric light with three render passes: one copies the camera depth at the chosen
 * resolution, one marches rays through it and blurs the result, and one combines that result with
 * the camera colour. The feature creates the passes on first use, owns them and queues them for
 * each camera while enabled. Each pass requests its temporary textures in Configure, uses them in
 * Execute and gives them back in FrameCleanup. The passes share data through global shader
 * textures and the march's completion flag. The component switches the feature on and off and
 * supplies the camera and light overrides.
 */
#include "render/features/VolumetricLight.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/CameraDepthTexture.h"
#include "engine/render/Sampling.h"
#include "engine/render/Shader.h"

ENGINE_REGISTER_COMPONENT(VolumetricLightEffect);

namespace {
using engine::CommandBuffer;
using engine::RenderTargetIdentifier;

int id(const char* name) {
    return engine::Shader::PropertyToID(name);
}

// A pooled buffer, filled, run in the current context and given back (also when filling throws).
template <class F>
void run(const char* name, F&& fill) {
    struct Borrowed {
        CommandBuffer* cmd;
        ~Borrowed() { engine::CommandBufferPool::Release(cmd); }
    } b{engine::CommandBufferPool::Get(name)};
    fill(*b.cmd);
    engine::ScriptableRenderContext::current().ExecuteCommandBuffer(*b.cmd);
}

// The renderer's camera colour target: the camera's texture, or the screen's colour.
engine::RenderTexture* colorTargetOf(const engine::CameraRenderData& camera) {
    if (camera.colorTarget) return camera.colorTarget;
    if (camera.target) return camera.target;
    return engine::RenderPipeline::screenTarget();
}

// Without any colour target the size comes from the screen, held to at least 1 x 1 so that a
// texture can still be requested.
engine::RenderTextureDescriptor targetDescriptor(const engine::CameraRenderData& camera) {
    if (engine::RenderTexture* rt = colorTargetOf(camera)) return rt->descriptor();
    return {std::max(engine::Screen::width(), 1), std::max(engine::Screen::height(), 1)};
}

// Width and height divided (in integers); never below one texel.
engine::RenderTextureDescriptor divided(engine::RenderTextureDescriptor d, int divisor) {
    // Integer division drops the remainder: 1919 x 1079 divided by 4 becomes 479 x 269, and a
    // width of 3 becomes 1 instead of 0.
    d.width = std::max(d.width / divisor, 1);
    d.height = std::max(d.height / divisor, 1);
    return d;
}

bool sceneView(const engine::CameraRenderData& camera) {
    return camera.camera && camera.camera->cameraType == engine::CameraType::SceneView;
}

// Rotates the local +Z axis into world space; the object's position plays no part.
engine::Vector3 forwardOf(const engine::Transform* t) {
    return t->rotation() * engine::Vector3(0, 0, 1);
}
}  // namespace

// Full, and a value outside the enumeration, both reach the final return and leave the size
// undivided.
int VolumtericResolutionDivisor(VolumtericResolution resolution) {
    switch (resolution) {
        case VolumtericResolution::Half:
            return 2;
        case VolumtericResolution::Quarter:
            return 4;
        case VolumtericResolution::Full:
            break;
    }
    return 1;
}

// The lookup is a replaceable function shared by the passes' materials, and it takes effect when a
// pass is constructed. An empty function is accepted and counts as a shader that was not found.
std::function<engine::Shader*(const std::string&)> VolumetricLightFeature::FindShader =
    [](const std::string& name) { return engine::Shader::Find(name); };

// A lookup that throws a standard exception is logged and then treated like a missing shader, so
// the caller receives null instead of the exception. The caller owns the returned material and has
// to check it before drawing.
std::unique_ptr<engine::Material> MakeVolumetricMaterial(const std::string& shaderName) {
    engine::Shader* shader = nullptr;
    try {
        if (VolumetricLightFeature::FindShader) shader = VolumetricLightFeature::FindShader(shaderName);
    } catch (const std::exception& e) {
        engine::Debug::LogError("VolumetricLight: the lookup of shader \"" + shaderName +
                                "\" failed: " + e.what());
    }
    if (!shader) {
        // Once per pass made: the pass then draws nothing.
        engine::Debug::LogWarning("VolumetricLight: no shader \"" + shaderName +
                                  "\"; its pass draws nothing");
        return nullptr;
    }
    auto material = std::make_unique<engine::Material>(*shader);
    material->hideFlags = engine::HideFlags::HideAndDontSave;
    return material;
}

// ---- depth copies

SampleDepthTexPass::SampleDepthTexPass(VolumtericResolution resolution)
    : engine::RenderPass("SampleDepthTexPass", kEvent),
      m_VolumtericResolution(resolution),
      m_SampleDepthTexMaterial(MakeVolumetricMaterial(VolumetricLightFeature::kSampleDepthTexShader)),
      m_DownSampleMaterial(MakeVolumetricMaterial(engine::SamplingShader::Builtin()->name())),
      FullCameraDepthTexture(id("FullCameraDepthTexture")),
      HalfCameraDepthTexture(id("HalfCameraDepthTexture")),
      QuarterCameraDepthTexture(id("QuarterCameraDepthTexture")) {}

// Names the smallest copy that the chosen resolution produces. The ray march uses it too, which
// keeps both passes on the same depth texture.
engine::RenderTargetHandle SampleDepthTexPass::CurrentCameraDepthTexture() const {
    switch (m_VolumtericResolution) {
        case VolumtericResolution::Quarter:
            return QuarterCameraDepthTexture;
        case VolumtericResolution::Half:
            return HalfCameraDepthTexture;
        case VolumtericResolution::Full:
            break;
    }
    return FullCameraDepthTexture;
}

void SampleDepthTexPass::Configure(engine::CameraRenderData& camera) {
    const engine::RenderTextureDescriptor desc = targetDescriptor(camera);
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        cmd.GetTemporaryRT(FullCameraDepthTexture.nameId, desc, engine::FilterMode::Bilinear);
        // Quarter resolution needs the half-size texture as well, since the quarter copy is made
        // from the half copy and not from the full one.
        if (m_VolumtericResolution == VolumtericResolution::Half ||
            m_VolumtericResolution == VolumtericResolution::Quarter)
            cmd.GetTemporaryRT(HalfCameraDepthTexture.nameId, divided(desc, 2), engine::FilterMode::Bilinear);
        if (m_VolumtericResolution == VolumtericResolution::Quarter)
            cmd.GetTemporaryRT(QuarterCameraDepthTexture.nameId, divided(desc, 4),
                               engine::FilterMode::Bilinear);
    });
}

void SampleDepthTexPass::Execute(engine::CameraRenderData& camera) {
    // Both materials are required even at full resolution, where only the first one draws. On an
    // early return the global depth copy is left unset, while the textures from Configure are
    // still given back in FrameCleanup.
    if (sceneView(camera) || !m_SampleDepthTexMaterial || !m_DownSampleMaterial) return;
    // Function-local statics resolve the property ids once, on the first call that gets this far.
    static const int sourceTex = id("_SourceTex"), sampled = id("_SampleCameraDepthTexture");
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        // The copies form a chain, each made from the one before. A 1920 x 1080 camera at quarter
        // resolution gets 1920 x 1080, then 960 x 540, then 480 x 270.
        cmd.Blit(RenderTargetIdentifier(), FullCameraDepthTexture, m_SampleDepthTexMaterial.get(), 0);
        if (m_VolumtericResolution == VolumtericResolution::Half ||
            m_VolumtericResolution == VolumtericResolution::Quarter) {
            cmd.SetGlobalTexture(sourceTex, FullCameraDepthTexture);
            cmd.Blit(FullCameraDepthTexture, HalfCameraDepthTexture, m_DownSampleMaterial.get(), 0);
        }
        if (m_VolumtericResolution == VolumtericResolution::Quarter) {
            // The source binding has to move on to the half copy, or it would still name the full
            // one during the second reduction.
            cmd.SetGlobalTexture(sourceTex, HalfCameraDepthTexture);
            cmd.Blit(HalfCameraDepthTexture, QuarterCameraDepthTexture, m_DownSampleMaterial.get(), 0);
        }
        // Published last, once the copy for the chosen resolution has been recorded in the same
        // buffer.
        cmd.SetGlobalTexture(sampled, CurrentCameraDepthTexture());
    });
}

void SampleDepthTexPass::FrameCleanup(engine::CameraRenderData&) {
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        cmd.ReleaseTemporaryRT(FullCameraDepthTexture.nameId);
        cmd.ReleaseTemporaryRT(HalfCameraDepthTexture.nameId);
        cmd.ReleaseTemporaryRT(QuarterCameraDepthTexture.nameId);
    });
}

// ---- ray march

const std::array<uint8_t, 64> RayMarchLightPass::kDither = {
    3,   192, 51,  239, 15,  204, 62,  251,  //
    129, 66,  176, 113, 141, 78,  188, 125,  //
    35,  223, 19,  207, 47,  235, 31,  219,  //
    160, 98,  145, 82,  172, 109, 156, 94,   //
    11,  200, 58,  247, 7,   196, 54,  243,  //
    137, 74,  184, 121, 133, 70,  180, 117,  //
    43,  231, 27,  215, 39,  227, 23,  211,  //
    168, 105, 153, 90,  164, 102, 149, 86,
};

// The feature is passed as a plain pointer and is not owned; it owns this pass in turn, so it
// outlives it. Through it the march finds the depth pass.
RayMarchLightPass::RayMarchLightPass(VolumtericResolution resolution, VolumetricLightFeature* feature)
    : engine::RenderPass("RayMarchLightPass", kEvent),
      m_Feature(feature),
      m_VolumtericResolution(resolution),
      m_RayMarchLightMaterial(MakeVolumetricMaterial(VolumetricLightFeature::kRayMarchLightShader)),
      m_BilateralBlurMaterial(MakeVolumetricMaterial(VolumetricLightFeature::kBilateralBlurShader)),
      RayMarchTexture(id("RayMarchTexture")),
      TempBlurTexture_1(id("TempBlurTexture_1")),
      TempBlurTexture_2(id("TempBlurTexture_2")) {}

// An override wins over the lookup. Otherwise the scene is searched by name until a camera is
// found, and the result is kept for later frames; while nothing is found, each call searches
// again.
engine::Camera* RayMarchLightPass::MainCamera() {
    if (MainCameraOverride) return MainCameraOverride.get();
    if (!_mainCamera)
        if (engine::GameObject* go = engine::GameObject::Find("Main Camera"))
            _mainCamera = engine::Ref<engine::Camera>(go->GetComponent<engine::Camera>());
    return _mainCamera.get();
}

// Follows the same order as the camera: override, cached reference, then search by name. Clearing
// the override brings the cached light back into use.
engine::Light* RayMarchLightPass::MainLight() {
    if (MainLightOverride) return MainLightOverride.get();
    if (!_mainLight)
        if (engine::GameObject* go = engine::GameObject::Find("Directional Light"))
            _mainLight = engine::Ref<engine::Light>(go->GetComponent<engine::Light>());
    return _mainLight.get();
}

void RayMarchLightPass::Configure(engine::CameraRenderData& camera) {
    // Both flags are cleared at the start of each configuration, so a result from an earlier
    // camera or frame cannot make the apply pass draw.
    ready_ = marched_ = false;
    // The dither texture is built on the first configuration and then reused. Its 8 x 8 texels
    // take one byte each in Alpha8, which matches the table's 64 entries.
    if (!_ditheringTexture) {
        _ditheringTexture =
            std::make_unique<engine::Texture2D>("VolumetricLightDither", 8, 8, engine::TextureFormat::Alpha8);
        _ditheringTexture->LoadRawTextureData(kDither);
        // Point filtering returns the table's own values; bilinear filtering would blend
        // neighbouring thresholds and weaken the pattern.
        _ditheringTexture->filterMode = engine::FilterMode::Point;
        _ditheringTexture->mipmapCount = 1;
        _ditheringTexture->hideFlags = engine::HideFlags::HideAndDontSave;
        _ditheringTexture->Apply();
    }
    const engine::RenderTextureDescriptor desc = targetDescriptor(camera);
    const engine::RenderTextureDescriptor reduced =
        divided(desc, VolumtericResolutionDivisor(m_VolumtericResolution));
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        // The result texture has the camera's full size, while the two working textures have the
        // reduced one. The last blur blit bridges the difference.
        cmd.GetTemporaryRT(RayMarchTexture.nameId, desc, engine::FilterMode::Bilinear);
        cmd.GetTemporaryRT(TempBlurTexture_2.nameId, reduced, engine::FilterMode::Bilinear);
        cmd.GetTemporaryRT(TempBlurTexture_1.nameId, reduced, engine::FilterMode::Bilinear);
    });

    engine::Camera* cam = MainCamera();
    engine::Light* light = MainLight();
    std::string missing;
    if (!cam) missing = "no main camera (\"Main Camera\")";
    if (!light) missing += std::string(missing.empty() ? "" : " and ") + "no light (\"Directional Light\")";
    // The text is compared with the last one reported, so a lasting problem is logged once and not
    // on every frame. When everything is found again the stored text becomes empty, and a later
    // loss is reported anew.
    if (missing != warned_) {
        if (!missing.empty())
            engine::Debug::LogWarning("VolumetricLight: " + missing +
                                      "; the ray march and the apply draw nothing");
        warned_ = missing;
    }
    // Set before the material check below, because Execute tests readiness and the material
    // separately.
    ready_ = missing.empty();

    engine::Material* m = m_RayMarchLightMaterial.get();
    if (!m) return;
    static const VolumetricLightFeature::Settings defaults;
    // Until Setup has supplied settings, a default-constructed set is used, so the material still
    // receives a value for each property.
    const VolumetricLightFeature::Settings& s = m_Settings ? *m_Settings : defaults;
    m->SetColor("_TintColor", s.TintColor);
    engine::Vector3 forward(0);
    if (engine::GameObject* go = engine::GameObject::Find("Main Camera"))
        forward = forwardOf(go->transform());
    m->SetVector("_CameraForward", engine::Vector4(forward, 0));
    m->SetInt("_SampleCount", s.SampleCount);
    m->SetFloat("_ShadowProjCoef", s.ShadowProjCoef);
    m->SetFloat("_DensityCoef", s.DensityCoef);
    m->SetFloat("_FogHeightCoef", s.FogHeightCoef);
    m->SetFloat("_ExtinctionCoef", s.ExtinctionCoef);
    m->SetTexture("_DitherTex", _ditheringTexture.get());
    const float g = s.MieG;
    // These are the constant parts of the Henyey-Greenstein phase function, worked out here once
    // per configuration. For g = 0.5 the vector is 0.75, 1.25, 1 and about 0.0796, the last being
    // 1 / (4 pi).
    m->SetVector("_MieG", {1 - g * g, 1 + g * g, 2 * g, 1.0f / (4.0f * 3.14159265358979f)});
    if (light) {
        const engine::Vector3 dir = forwardOf(light->transform());
        // The fourth component carries the inverse square of the range, so a range of 10 gives
        // 0.01.
        m->SetVector("_LightDir", engine::Vector4(dir, 1.0f / (light->range * light->range)));
        const engine::Color& c = light->color;
        // Intensity scales only red, green and blue; alpha passes through unchanged.
        m->SetColor("_LightColor",
                    {c.r * light->intensity, c.g * light->intensity, c.b * light->intensity, c.a});
    }
    m->SetInt("_ZTest", 8);
    if (cam) {
        const std::array<engine::Vector3, 4> corners = cam->FarPlaneCorners();
        // The corners are copied with a fourth component of 0 into a member array, then handed
        // over as one vector array in the order the camera returned them.
        for (std::size_t i = 0; i < corners.size(); ++i) _frustumCorners[i] = engine::Vector4(corners[i], 0);
        m->SetVectorArray("_FrustumCorners", {_frustumCorners.begin(), _frustumCorners.end()});
        // Where the rays start and how the raw depth turns linear: the main camera's.
        m->SetVector("_WorldSpaceCameraPos", engine::Vector4(cam->transform()->position(), 1));
        // Near must be positive because it is a divisor, and far must lie beyond near. A near
        // plane of 0 becomes 0.01, and a far plane at or before near becomes near + 1.
        const float n = cam->nearClipPlane > 0 ? cam->nearClipPlane : 0.01f;
        const float f = cam->farClipPlane > n ? cam->farClipPlane : n + 1;
        // With these terms linear depth is 1 / (x * raw + y). For near 0.5 and far 100 they are
        // -199 and 200, so raw depth 0 gives 0.005, which is near / far, and raw depth 1 gives 1.
        // The blur material receives the same values, so both agree on what a raw depth means.
        const engine::Vector4 zBuffer(1 - f / n, f / n, 0, 0);
        m->SetVector("_ZBufferParams", zBuffer);
        if (m_BilateralBlurMaterial) m_BilateralBlurMaterial->SetVector("_ZBufferParams", zBuffer);
    }
}

void RayMarchLightPass::Execute(engine::CameraRenderData&) {
    marched_ = false;
    if (!m_RayMarchLightMaterial || !ready_) return;
    static const int cameraDepth = id(engine::CameraDepthTexture::kName), sourceTex = id("_SourceTex"),
                     rayMarchTex = id("_RayMarchTex");
    // Without a feature or a depth pass this is null, and the march then reads whatever is already
    // bound as the camera depth.
    const SampleDepthTexPass* depth = m_Feature ? m_Feature->m_SampleDepthTexPass.get() : nullptr;
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        // The march reads the copy of its own resolution under the camera depth's name; bound
        // here rather than at configuration, as the camera's own depth is bound after the opaques.
        if (depth) cmd.SetGlobalTexture(cameraDepth, depth->CurrentCameraDepthTexture());
        cmd.SetGlobalTexture(sourceTex, RenderTargetIdentifier());
        // The march is drawn at the reduced size, into the first working texture, which is then
        // the input of the blur.
        cmd.Blit(RenderTargetIdentifier(), TempBlurTexture_1, m_RayMarchLightMaterial.get(), 0);
        // Later passes (and the blur) read the camera's own depth again.
        engine::CameraDepthTexture::Bind(cmd);
        // The blur alternates between the two working textures, since a texture cannot be read and
        // written in the same blit. Shader pass 0 goes from the first to the second, pass 1 goes
        // back, and pass 2 writes the full-size result.
        cmd.Blit(TempBlurTexture_1, TempBlurTexture_2, m_BilateralBlurMaterial.get(), 0);
        cmd.Blit(TempBlurTexture_2, TempBlurTexture_1, m_BilateralBlurMaterial.get(), 1);
        cmd.Blit(TempBlurTexture_1, RayMarchTexture, m_BilateralBlurMaterial.get(), 2);
        // The finished result is published as a global texture, so it stays reachable for the
        // passes that follow.
        cmd.SetGlobalTexture(rayMarchTex, RayMarchTexture);
    });
    // Set only after the buffer has been handed over; if recording throws, the flag stays false
    // and the apply pass skips its work.
    marched_ = true;
}

// The result texture is released here as well, so this cleanup may run only after the apply pass
// has executed, not directly after the march.
void RayMarchLightPass::FrameCleanup(engine::CameraRenderData&) {
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        cmd.ReleaseTemporaryRT(TempBlurTexture_1.nameId);
        cmd.ReleaseTemporaryRT(TempBlurTexture_2.nameId);
        cmd.ReleaseTemporaryRT(RayMarchTexture.nameId);
    });
}

// ---- apply

ApplyPass::ApplyPass(VolumtericResolution resolution, VolumetricLightFeature* feature)
    : engine::RenderPass("ApplyPass", kEvent),
      m_Feature(feature),
      m_VolumtericResolution(resolution),
      m_ApplyMaterial(MakeVolumetricMaterial(VolumetricLightFeature::kApplyShader)),
      m_TemporaryColorTexture(id("m_TemporaryColorTexture")) {}

// The working texture is sized from the same descriptor and divisor as the march's reduced
// textures, so the two agree in size.
void ApplyPass::Configure(engine::CameraRenderData& camera) {
    const engine::RenderTextureDescriptor reduced =
        divided(targetDescriptor(camera), VolumtericResolutionDivisor(m_VolumtericResolution));
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        cmd.GetTemporaryRT(m_TemporaryColorTexture.nameId, reduced, engine::FilterMode::Bilinear);
    });
}

void ApplyPass::Execute(engine::CameraRenderData& camera) {
    if (sceneView(camera) || !m_ApplyMaterial) return;
    // Nothing to add when the march drew nothing this frame (no camera or light, or no shader).
    const RayMarchLightPass* march = m_Feature ? m_Feature->m_RayMarchLightPass.get() : nullptr;
    // The apply pass depends on the march having executed earlier for the same camera; run in the
    // other order, it would find the flag cleared and draw nothing.
    if (!march || !march->marched()) return;
    engine::RenderTexture* color = colorTargetOf(camera);
    if (!color) return;
    static const int sourceTex = id("_SourceTex");
    run(kProfilerTag, [&](CommandBuffer& cmd) {
        cmd.SetGlobalTexture(sourceTex, RenderTargetIdentifier(color));
        // The camera colour is an input here and so cannot be the destination too. The combined
        // image goes into the temporary texture first, and the second blit copies it back over the
        // camera colour.
        cmd.Blit(RenderTargetIdentifier(), m_TemporaryColorTexture, m_ApplyMaterial.get(), 0);
        cmd.Blit(m_TemporaryColorTexture, RenderTargetIdentifier(color));
    });
}

void ApplyPass::FrameCleanup(engine::CameraRenderData&) {
    run(kProfilerTag, [&](CommandBuffer& cmd) { cmd.ReleaseTemporaryRT(m_TemporaryColorTexture.nameId); });
}

// ---- the feature

VolumetricLightFeature::VolumetricLightFeature() : engine::RendererFeature("VolumetricLightFeature") {
    Create();
}

VolumetricLightFeature::~VolumetricLightFeature() = default;

// Dropping the passes makes the next AddRenderPasses build them again. That is how a changed
// resolution takes effect, as each pass fixes its resolution in its constructor. The queue holds
// plain pointers to the passes, so this must not run while queued passes are still waiting to
// execute.
void VolumetricLightFeature::Create() {
    m_SampleDepthTexPass.reset();
    m_RayMarchLightPass.reset();
    m_BlitAddPass.reset();
    engine::Debug::Log("VolumetricLightFeature Create");
}

void VolumetricLightFeature::AddRenderPasses(engine::RenderPassQueue& queue,
                                             engine::CameraRenderData& camera) {
    if (!enabled) return;
    // Building the passes here delays the shader lookups, and any warnings from them, until the
    // feature is first used while enabled.
    if (!m_SampleDepthTexPass)
        m_SampleDepthTexPass = std::make_unique<SampleDepthTexPass>(setting.resolution);
    if (!m_RayMarchLightPass)
        m_RayMarchLightPass = std::make_unique<RayMarchLightPass>(setting.resolution, this);
    if (!m_BlitAddPass) {
        m_BlitAddPass = std::make_unique<ApplyPass>(setting.resolution, this);
        // The divisor is set once, at creation, because the pass keeps its resolution for life. A
        // pass without a material skips this and draws nothing.
        if (m_BlitAddPass->m_ApplyMaterial)
            m_BlitAddPass->m_ApplyMaterial->SetInt(
                "_DownSampleCount", VolumtericResolutionDivisor(m_BlitAddPass->m_VolumtericResolution));
    }
    // The depth copies and the march both work from the camera's depth, so the request is made
    // while the frame is still being set up.
    camera.requiresDepthTexture = true;
    queue.EnqueuePass(m_SampleDepthTexPass.get());
    // The settings are passed by address, so edits to tint, densities or sample count reach the
    // material at the next configuration without rebuilding the pass.
    m_RayMarchLightPass->Setup(&setting);
    queue.EnqueuePass(m_RayMarchLightPass.get());
    m_BlitAddPass->Setup(camera.renderer);
    queue.EnqueuePass(m_BlitAddPass.get());
}

// ---- the component

void VolumetricLightEffect::onEnable() {
    // Only another instance that is still enabled is reported. The newcomer takes over in either
    // case, together with its camera and light.
    if (VolumetricLightEffect* other = _Instance.get(); other && other != this && other->enabled())
        engine::Debug::LogError("More than one VolumetricLightEffect exist!");
    _Instance = engine::Ref<VolumetricLightEffect>(this);
    // The references are copied into the march's static fields, so changing them on the component
    // has no effect until it is enabled again. An empty reference leaves the lookup by name in
    // charge.
    RayMarchLightPass::MainCameraOverride = mainCamera;
    RayMarchLightPass::MainLightOverride = mainLight;
    ToggleRenderFeature<VolumetricLightFeature>(&engine::PipelineAsset::current(), true);
}

void VolumetricLightEffect::onDisable() {
    _Instance = {};
    ToggleRenderFeature<VolumetricLightFeature>(&engine::PipelineAsset::current(), false);
    // Emptying the overrides returns the march to its cached or named camera and light, and keeps
    // no reference from this component in the static fields.
    RayMarchLightPass::MainCameraOverride = {};
    RayMarchLightPass::MainLightOverride = {};
}
