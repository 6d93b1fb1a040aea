/*
 * Draws an outline in two steps: a silhouette of the chosen layers goes into an off-screen
 * texture, then a full-screen quad paints a coloured rim wherever that texture has an edge.
 * OutlineEffect pushes its materials and settings into the renderer feature; for each camera the
 * feature checks them, sets up its two passes and enqueues the draw pass ahead of the composite
 * pass. The composite pass reads the texture straight from the draw pass, so it depends on
 * Configure and Execute of that pass having run first. The component compares its fields with what
 * it last pushed and pushes again on a difference.
 */
#include "render/features/OutlineEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Rasteriser.h"
#include "engine/render/Shader.h"
#include "engine/render/SurfaceShaders.h"

ENGINE_REGISTER_COMPONENT(OutlineEffect);

namespace {
using namespace engine;

// The outline shaders of the demo's materials: the silhouette writes full red where the object
// covers; the composite draws, over the camera colour, the rim around the silhouette it reads from
// "_MainTex" (or "_BlitTexture"), in "_Color" scaled by "_AlphaV".
SurfaceKernel silhouette() {
    return [](const KernelInput&) -> SurfaceFunction {
        return [](const SurfaceInput&) { return Color{1, 0, 0, 1}; };
    };
}

SurfaceKernel composite() {
    return [](const KernelInput& in) -> SurfaceFunction {
        SampledImage tex = in.Image("_MainTex");
        if (!tex) tex = in.Image("_BlitTexture");
        // A scale of zero on both axes is taken as identity. The pass's "_MainTex" route sets no
        // "_BlitScaleBias" and relies on this.
        Vector4 sb = in.Vector("_BlitScaleBias");
        if (sb.x == 0 && sb.y == 0) sb = {1, 1, 0, 0};
        const Color c = in.material.HasProperty("_Color") ? in.ColorOf("_Color") : Color{1, 1, 1, 1};
        const float alpha = in.material.HasProperty("_AlphaV") ? in.Float("_AlphaV") : 1.0f;
        // With alpha blending, a fully transparent result leaves the camera colour as it was.
        if (!tex) return [](const SurfaceInput&) { return Color{0, 0, 0, 0}; };
        // The rim is where a neighbouring texel is covered and the texel itself is not; worked out
        // once per draw at the outline texture's own size, then read per pixel.
        const int w = tex.width, h = tex.height;
        // Held by a shared pointer because the per-pixel function returned below outlives this
        // call and takes its own reference.
        auto rim = std::make_shared<std::vector<float>>(static_cast<std::size_t>(w) * h);
        auto red = [&tex, w, h](int px, int py) {
            // Clamping makes a border texel its own neighbour, so an object cut off by the image
            // edge gets no rim along that edge.
            px = std::clamp(px, 0, w - 1);
            py = std::clamp(py, 0, h - 1);
            // Float images hold four values per texel with red first: at width 100, texel (3, 2)
            // starts at (2 * 100 + 3) * 4 = 812.
            if (tex.floats) return tex.floats[(static_cast<std::size_t>(py) * w + px) * 4];
            return tex.texel(px, py).r;
        };
        // A band writes the rows from y0 up to but not including y1 and otherwise just reads the
        // texture, so bands can run side by side without a lock.
        Rasteriser::ForRowBands(h, in.context.threads, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < w; ++x) {
                    // An uncovered texel beside a covered one gives 1 - 0 = 1, which a colour
                    // alpha of 0.5 scales to 0.5. Inside the object the difference is 1 - 1 = 0,
                    // and a covered texel on the edge cannot go above 0 either. The rim therefore
                    // lies outside the object and is one outline texel wide, which makes it about
                    // two screen pixels at half size.
                    const float around =
                        std::max({red(x - 1, y), red(x + 1, y), red(x, y - 1), red(x, y + 1)});
                    (*rim)[static_cast<std::size_t>(y) * w + x] =
                        std::clamp((around - red(x, y)) * c.a * alpha, 0.0f, 1.0f);
                }
        });
        return [rim, w, h, sb, c](const SurfaceInput& s) {
            // Row 0 is the top of the image, hence the flip of v. With identity scale, uv.y = 0
            // gives v = 1 and the bottom row; with (1, -1, 0, 1) it gives v = 0 and the top row.
            const float u = s.uv.x * sb.x + sb.z, v = 1.0f - (s.uv.y * sb.y + sb.w);
            // A coordinate of exactly 1 would land on w, one past the last column, so the index is
            // clamped.
            const int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(w))), 0, w - 1);
            const int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(h))), 0, h - 1);
            // The rim value already contains the colour's alpha and "_AlphaV", so neither is
            // multiplied in again.
            return Color{c.r, c.g, c.b, (*rim)[static_cast<std::size_t>(y) * w + x]};
        };
    };
}

// Both shaders are registered with a single pass, so 0 is the one pass index that AddRenderPasses
// accepts for them.
const SurfaceRegistration regSilhouette("Hidden/Outline/Silhouette", {RenderQueue::kGeometry,
                                                                      {{ShaderTags::kForward, BlendMode::Off,
                                                                        false, false, silhouette()}}});
const SurfaceRegistration regComposite("Hidden/Outline/Composite", {RenderQueue::kTransparent,
                                                                    {{ShaderTags::kForward, BlendMode::Alpha,
                                                                      false, false, composite()}}});

std::shared_ptr<const Mesh> fullScreenMesh() {
    // The quad stretched over clip space [-1, 1].
    static const std::shared_ptr<const Mesh> mesh = [] {
        // Works on a copy so the shared built-in quad keeps its size. The result is built on first
        // use and kept for later calls.
        auto m = std::make_shared<Mesh>(*Mesh::Builtin("Quad"));
        for (Vector3& v : m->vertices) v *= 2.0f;
        return std::shared_ptr<const Mesh>(m);
    }();
    return mesh;
}

// A missing material or an unregistered shader counts as zero passes, which makes any pass index
// fail the range check in AddRenderPasses.
int passCount(const Material* m) {
    const SurfaceShader* s = m ? SurfaceShaders::Find(m->shader) : nullptr;
    return s ? static_cast<int>(s->passes.size()) : 0;
}
}  // namespace

// --- resources

bool OutlineGpuResources::s_Initialized = false;
int OutlineGpuResources::BlitScaleBiasId = 0;
std::vector<std::string> OutlineGpuResources::ShaderTagIds;

void OutlineGpuResources::EnsureInitialized() {
    if (s_Initialized) return;
    BlitScaleBiasId = Shader::PropertyToID("_BlitScaleBias");
    ShaderTagIds = {ShaderTags::kDefaultUnlit, ShaderTags::kForward, ShaderTags::kForwardOnly};
    s_Initialized = true;
}

// --- draw pass

OutlineDrawToTexturePass::OutlineDrawToTexturePass() : RenderPass("Outline Effect Draw") {}

// Stores the settings for the coming camera and allocates nothing; the texture is made in
// Configure. The layer mask and queue filter are also folded into m_FilteringSettings here, so
// changing either one means calling Setup again.
void OutlineDrawToTexturePass::Setup(Material* outlineMaterial, int passIndex, int layerMask,
                                     OutlineQueueFilter queueFilter, RenderTextureFormat format,
                                     RTSize size) {
    m_Material = Ref<Material>(outlineMaterial);
    m_MaterialPassIndex = passIndex;
    m_LayerMask = layerMask;
    m_QueueFilter = queueFilter;
    m_OutlineRenderTextureFormat = format;
    m_OutlineRTSize = size;
    m_FilteringSettings = queueFilter == OutlineQueueFilter::Transparent
                              ? FilteringSettings::Transparent(layerMask)
                              : FilteringSettings::Opaque(layerMask);
}

void OutlineDrawToTexturePass::Configure(CameraRenderData& camera) {
    if (!camera.colorTarget) return;
    RenderTextureDescriptor d = camera.colorTarget->descriptor();
    // The outline texture follows the camera target but drops multisampling and depth, since the
    // composite needs nothing beyond a plain coverage value per texel.
    d.msaaSamples = 1;
    d.depthBufferBits = 0;
    d.colorFormat = m_OutlineRenderTextureFormat;
    const int div = m_OutlineRTSize == RTSize::Half ? 2 : (m_OutlineRTSize == RTSize::Quarter ? 4 : 1);
    // At quarter size 1920 x 1080 becomes 480 x 270. The lower bound matters for tiny targets,
    // where 3 / 4 would give a width of 0.
    d.width = std::max(1, d.width / div);
    d.height = std::max(1, d.height / div);
    // Re-made only when the description changes.
    if (!m_OutlineRT || !(m_OutlineRT->descriptor() == d)) {
        auto rt = std::make_unique<RenderTexture>(d);
        rt->filterMode = FilterMode::Bilinear;
        rt->wrapMode = TextureWrapMode::Clamp;
        rt->anisoLevel = 1;
        rt->mipMapBias = 0;
        rt->setName("_OutlineEffectBuffer");
        // The new texture replaces the old one only after Create succeeds. On failure the earlier
        // texture stays, or there is none and both passes skip their work.
        if (!rt->Create()) return;
        m_OutlineRT = std::move(rt);
    }
}

void OutlineDrawToTexturePass::Execute(CameraRenderData& camera) {
    OutlineGpuResources::EnsureInitialized();
    if (!m_Material || !m_OutlineRT || m_LayerMask == 0 || !camera.colorTarget) return;
    // The texture is reused from frame to frame, so the previous silhouettes have to be wiped
    // before drawing.
    m_OutlineRT->Fill({0, 0, 0, 0});
    SceneDrawState state;
    state.target.color = m_OutlineRT.get();
    state.view = camera.view;
    state.projection = camera.projection;
    // The last column of the inverse view matrix is the camera's world position: a view that only
    // shifts by (0, 0, -5) gives (0, 0, 5).
    state.cameraPosition = Vector3(glm::inverse(camera.view)[3]);
    DrawingSettings drawing;
    drawing.shaderTags = OutlineGpuResources::ShaderTagIds;
    drawing.sorting = m_QueueFilter == OutlineQueueFilter::Transparent ? SortingCriteria::CommonTransparent
                                                                       : SortingCriteria::CommonOpaque;
    // The objects are drawn with the outline material in place of their own, so the texture
    // records where they are and not how they look.
    drawing.overrideMaterial = m_Material.get();
    drawing.overrideMaterialPassIndex = m_MaterialPassIndex;
    SceneRenderer::DrawRenderers(state, camera.camera->cullingMask, drawing, m_FilteringSettings,
                                 ScriptableRenderContext::current());
    m_OutlineRT->UpdateColorBuffer();
}

void OutlineDrawToTexturePass::Dispose() {
    // OutlineColorHandle returns null from here on, which makes the composite pass skip until
    // Configure creates a texture again.
    m_OutlineRT.reset();
}

// --- composite pass

MaterialPropertyBlock OutlineCompositePass::s_PropertyBlock;

OutlineCompositePass::OutlineCompositePass() : RenderPass("Outline Effect Composite") {}

void OutlineCompositePass::Setup(OutlineDrawToTexturePass* drawPass, Material* compositeMaterial,
                                 int passIndex, bool bindDepth, std::string compositeTextureName) {
    // The draw pass is borrowed, not owned; the feature owns both passes and sets this pointer
    // anew before enqueuing them.
    m_DrawPass = drawPass;
    m_Material = Ref<Material>(compositeMaterial);
    m_PassIndex = passIndex;
    m_BindDepth = bindDepth;
    m_CompositeTextureName = std::move(compositeTextureName);
}

Vector4 OutlineCompositePass::GetFinalBlitScaleBias(const RenderTexture* source,
                                                    const CameraRenderData& camera, bool uvStartsAtTop) {
    // The outline texture is never dynamically scaled here: its own scale is (1, 1).
    (void)source;
    const float sx = 1, sy = 1;
    const bool sceneView = camera.camera && camera.camera->cameraType == CameraType::SceneView;
    // The vertical flip is for a camera that draws to the screen. Scene view cameras and cameras
    // with their own target get identity. The flipped form (1, -1, 0, 1) maps v = 0 to 1 and v = 1
    // to 0.
    if (sceneView || camera.target) return {sx, sy, 0, 0};
    return uvStartsAtTop ? Vector4(sx, -sy, 0, sy) : Vector4(sx, sy, 0, 0);
}

void OutlineCompositePass::Execute(CameraRenderData& camera) {
    OutlineGpuResources::EnsureInitialized();
    RenderTexture* outline = m_DrawPass ? m_DrawPass->OutlineColorHandle() : nullptr;
    if (!m_DrawPass || !outline || !m_Material || !camera.colorTarget) return;
    CommandBuffer* cmd = CommandBufferPool::Get("Outline Effect Composite");
    cmd->BeginSample("Outline Effect Composite");
    // Depth is bound only when it is asked for and the colour target really has some; otherwise
    // the quad is drawn with colour alone.
    if (m_BindDepth && camera.colorTarget->depth() > 0)
        cmd->SetRenderTarget(camera.colorTarget, camera.colorTarget);
    else
        cmd->SetRenderTarget(camera.colorTarget, RenderTargetIdentifier());
    // The block is static and shared by all composite passes. Without the clear, a
    // "_BlitScaleBias" left by the other branch could flip the "_MainTex" blit.
    s_PropertyBlock.Clear();
    if (m_CompositeTextureName == "_MainTex") {
        // The blit: the texture handed over as "_MainTex", over the whole target.
        s_PropertyBlock.SetTexture("_MainTex", outline);
        // With identity matrices the quad's corners at -1 and 1 are already clip coordinates, so
        // it fills the viewport wherever the camera is.
        cmd->SetViewProjectionMatrices(Matrix4x4(1.0f), Matrix4x4(1.0f));
        cmd->DrawMesh(fullScreenMesh(), Matrix4x4(1.0f), m_Material.get(), 0, m_PassIndex, &s_PropertyBlock);
    } else {
        s_PropertyBlock.SetVector("_BlitScaleBias", GetFinalBlitScaleBias(outline, camera));
        s_PropertyBlock.SetTexture(m_CompositeTextureName, outline);
        if (camera.camera->cameraType != CameraType::SceneView) cmd->SetViewport(camera.camera->pixelRect());
        cmd->SetViewProjectionMatrices(Matrix4x4(1.0f), Matrix4x4(1.0f));
        cmd->DrawMesh(fullScreenMesh(), Matrix4x4(1.0f), m_Material.get(), 0, m_PassIndex, &s_PropertyBlock);
    }
    // Puts the camera's matrices back, so that later draws do not inherit the identity ones.
    cmd->SetViewProjectionMatrices(camera.view, camera.projection);
    cmd->EndSample("Outline Effect Composite");
    // The buffer must be executed before it goes back to the pool, where another user may take it.
    ScriptableRenderContext::current().ExecuteCommandBuffer(*cmd);
    CommandBufferPool::Release(cmd);
}

// --- feature

OutlineEffectRendererFeature::OutlineEffectRendererFeature()
    : RendererFeature("OutlineEffectRendererFeature") {
    OutlineGpuResources::EnsureInitialized();
    Create();
}

OutlineEffectRendererFeature::~OutlineEffectRendererFeature() {
    if (m_DrawPass) m_DrawPass->Dispose();
}

void OutlineEffectRendererFeature::ClearRuntimeMaterialOverrides() {
    // With the overrides empty, AddRenderPasses falls back to the materials set on the feature
    // itself.
    m_RuntimeOutlineMaterial = {};
    m_RuntimeCompositeMaterial = {};
}

void OutlineEffectRendererFeature::Create() {
    // Existing passes are kept, so the repeated call from AddRenderPasses costs little and does
    // not lose the outline texture.
    if (!m_DrawPass) m_DrawPass = std::make_unique<OutlineDrawToTexturePass>();
    if (!m_CompositePass) m_CompositePass = std::make_unique<OutlineCompositePass>();
}

void OutlineEffectRendererFeature::warn(int fault, const char* text) {
    // Once per fault while it lasts; again after it cleared and came back.
    if (reportedFault_ == fault) return;
    reportedFault_ = fault;
    // The texts passed in begin with "]" to close the bracket opened here around the feature's
    // name.
    Debug::LogWarning("[" + name() + text);
}

void OutlineEffectRendererFeature::AddRenderPasses(RenderPassQueue& queue, CameraRenderData& camera) {
    OutlineGpuResources::EnsureInitialized();
    Create();
    if (camera.camera->cameraType == CameraType::Preview) return;
    if (camera.colorTarget && camera.colorTarget->format() == RenderTextureFormat::Depth) return;
    // A runtime material pushed by the component takes precedence over the feature's own one.
    Material* outline = m_RuntimeOutlineMaterial ? m_RuntimeOutlineMaterial.get() : m_OutlineMaterial.get();
    Material* comp =
        m_RuntimeCompositeMaterial ? m_RuntimeCompositeMaterial.get() : m_CompositeMaterial.get();
    if (!outline) return warn(0, "] OutlineEffectRendererFeature：未指定描边材质，跳过。");
    if (!comp)
        return warn(1,
                    "] OutlineEffectRendererFeature：未指定合成材质，跳过（仅描边到 RT 不会显示到屏幕）。");
    if (m_OutlineMaterialPassIndex < 0 || m_OutlineMaterialPassIndex >= passCount(outline))
        return warn(2, "] OutlineEffectRendererFeature：描边材质 Pass 索引无效。");
    if (m_CompositePassIndex < 0 || m_CompositePassIndex >= passCount(comp))
        return warn(3, "] OutlineEffectRendererFeature：合成材质 Pass 索引无效。");
    // No fault uses -1, so the next failure is reported even if it is the same one as before.
    reportedFault_ = -1;
    // Both passes share one event, so the draw pass is enqueued first below: the composite reads
    // the texture it fills.
    m_DrawPass->renderPassEvent = m_RenderPassEvent;
    m_CompositePass->renderPassEvent = m_RenderPassEvent;
    m_DrawPass->Setup(outline, m_OutlineMaterialPassIndex, m_LayerMask, m_QueueFilter,
                      m_OutlineRenderTextureFormat, m_OutlineRTSize);
    m_CompositePass->Setup(m_DrawPass.get(), comp, m_CompositePassIndex, m_CompositeBindCameraDepth,
                           m_CompositeTextureName);
    queue.EnqueuePass(m_DrawPass.get());
    queue.EnqueuePass(m_CompositePass.get());
}

// --- component

// A copy has no private composite material yet and has pushed nothing.
OutlineEffect::OutlineEffect(const OutlineEffect& other)
    : Behaviour(other),
      OutlineMaterial(other.OutlineMaterial),
      CompositeMaterial(other.CompositeMaterial),
      _rendererDataIndex(other._rendererDataIndex),
      CompositeBindCameraDepth(other.CompositeBindCameraDepth),
      OutlineRTSize(other.OutlineRTSize),
      _instantiateCompositeMaterialInPlayMode(other._instantiateCompositeMaterialInPlayMode),
      _compositeAnimation(other._compositeAnimation) {}

Material* OutlineEffect::effectiveCompositeMaterial() const {
    return _compositeRuntimeInstance ? _compositeRuntimeInstance.get() : CompositeMaterial.get();
}

// Returns the first outline feature of the chosen renderer. An index out of range, an empty slot
// or a renderer without the feature gives null, which callers take as nothing to do.
OutlineEffectRendererFeature* OutlineEffect::FindFeature() const {
    const auto& list = PipelineAsset::current().rendererDataList();
    if (_rendererDataIndex < 0 || _rendererDataIndex >= static_cast<int>(list.size())) return nullptr;
    const auto& data = list[static_cast<std::size_t>(_rendererDataIndex)];
    if (!data) return nullptr;
    for (const auto& f : data->rendererFeatures)
        if (auto* o = dynamic_cast<OutlineEffectRendererFeature*>(f.get())) return o;
    return nullptr;
}

void OutlineEffect::ReleaseCompositeRuntimeInstance() {
    _compositeRuntimeInstance.reset();
    _compositeSourceWhenInstanced = {};
}

void OutlineEffect::EnsureCompositeRuntimeInstance() {
    // The player always plays.
    if (_instantiateCompositeMaterialInPlayMode && CompositeMaterial) {
        // Keeping the copy while its source is the same keeps its address steady, so
        // PushMaterialsToFeatureIfNeeded sees no change from frame to frame. Assigning another
        // CompositeMaterial replaces the copy.
        if (_compositeRuntimeInstance && _compositeSourceWhenInstanced.get() == CompositeMaterial.get())
            return;
        ReleaseCompositeRuntimeInstance();
        _compositeRuntimeInstance = std::make_shared<Material>(*CompositeMaterial);
        _compositeRuntimeInstance->setName(CompositeMaterial->name() + " (Instance)");
        _compositeSourceWhenInstanced = CompositeMaterial;
        return;
    }
    // With the option off or no material set there is no private copy. The effective material is
    // then CompositeMaterial itself, and the animated values are written into it.
    ReleaseCompositeRuntimeInstance();
}

void OutlineEffect::ApplyCompositeMaterialProperties() {
    Material* m = effectiveCompositeMaterial();
    if (!m) return;
    // Properties the shader lacks are skipped. In the composite shader above, the alpha of
    // "_Color" and "_AlphaV" multiply: 0.5 and 0.5 leave a rim of 0.25.
    if (m->HasProperty("_Color")) m->SetColor("_Color", _compositeAnimation.Color);
    if (m->HasProperty("_MainColor")) m->SetColor("_MainColor", _compositeAnimation.MainColor);
    if (m->HasProperty("_AlphaV")) m->SetFloat("_AlphaV", _compositeAnimation.Alpha);
}

void OutlineEffect::ApplyMaterialsToRendererFeature() {
    OutlineEffectRendererFeature* f = FindFeature();
    if (!f) return;
    // A null material here means no override, so the feature's own material is used. The depth
    // flag and texture size are different: they overwrite the feature's settings directly, and
    // ClearRuntimeMaterialOverrides does not restore them.
    f->SetRuntimeOutlineMaterial(OutlineMaterial.get());
    f->SetRuntimeCompositeMaterial(effectiveCompositeMaterial());
    f->m_CompositeBindCameraDepth = CompositeBindCameraDepth;
    f->m_OutlineRTSize = OutlineRTSize;
}

void OutlineEffect::recordPushed() {
    _lastOutlinePushedToFeature = OutlineMaterial;
    _lastCompositePushedToFeature = Ref<Material>(effectiveCompositeMaterial());
    _lastCompositeBindCameraDepthPushedToFeature = CompositeBindCameraDepth;
    _lastOutlineRTSizePushedToFeature = OutlineRTSize;
}

void OutlineEffect::PushMaterialsToFeatureIfNeeded() {
    // Materials are compared by address. New colours need no push, because the feature already
    // points at the material they are written into.
    if (_lastOutlinePushedToFeature.get() == OutlineMaterial.get() &&
        _lastCompositePushedToFeature.get() == effectiveCompositeMaterial() &&
        _lastCompositeBindCameraDepthPushedToFeature == CompositeBindCameraDepth &&
        _lastOutlineRTSizePushedToFeature == OutlineRTSize)
        return;
    ApplyMaterialsToRendererFeature();
    recordPushed();
}

void OutlineEffect::onEnable() {
    if (auto* cam = gameObject()->GetComponent<Camera>()) {
        AdditionalCameraData* data = AdditionalCameraData::Of(cam);
        // The camera needs this extra component to select a renderer, so one is added when it is
        // missing.
        if (!data) data = gameObject()->AddComponent<AdditionalCameraData>();
        data->SetRenderer(_rendererDataIndex);
    }
    _lastOutlinePushedToFeature = {};
    _lastCompositePushedToFeature = {};
    // The copy has to exist before the values are written and before its address is pushed. The
    // push is unconditional here because onDisable clears the feature's overrides.
    EnsureCompositeRuntimeInstance();
    ApplyCompositeMaterialProperties();
    ApplyMaterialsToRendererFeature();
    recordPushed();
}

void OutlineEffect::lateUpdate() {
    // The copy is settled first because it decides which material the next two steps write to and
    // push.
    EnsureCompositeRuntimeInstance();
    ApplyCompositeMaterialProperties();
    PushMaterialsToFeatureIfNeeded();
}

void OutlineEffect::OnDidApplyAnimationProperties() {
    lateUpdate();
}

void OutlineEffect::onDisable() {
    // The feature lets go of the private copy before that copy is released further down.
    if (OutlineEffectRendererFeature* f = FindFeature()) f->ClearRuntimeMaterialOverrides();
    if (auto* cam = gameObject()->GetComponent<Camera>())
        if (AdditionalCameraData* data = AdditionalCameraData::Of(cam)) data->SetRenderer(0);
    ReleaseCompositeRuntimeInstance();
    _lastOutlinePushedToFeature = {};
    _lastCompositePushedToFeature = {};
    _lastCompositeBindCameraDepthPushedToFeature = false;
    _lastOutlineRTSizePushedToFeature = RTSize::Full;
}

void OutlineEffect::onDestroy() {
    // Harmless after onDisable has already released the copy, since resetting an empty pointer
    // does nothing.
    ReleaseCompositeRuntimeInstance();
}
