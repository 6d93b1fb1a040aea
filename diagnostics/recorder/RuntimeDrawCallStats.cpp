/*
 * Opens one engine recorder per render counter and counts camera renders through a listener on the
 * pipeline's begin-camera event. Start sets up both and Dispose tears both down. In between, the
 * listener filters cameras and adds to a map keyed by instance id, which ConsumeCameraStats
 * drains. A counter that can't be opened becomes an empty entry and reads as none, so the others
 * keep working.
 */
#include "diagnostics/recorder/RuntimeDrawCallStats.h"

#include "engine/core/GameObject.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"

namespace ROZazuvi {

RuntimeDrawCallStats::CameraIntervalStats::CameraIntervalStats(const engine::Camera& camera)
    : CameraId(camera.GetInstanceID()),
      CameraName(camera.gameObject() ? camera.gameObject()->name() : ""),
      Depth(camera.depth),
      RenderType(GetRenderType(&camera)),
      TargetTexture(camera.targetTexture() != nullptr) {}

// A missing camera, missing pipeline data or a throwing lookup all end as "Unknown", so a camera's
// record can still be built.
std::string RuntimeDrawCallStats::CameraIntervalStats::GetRenderType(const engine::Camera* camera) {
    try {
        const auto* data = camera ? engine::AdditionalCameraData::Of(camera) : nullptr;
        if (!data) return "Unknown";
        return data->renderType == engine::CameraRenderType::Overlay ? "Overlay" : "Base";
    } catch (...) {
        return "Unknown";
    }
}

void RuntimeDrawCallStats::Start() {
    // A second pass would add another listener and overwrite mListener, leaving the first one with
    // no handle to remove it by.
    if (mStarted) return;
    mStarted = true;
    mDrawCalls = CreateRecorder("Draw Calls Count");
    mBatches = CreateRecorder("Batches Count");
    mSetPassCalls = CreateRecorder("SetPass Calls Count");
    mTriangles = CreateRecorder("Triangles Count");
    mVertices = CreateRecorder("Vertices Count");
    mListener = engine::RenderPipeline::beginCameraRendering().Add(
        [this](engine::Camera* camera) { OnBeginCameraRendering(camera); });
}

void RuntimeDrawCallStats::Dispose() {
    if (!mStarted) return;
    // The listener's lambda holds this, so it has to go before the object does; the destructor
    // relies on this call.
    engine::RenderPipeline::beginCameraRendering().Remove(mListener);
    mListener = 0;
    DisposeRecorder(mDrawCalls);
    DisposeRecorder(mBatches);
    DisposeRecorder(mSetPassCalls);
    DisposeRecorder(mTriangles);
    DisposeRecorder(mVertices);
    mCameraStats.clear();
    mStarted = false;
}

RuntimeDrawCallStats::GlobalCounters RuntimeDrawCallStats::ReadGlobalCounters() const {
    return GlobalCounters(ReadValue(mDrawCalls), ReadValue(mBatches), ReadValue(mSetPassCalls),
                          ReadValue(mTriangles), ReadValue(mVertices));
}

std::vector<RuntimeDrawCallStats::CameraIntervalStats> RuntimeDrawCallStats::ConsumeCameraStats() {
    std::vector<CameraIntervalStats> out;
    out.reserve(mCameraStats.size());
    // Records leave in ascending id order. The map is cleared right after, because its values are
    // moved from and the next render must start a new record.
    for (auto& [id, stats] : mCameraStats) out.push_back(std::move(stats));
    mCameraStats.clear();
    return out;
}

void RuntimeDrawCallStats::OnBeginCameraRendering(engine::Camera* camera) {
    if (!camera || camera->cameraType == engine::CameraType::SceneView) return;
    if (camera->gameObject() && camera->gameObject()->name() == "Preview Camera") return;
    RecordCameraRender(camera);
}

void RuntimeDrawCallStats::RecordCameraRender(engine::Camera* camera) {
    if (!camera) return;
    const int32_t id = camera->GetInstanceID();
    auto it = mCameraStats.find(id);
    // Name, depth and the rest are captured at the first render after a drain and stay as they
    // were then. The new record starts at 0 renders, so AddRender below brings it to 1.
    if (it == mCameraStats.end()) it = mCameraStats.emplace(id, CameraIntervalStats(*camera)).first;
    it->second.AddRender();
}

RuntimeDrawCallStats::RecorderEntry RuntimeDrawCallStats::CreateRecorder(const std::string& counterName) {
    try {
        auto recorder = std::make_shared<engine::RenderStats::Recorder>(counterName);
        // Returning the empty entry drops the unusable recorder along with its shared_ptr.
        if (!recorder->valid()) return {};
        return RecorderEntry(std::move(recorder), true);
    } catch (...) {
        return {};
    }
}

std::optional<int64_t> RuntimeDrawCallStats::ReadValue(const RecorderEntry& entry) {
    if (!entry.IsValid || !entry.Recorder) return std::nullopt;
    return entry.Recorder->lastValue();
}

void RuntimeDrawCallStats::DisposeRecorder(RecorderEntry& entry) {
    if (!entry.IsValid) return;
    entry = RecorderEntry();
}

}  // namespace ROZazuvi
