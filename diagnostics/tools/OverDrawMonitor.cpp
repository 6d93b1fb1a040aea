/*
 * Runs a measuring cycle on three render pipeline events. Frame begin resets the per-frame
 * counters; camera begin sizes the texture and buffer and queues a pass for that camera; frame end
 * runs the compute kernel, if a pass reported back, and rewrites the text. Cameras of equal size
 * share one texture within a frame: the first queued pass clears it and later ones draw onto what
 * is there. Passes and event handlers reach the monitor through a token that its destructor nulls,
 * so late calls do nothing.
 */
#include "diagnostics/tools/OverDrawMonitor.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/OverdrawKernels.h"
#include "engine/render/Shader.h"
#include "utility/strings/Format.h"

namespace OverDrawTools {

using engine::Camera;
using RAZoro::Orbit::Tools::Strings::Format;

// ---- OverDrawPass ----

OverDrawPass::OverDrawPass(std::string passName, int32_t layerMask, engine::RenderTexture* destination,
                           bool clearBeforeRender, ExecutedCallback onExecuted)
    : engine::RenderPass(passName, engine::RenderPassEvent::AfterRendering),
      _passName(std::move(passName)),
      _shaderTagsList{engine::ShaderTags::kDefaultUnlit, engine::ShaderTags::kForward,
                      engine::ShaderTags::kForwardOnly},
      _filteringSettingsTransparent(engine::FilteringSettings::Transparent(layerMask)),
      _resultRT(destination),
      _clearBeforeRender(clearBeforeRender),
      _onExecuted(std::move(onExecuted)) {
    // Registered before the material that uses the counting shader is made.
    // CollectTransparentMetrics registers again before it looks up the reduction kernel.
    engine::OverdrawKernels::Register();
    _overrideMaterialTransparent =
        std::make_unique<engine::Material>(engine::OverdrawKernels::kCountingShader);
}

// Remembers where the camera was drawing so that Execute can bind it again. A camera without a
// color target leaves a default identifier, which Execute treats as the screen.
void OverDrawPass::Configure(engine::CameraRenderData& camera) {
    _defaultColorTargetID = camera.colorTarget ? engine::RenderTargetIdentifier(camera.colorTarget)
                                               : engine::RenderTargetIdentifier();
}

// The order matters: the counting texture is bound by a command buffer before DrawRenderers, and
// the camera's own target is bound again at the end, so that later drawing does not land in the
// counting texture.
void OverDrawPass::Execute(engine::CameraRenderData& data) {
    engine::Camera* camera = data.camera;
    // Leaving here also skips _onExecuted, so the monitor does not count the pass as executed and
    // a frame with no other pass is not sampled.
    if (!camera || camera->cameraType == engine::CameraType::Preview ||
        camera->cameraType == engine::CameraType::SceneView)
        return;
    engine::RenderTexture* result = _resultRT.get();
    if (!result) return;
    auto& context = engine::ScriptableRenderContext::current();
    // Must be read before the first command buffer runs, because that one changes the target.
    const engine::RasterTarget previous = context.scene.target;

    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(_passName + "ClearRT");
    cmd->SetRenderTarget(result);
    // Counting has to start from zero once a frame. A pass that follows another camera's must keep
    // what is already in the texture, hence the flag.
    if (_clearBeforeRender) cmd->ClearRenderTarget(false, true, engine::Color(0, 0, 0, 1));
    engine::DrawingSettings drawing;
    drawing.shaderTags = _shaderTagsList;
    drawing.sorting = engine::SortingCriteria::CommonTransparent;
    if (_overrideMaterialTransparent) {
        drawing.overrideMaterial = _overrideMaterialTransparent.get();
        drawing.overrideMaterialPassIndex = 0;
    }
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    engine::CommandBufferPool::Release(cmd);
    context.DrawRenderers(camera->cullingMask, drawing, _filteringSettingsTransparent);

    engine::Ref<engine::Camera> held(camera);
    if (_onExecuted) _onExecuted(camera);

    // When the camera has no target identifier this buffer goes out empty and the saved binding is
    // put back below.
    engine::CommandBuffer* back = engine::CommandBufferPool::Get(_passName + "DrawRT");
    if (_defaultColorTargetID.type != engine::RenderTargetIdentifier::Type::None)
        back->SetRenderTarget(_defaultColorTargetID);
    context.ExecuteCommandBuffer(*back);
    engine::CommandBufferPool::Release(back);
    // The screen has no identifier of its own: its binding comes back as it was.
    if (_defaultColorTargetID.type == engine::RenderTargetIdentifier::Type::None)
        context.scene.target = previous;
}

// ---- OverDrawMonitor ----

const int32_t OverDrawMonitor::BufferYOffset = engine::Shader::PropertyToID("BufferYOffset");
const int32_t OverDrawMonitor::TextureWidth = engine::Shader::PropertyToID("TextureWidth");
const int32_t OverDrawMonitor::TextureHeight = engine::Shader::PropertyToID("TextureHeight");
const int32_t OverDrawMonitor::FullscreenMaskAllowance =
    engine::Shader::PropertyToID("FullscreenMaskAllowance");

// The numbers are normal layers, peak layers, normal fill rate and peak fill rate. Current and
// average figures are held against the normal pair, peak figures against the peak pair.
OverDrawMonitor::OverdrawBudget OverDrawMonitor::GetBudget(int qualityIndex) {
    switch (qualityIndex) {
        case 0:
            return {"低档", 10, 30, 2.0f, 3.0f};
        case 1:
            return {"中档", 20, 40, 3.0f, 4.0f};
        default:
            return {"高档", 30, 50, 4.0f, 5.0f};
    }
}

// Each instance owns one token holding its address. Passes and event handlers keep it weakly, so
// they do not prolong its life and can tell when the monitor is gone.
OverDrawMonitor::OverDrawMonitor() : _self(std::make_shared<OverDrawMonitor*>(this)) {}

// Copies scene references and settings alone. The clone starts without texture, buffer, passes,
// figures or event subscriptions, and needs its own token, since a shared one would send its
// callbacks to the source object.
OverDrawMonitor::OverDrawMonitor(const OverDrawMonitor& other)
    : engine::Behaviour(other),
      OverDrawRatioText(other.OverDrawRatioText),
      OverDrawMaxRatioText(other.OverDrawMaxRatioText),
      CurrentBatchesText(other.CurrentBatchesText),
      MaxBatchesText(other.MaxBatchesText),
      CurrentTrisText(other.CurrentTrisText),
      MaxTrisText(other.MaxTrisText),
      OverdrawParallelReduction(other.OverdrawParallelReduction),
      EffQualityDropDown(other.EffQualityDropDown),
      Mask(other.Mask),
      AllowFullscreenMask(other.AllowFullscreenMask),
      EnableFrameDiagnostics(other.EnableFrameDiagnostics),
      _self(std::make_shared<OverDrawMonitor*>(this)) {}

OverDrawMonitor::~OverDrawMonitor() {
    *_self = nullptr;
    auto& p = engine::RenderPipeline::beginFrameRendering();
    p.Remove(_beginFrameId);
    engine::RenderPipeline::beginCameraRendering().Remove(_beginCameraId);
    engine::RenderPipeline::endFrameRendering().Remove(_endFrameId);
}

// The sums and the frame count must return to zero together, because the averages are one divided
// by the other. Texture, buffer and per-frame counters stay, so sampling goes on with the next
// frame.
void OverDrawMonitor::clearFigures() {
    _hasCollectedMetrics = false;
    _sampleFrames = 0;
    _currentHotspotLayers = 0, _currentCoveragePercent = 0;
    _currentEffectiveHotspotLayers = 0, _currentEffectiveFillRate = 0;
    _peakHotspotLayers = 0, _peakCoveragePercent = 0;
    _peakEffectiveHotspotLayers = 0, _peakEffectiveFillRate = 0;
    _effectiveHotspotLayerSum = 0, _effectiveFillRateSum = 0;
    _averageEffectiveHotspotLayers = 0, _averageEffectiveFillRate = 0;
    _currentBatches = _maxBatches = _currentTris = _maxTris = 0;
}

// The text keeps showing the old figures until the next RefreshUi, which the end of a rendered
// frame brings.
void OverDrawMonitor::ClearData() {
    clearFigures();
}

// Samples taken with and without the allowance do not belong in one average or peak, so a real
// change discards them. Setting the same value again returns early and keeps them.
void OverDrawMonitor::SetFullscreenMaskAllowance(bool enabled) {
    if (enabled == AllowFullscreenMask) return;
    AllowFullscreenMask = enabled;
    clearFigures();
    RefreshUi();
}

// A new tier changes the budget and not the measurements, so the collected samples are kept and
// scored again. The argument is ignored because RefreshUi reads the dropdown itself.
void OverDrawMonitor::OnDropDownChanged(int) {
    RefreshUi();
}

// Needs the texture from EnsureResources and does nothing without it. The pass takes Mask as it is
// now, so a changed mask takes effect with the next pass built.
void OverDrawMonitor::ResetPass(bool clearBeforeRender) {
    if (!_renderTexture) return;
    std::weak_ptr<OverDrawMonitor*> self = _self;
    // The pass it replaces may still be queued on a camera being drawn: keep it to the frame's end.
    if (_drawPass) _framePasses.push_back(std::move(_drawPass));
    _drawPass = std::make_unique<OverDrawPass>("OverDrawMonitor", Mask, _renderTexture.get(),
                                               clearBeforeRender, [self](Camera* camera) {
                                                   auto s = self.lock();
                                                   if (s && *s) (*s)->OnDrawPassExecuted(camera);
                                               });
}

// Counts passes that really ran, while _acceptedCameraCount counts those queued. The frame-end
// handler samples when this count is above zero.
void OverDrawMonitor::OnDrawPassExecuted(Camera* camera) {
    ++_executedPassCount;
    if (EnableFrameDiagnostics) _executedPassCameras.push_back(DescribeCamera(camera));
}

// The first failing test supplies the reason; success empties it. Names are compared exactly, and
// OverDrawPass::Execute filters preview and scene view cameras once more by type, so a camera
// accepted here can still end up without an executed pass.
bool OverDrawMonitor::TryGetMonitorableCamera(Camera* camera, std::string& skipReason) {
    if (!camera) {
        skipReason = "Camera 为 null";
        return false;
    }
    if (camera->name() == "SceneCamera" || camera->name() == "Preview Camera") {
        skipReason = "相机名称 " + camera->name() + " 被过滤";
        return false;
    }
    const engine::AdditionalCameraData* data = engine::AdditionalCameraData::Of(camera);
    if (!data) {
        skipReason = "没有 engine.AdditionalCameraData";
        return false;
    }
    const int type = static_cast<int>(data->renderType);
    if (type != 0 && type != 1) {
        skipReason = Format("URP RenderType={0}", type);
        return false;
    }
    skipReason.clear();
    return true;
}

// Accepts null because the camera handler also describes the camera it has just rejected for being
// null.
std::string OverDrawMonitor::DescribeCamera(Camera* camera) {
    if (!camera) return "null";
    const engine::AdditionalCameraData* data = engine::AdditionalCameraData::Of(camera);
    std::string renderType = "无 URP Data";
    if (data) {
        switch (data->renderType) {
            case engine::CameraRenderType::Base:
                renderType = "Base";
                break;
            case engine::CameraRenderType::Overlay:
                renderType = "Overlay";
                break;
            default:
                renderType = std::to_string(static_cast<int>(data->renderType));
        }
    }
    return Format("{0} [Type={1}, URP={2}, {3}x{4}]", camera->name(),
                  engine::cameraTypeName(camera->cameraType), renderType, camera->pixelWidth(),
                  camera->pixelHeight());
}

void OverDrawMonitor::RenderPipelineManagerOnBeginFrameRendering(const std::vector<Camera*>* cameras) {
    // Passes replaced during the previous frame are destroyed here, once that frame's drawing is
    // over. The latest one is still held by _drawPass.
    _framePasses.clear();
    _shouldClearOverdraw = true;
    _hasStackCamera = false;
    _acceptedCameraCount = 0;
    _executedPassCount = 0;
    _frameCameraDiagnostics.clear();
    _executedPassCameras.clear();
    if (cameras && EnableFrameDiagnostics)
        for (Camera* c : *cameras)
            _frameCameraDiagnostics.push_back(DescribeCamera(c) + " => beginFrame 相机列表");
}

// A pass is queued if the camera is accepted, the resources exist, a renderer is found and
// EnqueuePass agrees. The clear flag drops after a successful enqueue alone, so when the first
// camera fails a step, the next camera's pass still clears the texture.
void OverDrawMonitor::RenderPipelineManagerOnBeginCameraRendering(Camera* camera) {
    std::string reason;
    if (!TryGetMonitorableCamera(camera, reason)) {
        if (EnableFrameDiagnostics)
            _frameCameraDiagnostics.push_back(DescribeCamera(camera) + " => 跳过：" + reason);
        return;
    }
    EnsureResources(camera->pixelWidth(), camera->pixelHeight());
    // Each camera gets a new pass because the clear flag is fixed at construction. With two
    // accepted cameras of one frame, the first pass carries true and the second false.
    ResetPass(_shouldClearOverdraw);
    // Null when there is no texture, for instance because the camera exceeds the maximum size or
    // the texture could not be created.
    if (!_drawPass) return;
    const engine::AdditionalCameraData* data = engine::AdditionalCameraData::Of(camera);
    engine::PipelineAsset& asset = engine::PipelineAsset::current();
    const int index = asset.resolveRendererIndex(data ? data->rendererIndex() : -1);
    if (!asset.renderer(index)) {
        if (EnableFrameDiagnostics)
            _frameCameraDiagnostics.push_back(DescribeCamera(camera) +
                                              " => 跳过：engine.RendererData 为 null");
        return;
    }
    if (!engine::RenderPipeline::EnqueuePass(_drawPass.get())) return;
    _shouldClearOverdraw = false;
    _hasStackCamera = true;
    ++_acceptedCameraCount;
    if (EnableFrameDiagnostics) _frameCameraDiagnostics.push_back(DescribeCamera(camera) + " => 已入队");
}

// The conditions run in order, with the collection last: it uses the texture and the buffer
// without checking them. The text is refreshed either way, so a frame without a sample goes on
// showing the last figures.
void OverDrawMonitor::RenderPipelineManagerOnEndFrameRendering() {
    bool collected = false;
    if (_hasStackCamera && _executedPassCount > 0 && _renderTexture && _resultBuffer &&
        CollectTransparentMetrics()) {
        _hasCollectedMetrics = true;
        collected = true;
    }
    LogFrameDiagnosticIfNeeded(collected);
    RefreshUi();
}

// Called for each accepted camera, so an unchanged size returns at once. A size of zero or less
// keeps the present resources; a new valid size rebuilds texture, buffer and pass together, since
// all three depend on it.
void OverDrawMonitor::EnsureResources(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (_renderTexture && _textureWidth == width && _textureHeight == height) return;
    // Released before the maximum is checked, so an oversized camera leaves no texture or pass of
    // the old size behind to be used by mistake.
    ReleaseResources();
    if (width > engine::RenderTexture::kMaxSize || height > engine::RenderTexture::kMaxSize) return;
    _overdrawTexId = engine::Shader::PropertyToID("Overdraw");
    _overdrawOutputId = engine::Shader::PropertyToID("Output");
    _textureWidth = width;
    _textureHeight = height;
    // Rounds up so that a partly filled tile at the right or bottom edge is still counted. Were
    // the tile size 8, a width of 1920 would give 240 groups and 1921 would give 241.
    _xGroups = (width + engine::OverdrawKernels::kTileSize - 1) / engine::OverdrawKernels::kTileSize;
    _yGroups = (height + engine::OverdrawKernels::kTileSize - 1) / engine::OverdrawKernels::kTileSize;
    const int count = _xGroups * _yGroups * engine::OverdrawKernels::kRecordSize;
    // Kept at the same length as the GPU buffer, whose elements are 4 bytes each;
    // CollectTransparentMetrics rejects a read-back of any other length.
    _outputData.assign(static_cast<std::size_t>(count), 0);
    _resultBuffer = std::make_unique<engine::ComputeBuffer>(count, 4);
    engine::RenderTextureDescriptor desc(width, height, engine::RenderTextureFormat::RFloat, 0);
    desc.useMipMap = false;
    desc.autoGenerateMips = false;
    _renderTexture = std::make_unique<engine::RenderTexture>(desc);
    _renderTexture->setName("OverDrawMonitor");
    _renderTexture->filterMode = engine::FilterMode::Point;
    if (!_renderTexture->Create()) {
        // Also sets the stored size back to zero, so the next accepted camera tries to create the
        // texture again.
        ReleaseResources();
        return;
    }
    // Binds a pass to the new texture, as the old one pointed at the released one. The camera
    // handler then replaces it with a pass carrying the frame's own clear flag.
    ResetPass(true);
    if (auto* t = CurrentBatchesText.get(); t && t->gameObject()) t->gameObject()->SetActive(false);
    if (auto* t = MaxBatchesText.get(); t && t->gameObject()) t->gameObject()->SetActive(false);
}

// Can run repeatedly, since each resource is tested before use. The pass is moved to _framePasses
// instead of being destroyed because a camera may still have it queued, and the zeroed size makes
// EnsureResources rebuild.
void OverDrawMonitor::ReleaseResources() {
    if (_resultBuffer) _resultBuffer->Release();
    _resultBuffer.reset();
    _outputData.clear();
    if (_renderTexture) _renderTexture->Release();
    _renderTexture.reset();
    if (_drawPass) _framePasses.push_back(std::move(_drawPass));
    _textureWidth = _textureHeight = 0;
}

// Runs one thread group per tile, reads the records back to the CPU and folds them into the
// figures. The caller must have made sure that texture and buffer exist.
bool OverDrawMonitor::CollectTransparentMetrics() {
    engine::OverdrawKernels::Register();
    engine::ComputeShader* shader = OverdrawParallelReduction.get();
    const int kernel = shader ? shader->FindKernel(engine::OverdrawKernels::kReductionKernel) : -1;
    auto fail = [this](const std::string& why) {
        if (!_warnedCollect) engine::Debug::LogWarning("[OverDrawMonitor] " + why);
        _warnedCollect = true;
        return false;
    };
    if (kernel < 0)
        return fail(std::string("no kernel ") + engine::OverdrawKernels::kReductionKernel +
                    " in compute shader " + (shader ? shader->name() : std::string("(none)")));
    shader->SetBuffer(kernel, _overdrawOutputId, _resultBuffer.get());
    shader->SetInt(BufferYOffset, _xGroups);
    shader->SetInt(TextureWidth, _textureWidth);
    shader->SetInt(TextureHeight, _textureHeight);
    shader->SetInt(FullscreenMaskAllowance, AllowFullscreenMask ? 1 : 0);
    shader->SetTexture(kernel, _overdrawTexId, _renderTexture.get());
    if (!shader->Dispatch(kernel, _xGroups, _yGroups, 1))
        return fail(std::string("kernel ") + engine::OverdrawKernels::kReductionKernel + " of " +
                    shader->name() + " did not run");
    // Read into a local vector first, so _outputData keeps the last good records if the read fails
    // or has the wrong length.
    std::vector<int32_t> data;
    if (!_resultBuffer->GetData(data) || data.size() != _outputData.size())
        return fail("read-back of the result buffer failed");
    _outputData = std::move(data);
    _warnedCollect = false;

    int32_t e = 0, h = 0;
    // These two are sums over all tiles and grow with the texture, so they are 64-bit; the two
    // maxima above stay within the range of a single record entry.
    int64_t f = 0, c = 0;
    // A record is six integers: entries 1 and 3 are summed, entries 2 and 5 give maxima, and
    // entries 0 and 4 are not read. Two records with 10, 3, 25, 2 and 6, 5, 9, 4 in entries 1, 2,
    // 3, 5 give c = 16, h = 5, f = 34 and e = 4. The bound leaves out an incomplete last record.
    for (std::size_t i = 0; i + 5 < _outputData.size(); i += 6) {
        e = std::max(e, _outputData[i + 5]);
        h = std::max(h, _outputData[i + 2]);
        f += _outputData[i + 3];
        c += _outputData[i + 1];
    }
    const float pixels = static_cast<float>(_textureWidth) * static_cast<float>(_textureHeight);
    // For a texture of 8 x 8 pixels, c = 16 gives 25 percent coverage and f = 34 gives a fill rate
    // of about 0.53 per pixel.
    _currentCoveragePercent = static_cast<float>(c) * 100.0f / pixels;
    _currentEffectiveFillRate = static_cast<float>(f) / pixels;
    _currentHotspotLayers = h;
    _currentEffectiveHotspotLayers = e;
    _peakHotspotLayers = std::max(_peakHotspotLayers, _currentHotspotLayers);
    _peakCoveragePercent = std::max(_peakCoveragePercent, _currentCoveragePercent);
    _peakEffectiveHotspotLayers = std::max(_peakEffectiveHotspotLayers, _currentEffectiveHotspotLayers);
    _peakEffectiveFillRate = std::max(_peakEffectiveFillRate, _currentEffectiveFillRate);
    // Raised before the divisions below, which keeps the divisor at one or more. Averages come
    // from the running sums, so rounding does not pile up from frame to frame: hotspots of 4, 6
    // and 5 give 15 / 3 = 5.
    ++_sampleFrames;
    _effectiveHotspotLayerSum += e;
    _effectiveFillRateSum += static_cast<double>(_currentEffectiveFillRate);
    _averageEffectiveHotspotLayers =
        static_cast<float>(_effectiveHotspotLayerSum) / static_cast<float>(_sampleFrames);
    _averageEffectiveFillRate = static_cast<float>(_effectiveFillRateSum / _sampleFrames);
    return true;
}

// Gives 1 within the budget and shrinks in proportion beyond it: a budget of 10 against 20
// measured gives 0.5. The first test also keeps a zero reading out of the division.
float OverDrawMonitor::GetScoreFactor(float budget, float measured) {
    if (measured <= 0 || measured <= budget) return 1.0f;
    return budget / measured;
}

// Averages and peaks each make up half of at most 25 points, and in each half the worse of layers
// and fill decides. In the low tier, an average of 20 layers against 10 with all else within
// budget gives (0.5 * 0.5 + 1 * 0.5) * 25 = 18.75. Without samples all figures are zero and the
// score is 25.
float OverDrawMonitor::CalculateScore(const OverdrawBudget& budget) const {
    const float average =
        std::min(GetScoreFactor(static_cast<float>(budget.NormalLayers), _averageEffectiveHotspotLayers),
                 GetScoreFactor(budget.NormalFillRate, _averageEffectiveFillRate));
    const float peak = std::min(GetScoreFactor(static_cast<float>(budget.PeakLayers),
                                               static_cast<float>(_peakEffectiveHotspotLayers)),
                                GetScoreFactor(budget.PeakFillRate, _peakEffectiveFillRate));
    return (average * 0.5f + peak * 0.5f) * 25.0f;
}

// The format goes into a placeholder, so "0.00" becomes "{0:0.00}". The unrounded value is
// compared, so 10.001 against a budget of 10 shows as a red 10.00, while exactly 10 stays plain.
std::string OverDrawMonitor::FormatMetric(float value, float budget, const std::string& format) {
    const std::string text = Format("{0:" + format + "}", value);
    if (!(value > budget)) return text;
    std::string tagged = "<color=#FF4D4D>";
    tagged.append(text).append("</color>");
    return tagged;
}

void OverDrawMonitor::RefreshUi() {
    // Without a dropdown the high tier applies, the same one that start() selects.
    const int index = EffQualityDropDown ? EffQualityDropDown->value() : 2;
    const OverdrawBudget budget = GetBudget(index);
    const float score = CalculateScore(budget);
    const auto normalLayers = static_cast<float>(budget.NormalLayers);
    const auto peakLayers = static_cast<float>(budget.PeakLayers);
    const std::string line1 =
        Format("透明过绘（{0}） {1}：热点 {2}/{3} 层，填充 {4}/{5:0.##}；原始覆盖 {6:0.0}%；{7}", budget.Name,
               _hasCollectedMetrics ? "最新游戏相机采样" : "暂无采样",
               FormatMetric(static_cast<float>(_currentEffectiveHotspotLayers), normalLayers, "0"),
               budget.NormalLayers, FormatMetric(_currentEffectiveFillRate, budget.NormalFillRate, "0.00"),
               budget.NormalFillRate, _currentCoveragePercent,
               AllowFullscreenMask ? "已豁免 1 层全屏遮罩" : "未豁免（按 M 切换）");
    // Passing takes the full 25 points. The printed score is stretched to 100, so 18.75 appears as
    // 75.0 and is marked as over the limit.
    const std::string line2 = Format(
        "评分平均（{0} 帧）：热点 {1}/{2} 层，填充 {3}/{4:0.##}；峰值：热点 {5}/{6} 层，填充 "
        "{7}/{8:0.##}；{9}，评分："
        "{10:0.0}/100（按 R 清空）",
        _sampleFrames, FormatMetric(_averageEffectiveHotspotLayers, normalLayers, "0.00"),
        budget.NormalLayers, FormatMetric(_averageEffectiveFillRate, budget.NormalFillRate, "0.00"),
        budget.NormalFillRate, FormatMetric(static_cast<float>(_peakEffectiveHotspotLayers), peakLayers, "0"),
        budget.PeakLayers, FormatMetric(_peakEffectiveFillRate, budget.PeakFillRate, "0.00"),
        budget.PeakFillRate, score >= 25.0f ? "通过" : "超限", score * 4.0f);
    if (auto* t = OverDrawRatioText.get()) t->text = line1;
    if (auto* t = OverDrawMaxRatioText.get()) t->text = line2;
}

// Stays silent for a frame that was sampled with a hotspot above zero. Otherwise it separates
// passes that ran but counted nothing from a frame without a sample, where the queued and executed
// counts show how far the cameras got. The per-camera notes of the frame follow in both cases.
void OverDrawMonitor::LogFrameDiagnosticIfNeeded(bool collected) {
    if (!EnableFrameDiagnostics) return;
    if (collected && _currentHotspotLayers != 0) return;
    std::string message;
    if (collected) {
        std::string cameras;
        for (std::size_t i = 0; i < _executedPassCameras.size(); ++i) {
            if (i) cameras.append("；");
            cameras.append(_executedPassCameras[i]);
        }
        message = Format("[OverDrawMonitor] 帧 {0} Pass 已执行 {1} 次但透明采样为 0：执行相机 {2}。\n",
                         engine::Time::frameCount(), _executedPassCount, cameras);
    } else {
        message = Format("[OverDrawMonitor] 帧 {0} 未采样：已入队 {1} 个，实际执行 Pass {2} 个。\n",
                         engine::Time::frameCount(), _acceptedCameraCount, _executedPassCount);
    }
    for (std::size_t i = 0; i < _frameCameraDiagnostics.size(); ++i) {
        if (i) message.push_back('\n');
        message.append(_frameCameraDiagnostics[i]);
    }
    engine::Debug::LogWarning(message);
}

// Covers what the score and the two report lines read; the running sums stay as they are. The text
// changes with the next RefreshUi.
void OverDrawMonitor::setFiguresForReport(int32_t sampleFrames, int32_t currentEffectiveHotspot,
                                          float currentFill, float coverage, float averageHotspot,
                                          float averageFill, int32_t peakHotspot, float peakFill) {
    _hasCollectedMetrics = sampleFrames > 0;
    _sampleFrames = sampleFrames;
    _currentEffectiveHotspotLayers = currentEffectiveHotspot;
    _currentEffectiveFillRate = currentFill;
    _currentCoveragePercent = coverage;
    _averageEffectiveHotspotLayers = averageHotspot;
    _averageEffectiveFillRate = averageFill;
    _peakEffectiveHotspotLayers = peakHotspot;
    _peakEffectiveFillRate = peakFill;
}

void OverDrawMonitor::onEnable() {
    std::weak_ptr<OverDrawMonitor*> self = _self;
    // Handlers look the monitor up through the token at each event instead of capturing this, so
    // an event that arrives after destruction is ignored.
    auto me = [self]() -> OverDrawMonitor* {
        auto s = self.lock();
        return s ? *s : nullptr;
    };
    _beginFrameId =
        engine::RenderPipeline::beginFrameRendering().Add([me](const std::vector<Camera*>& cameras) {
            if (auto* m = me()) m->RenderPipelineManagerOnBeginFrameRendering(&cameras);
        });
    _beginCameraId = engine::RenderPipeline::beginCameraRendering().Add([me](Camera* camera) {
        if (auto* m = me()) m->RenderPipelineManagerOnBeginCameraRendering(camera);
    });
    _endFrameId = engine::RenderPipeline::endFrameRendering().Add([me] {
        if (auto* m = me()) m->RenderPipelineManagerOnEndFrameRendering();
    });
}

// Unsubscribes before releasing, so no camera event can rebuild the resources of a disabled
// monitor. A pass moved to _framePasses stays there until the next frame begins after enabling, or
// until destruction.
void OverDrawMonitor::onDisable() {
    engine::RenderPipeline::beginFrameRendering().Remove(_beginFrameId);
    engine::RenderPipeline::beginCameraRendering().Remove(_beginCameraId);
    engine::RenderPipeline::endFrameRendering().Remove(_endFrameId);
    _beginFrameId = _beginCameraId = _endFrameId = 0;
    ReleaseResources();
}

void OverDrawMonitor::start() {
    if (auto* d = EffQualityDropDown.get()) d->setValue(2);
}

void OverDrawMonitor::onDestroy() {
    // Finds nothing left to release when onDisable has already run.
    ReleaseResources();
}

}  // namespace OverDrawTools
