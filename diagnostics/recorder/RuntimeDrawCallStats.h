/*
 * Declares a non-copyable collector that holds five optional counter recorders and a map of
 * per-camera records. Counters are read as often as wanted, while camera records build up until
 * they are consumed or disposed of. Destruction disposes as well, so an explicit Dispose is needed
 * only to stop earlier.
 */
#pragma once
// The engine's render counters of the last frame for the load recorder, and, while started, how often
// each camera began rendering.
//
//   RuntimeDrawCallStats stats;
//   stats.Start();
//   auto counters = stats.ReadGlobalCounters();   // each none when its counter is not offered
//   auto cameras = stats.ConsumeCameraStats();    // and empties the records
//   stats.Dispose();
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/RenderStats.h"

namespace engine {
class Camera;
}

namespace ROZazuvi {

class RuntimeDrawCallStats {
public:
    // A counter's recorder with its usability flag. The default entry stands for a counter that
    // could not be opened, and ReadValue turns it into none.
    struct RecorderEntry {
        RecorderEntry() = default;
        RecorderEntry(std::shared_ptr<engine::RenderStats::Recorder> recorder, bool isValid)
            : Recorder(std::move(recorder)), IsValid(isValid) {}
        std::shared_ptr<engine::RenderStats::Recorder> Recorder;
        bool IsValid = false;
    };

    struct GlobalCounters {
        GlobalCounters() = default;
        GlobalCounters(std::optional<int64_t> drawCalls, std::optional<int64_t> batches,
                       std::optional<int64_t> setPassCalls, std::optional<int64_t> triangles,
                       std::optional<int64_t> vertices)
            : DrawCalls(drawCalls),
              Batches(batches),
              SetPassCalls(setPassCalls),
              Triangles(triangles),
              Vertices(vertices) {}
        // None means the counter could not be read, which differs from a measured 0.
        std::optional<int64_t> DrawCalls, Batches, SetPassCalls, Triangles, Vertices;
    };

    // One camera's properties at its first render since the last drain, plus the number of renders
    // since then.
    struct CameraIntervalStats {
        explicit CameraIntervalStats(const engine::Camera& camera);
        void AddRender() { ++RenderCount; }
        // "Base" or "Overlay"; "Unknown" without render-pipeline data.
        static std::string GetRenderType(const engine::Camera* camera);

        int32_t CameraId = 0;
        std::string CameraName;
        float Depth = 0;
        std::string RenderType;
        bool TargetTexture = false;
        int32_t RenderCount = 0;
    };

    RuntimeDrawCallStats() = default;
    ~RuntimeDrawCallStats() { Dispose(); }
    // A copy would carry the same listener handle, and its destructor would remove the listener
    // the original still depends on.
    RuntimeDrawCallStats(const RuntimeDrawCallStats&) = delete;
    RuntimeDrawCallStats& operator=(const RuntimeDrawCallStats&) = delete;

    void Start();
    void Dispose();
    bool started() const { return mStarted; }
    GlobalCounters ReadGlobalCounters() const;
    std::vector<CameraIntervalStats> ConsumeCameraStats();
    void OnBeginCameraRendering(engine::Camera* camera);
    void RecordCameraRender(engine::Camera* camera);

    static RecorderEntry CreateRecorder(const std::string& counterName);
    static std::optional<int64_t> ReadValue(const RecorderEntry& entry);
    static void DisposeRecorder(RecorderEntry& entry);

private:
    // Keyed by camera instance id, so two cameras with the same name stay apart.
    std::map<int32_t, CameraIntervalStats> mCameraStats;
    RecorderEntry mDrawCalls, mBatches, mSetPassCalls, mTriangles, mVertices;
    bool mStarted = false;
    // Handle returned by the begin-camera event's Add, needed to remove the listener; Dispose sets
    // it back to 0.
    int mListener = 0;
};

}  // namespace ROZazuvi
