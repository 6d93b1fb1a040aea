#pragma once
// Measures how many transparent layers the game cameras draw over each pixel and scores it against
// a budget picked by effect-quality tier. Each accepted camera gets an OverDrawPass that redraws the
// transparent renderers of `Mask` with a counting material into a single-channel float texture; at
// the end of the frame the "CSMain" kernel reduces it tile by tile and the monitor reads the tile
// records back, keeps current, peak and average figures, and rewrites its two report lines.
// A scene component: nothing calls it but the render pipeline's events and the canvas it sits on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/UI.h"

namespace OverDrawTools {

// Redraws the camera's transparent renderers of a layer mask with the counting material into the
// counting texture, after everything else the camera draws.
class OverDrawPass : public engine::RenderPass {
public:
    using ExecutedCallback = std::function<void(engine::Camera*)>;
    OverDrawPass(std::string passName, int32_t layerMask, engine::RenderTexture* destination,
                 bool clearBeforeRender, ExecutedCallback onExecuted);

    void Configure(engine::CameraRenderData& camera) override;
    void Execute(engine::CameraRenderData& camera) override;

    const std::vector<std::string>& shaderTags() const { return _shaderTagsList; }
    const engine::FilteringSettings& filteringSettings() const { return _filteringSettingsTransparent; }
    const engine::Material* overrideMaterial() const { return _overrideMaterialTransparent.get(); }
    bool clearBeforeRender() const { return _clearBeforeRender; }

private:
    std::unique_ptr<engine::Material> _overrideMaterialTransparent;
    std::string _passName;
    std::vector<std::string> _shaderTagsList;
    engine::FilteringSettings _filteringSettingsTransparent;
    engine::RenderTargetIdentifier _defaultColorTargetID;
    engine::Ref<engine::RenderTexture> _resultRT;
    bool _clearBeforeRender;
    ExecutedCallback _onExecuted;
};

class OverDrawMonitor : public engine::Behaviour {
public:
    struct OverdrawBudget {
        OverdrawBudget(std::string name, int32_t normalLayers, int32_t peakLayers, float normalFillRate,
                       float peakFillRate)
            : Name(std::move(name)),
              NormalLayers(normalLayers),
              PeakLayers(peakLayers),
              NormalFillRate(normalFillRate),
              PeakFillRate(peakFillRate) {}
        std::string Name;
        int32_t NormalLayers;
        int32_t PeakLayers;
        float NormalFillRate;
        float PeakFillRate;
    };
    // 0 low, 1 middle, any other index high.
    static OverdrawBudget GetBudget(int qualityIndex);

    OverDrawMonitor();
    OverDrawMonitor(const OverDrawMonitor& other);
    ~OverDrawMonitor() override;
    ENGINE_CLONEABLE(OverDrawMonitor)

    // Scene settings.
    engine::Ref<engine::ui::Text> OverDrawRatioText, OverDrawMaxRatioText;
    engine::Ref<engine::ui::Text> CurrentBatchesText, MaxBatchesText, CurrentTrisText, MaxTrisText;
    engine::Ref<engine::ComputeShader> OverdrawParallelReduction;
    engine::Ref<engine::ui::Dropdown> EffQualityDropDown;
    int32_t Mask = -1;
    bool AllowFullscreenMask = false;
    bool EnableFrameDiagnostics = false;

    float GetOverDrawRatio() const { return static_cast<float>(_currentHotspotLayers); }
    float GetMaxOverDrawRatio() const { return static_cast<float>(_peakHotspotLayers); }
    void ClearData();
    void SetFullscreenMaskAllowance(bool enabled);
    void OnDropDownChanged(int value);
    void InitDropDown() {}
    void ResetPass(bool clearBeforeRender);

    // False with the reason when the camera is not measured.
    static bool TryGetMonitorableCamera(engine::Camera* camera, std::string& skipReason);
    static std::string DescribeCamera(engine::Camera* camera);

    void RenderPipelineManagerOnBeginFrameRendering(const std::vector<engine::Camera*>* cameras);
    void RenderPipelineManagerOnBeginCameraRendering(engine::Camera* camera);
    void RenderPipelineManagerOnEndFrameRendering();

    void EnsureResources(int width, int height);
    void ReleaseResources();
    // False when the kernel is missing or could not run, or the read-back failed (warned once until
    // a collection succeeds again); the figures are then left as they were.
    bool CollectTransparentMetrics();
    float CalculateScore(const OverdrawBudget& budget) const;
    static float GetScoreFactor(float budget, float measured);
    static std::string FormatMetric(float value, float budget, const std::string& format);
    void RefreshUi();
    void LogFrameDiagnosticIfNeeded(bool collected);

    // Read-outs of the state.
    engine::RenderTexture* renderTexture() const { return _renderTexture.get(); }
    const engine::ComputeBuffer* resultBuffer() const { return _resultBuffer.get(); }
    const std::vector<int32_t>& outputData() const { return _outputData; }
    const OverDrawPass* drawPass() const { return _drawPass.get(); }
    int32_t textureWidth() const { return _textureWidth; }
    int32_t textureHeight() const { return _textureHeight; }
    int32_t xGroups() const { return _xGroups; }
    int32_t yGroups() const { return _yGroups; }
    int32_t currentHotspotLayers() const { return _currentHotspotLayers; }
    float currentCoveragePercent() const { return _currentCoveragePercent; }
    int32_t currentEffectiveHotspotLayers() const { return _currentEffectiveHotspotLayers; }
    float currentEffectiveFillRate() const { return _currentEffectiveFillRate; }
    int32_t peakHotspotLayers() const { return _peakHotspotLayers; }
    float peakCoveragePercent() const { return _peakCoveragePercent; }
    int32_t peakEffectiveHotspotLayers() const { return _peakEffectiveHotspotLayers; }
    float peakEffectiveFillRate() const { return _peakEffectiveFillRate; }
    int32_t sampleFrames() const { return _sampleFrames; }
    float averageEffectiveHotspotLayers() const { return _averageEffectiveHotspotLayers; }
    float averageEffectiveFillRate() const { return _averageEffectiveFillRate; }
    bool hasCollectedMetrics() const { return _hasCollectedMetrics; }
    int32_t acceptedCameraCount() const { return _acceptedCameraCount; }
    int32_t executedPassCount() const { return _executedPassCount; }
    const std::vector<std::string>& frameCameraDiagnostics() const { return _frameCameraDiagnostics; }

    // Sets figures directly, as a collection would have left them (for reports built from known
    // values).
    void setFiguresForReport(int32_t sampleFrames, int32_t currentEffectiveHotspot, float currentFill,
                             float coverage, float averageHotspot, float averageFill, int32_t peakHotspot,
                             float peakFill);

    static const int32_t BufferYOffset, TextureWidth, TextureHeight, FullscreenMaskAllowance;

protected:
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void onDestroy() override;

private:
    void OnDrawPassExecuted(engine::Camera* camera);
    void clearFigures();

    int32_t _overdrawTexId = 0, _overdrawOutputId = 0;
    std::unique_ptr<engine::RenderTexture> _renderTexture;
    int32_t _textureWidth = 0, _textureHeight = 0;
    int32_t _xGroups = 0, _yGroups = 0;
    std::unique_ptr<engine::ComputeBuffer> _resultBuffer;
    std::vector<int32_t> _outputData;
    int32_t _currentHotspotLayers = 0;
    float _currentCoveragePercent = 0;
    int32_t _currentEffectiveHotspotLayers = 0;
    float _currentEffectiveFillRate = 0;
    int32_t _peakHotspotLayers = 0;
    float _peakCoveragePercent = 0;
    int32_t _peakEffectiveHotspotLayers = 0;
    float _peakEffectiveFillRate = 0;
    int32_t _sampleFrames = 0;
    int64_t _effectiveHotspotLayerSum = 0;
    double _effectiveFillRateSum = 0;
    float _averageEffectiveHotspotLayers = 0;
    float _averageEffectiveFillRate = 0;
    int32_t _currentBatches = 0, _maxBatches = 0, _currentTris = 0, _maxTris = 0;
    std::unique_ptr<OverDrawPass> _drawPass;
    // Passes handed to the pipeline this frame: each must outlive its camera's drawing.
    std::vector<std::unique_ptr<OverDrawPass>> _framePasses;
    bool _shouldClearOverdraw = true;
    bool _hasStackCamera = false;
    bool _hasCollectedMetrics = false;
    bool _warnedCollect = false;
    int32_t _acceptedCameraCount = 0, _executedPassCount = 0;
    std::vector<std::string> _frameCameraDiagnostics;
    std::vector<std::string> _executedPassCameras;
    int _beginFrameId = 0, _beginCameraId = 0, _endFrameId = 0;
    // Cleared on destruction: callbacks of passes still queued see it gone.
    std::shared_ptr<OverDrawMonitor*> _self;
};

}  // namespace OverDrawTools
