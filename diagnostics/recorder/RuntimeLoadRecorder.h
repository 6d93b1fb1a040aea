/*
 * Folds load readings into per-interval statistics and lays out the state from which one JSON
 * sample is built. The accumulators take single readings and are emptied by a reset, while the
 * snapshot and interval structs carry groups of figures that belong together. Optional members
 * keep a figure that could not be read apart from a true zero. The counters, baseline and monitor
 * client belong to one recorder object, but the current instance, the sources and the client
 * settings are reached through static methods and so are shared by the whole process.
 */
#pragma once
// Measures the load of the running game and sends it to the runtime monitor. Attached to a scene
// object (directly or through EnsureStarted), it starts its monitor client when enabled, waits until
// the client is ready, then counts frames, frame time and thermal state, takes a periodic sample of
// draw calls and frame times about once a second, and queues one sample every 10 s of frame time.
// Its own running time is removed from the frame times that follow and reported as overhead. A
// terminal client failure, a client that stops being ready, or a refused sample switch it off for good
// with one warning.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/monitor/RuntimeDeepMonitorClient.h"
#include "diagnostics/recorder/RuntimeDrawCallStats.h"
#include "diagnostics/recorder/RuntimeLoadSources.h"
#include "engine/core/Behaviour.h"

namespace engine {
class GameObject;
}

namespace ROZazuvi {

class RuntimeLoadRecorder : public engine::Behaviour {
public:
    static constexpr float RecordInterval = 10.0f;
    static constexpr float LoadSampleInterval = 1.0f;
    static constexpr float ExtraSampleMinAge = 0.2f;
    // The two session marks are in seconds: 600 is 10 minutes and 1800 is 30 minutes, matching the
    // two sent flags kept among the fields.
    static constexpr double MilestoneStableSeconds = 600.0;
    static constexpr double MilestoneLongSeconds = 1800.0;
    static constexpr double BytesPerMegabyte = 1048576.0;

    // Collects whole-number readings. Adding 5, 9 and 4 gives a sum of 18, a count of 3, an
    // average of 6.0 and a maximum of 9. With nothing added, both getters return no value.
    struct LongMetricAccumulator {
        int64_t mSum = 0, mMax = 0;
        int32_t mCount = 0;
        void Add(int64_t value) {
            mSum += value;
            // The count test lets the first reading set the maximum whatever its sign. With the
            // comparison alone, a single reading of -3 would leave the maximum at the initial 0.
            // The count must therefore be raised after this line.
            if (mCount == 0 || value > mMax) mMax = value;
            ++mCount;
        }
        // Assigning from empty braces restores the member initialisers, so a field added later is
        // reset too, as long as it has one.
        void Reset() { *this = {}; }
        std::optional<double> GetAverage() const {
            // The sum is cast before dividing, so 7 over 2 readings gives 3.5 and not 3. The zero
            // test comes first and keeps an empty accumulator from dividing by zero.
            return mCount == 0 ? std::nullopt : std::optional<double>(static_cast<double>(mSum) / mCount);
        }
        std::optional<int64_t> GetMax() const {
            return mCount == 0 ? std::nullopt : std::optional<int64_t>(mMax);
        }
    };
    // The same scheme for fractional readings, without a maximum. A NaN that is added stays in the
    // sum, so the average remains NaN until the next reset.
    struct DoubleMetricAccumulator {
        double mSum = 0;
        int32_t mCount = 0;
        void Add(double value) {
            mSum += value;
            ++mCount;
        }
        void Reset() { *this = {}; }
        std::optional<double> GetAverage() const {
            return mCount == 0 ? std::nullopt : std::optional<double>(mSum / mCount);
        }
    };
    struct MemorySnapshot {
        double MonoMb = 0, MonoHeapMb = 0, ReservedMb = 0, AllocatedMb = 0, TextureMb = 0, MeshMb = 0,
               ParticleMb = 0;
        int64_t ParticleSystemCount = 0, ActiveParticleSystemCount = 0, InactiveParticleSystemCount = 0,
                ParticleCount = 0;
        // Optional because Lua may not be running; an empty value then differs from a measured 0
        // MB.
        std::optional<double> LuaMb;
    };
    struct AbDiagnosticsInterval {
        int64_t DecryptCount = 0, DecryptRetryCount = 0, DecryptFailureCount = 0, DecryptBytes = 0;
        // Stays empty when there is no average to give, which 0 ms would hide.
        std::optional<double> AverageDecryptMs;
    };
    struct DiskCacheDiagnosticsInterval {
        // Must be checked before the figures below: while it is false, their zeros are defaults
        // and not measurements.
        bool Available = false;
        int64_t CacheReadCount = 0, OriginalReadCount = 0, WriteBytes = 0;
        std::optional<double> AverageWriteMs;
        int64_t LockWaitCount = 0;
        std::optional<double> LockWaitMs;
        int32_t MaxQueueDepth = 0;
        int64_t ThrottleSleepMs = 0;
        // Relies on the member initialisers: empty braces give Available false, zero counts and
        // empty optionals. Changing the default of Available would change what this returns.
        static DiskCacheDiagnosticsInterval Unavailable() { return {}; }
    };
    struct SessionBaseline {
        // Tells a baseline that was never filled from one whose figures happen to be 0.
        bool Captured = false;
        double AllocatedMb = 0, ReservedMb = 0, ReservedGapMb = 0;
        int32_t AbLoadedCount = 0;
        int64_t PoolLoader3dCurSize = 0;
        double TextureMb = 0, MeshMb = 0;
    };

    RuntimeLoadRecorder() = default;
    ~RuntimeLoadRecorder() override;

    // --- For hosts and scripts ---
    static void EnsureStarted(engine::GameObject* host);
    static void MarkOptimizationMilestone(const std::string& tag);
    // Can be null, since the pointer starts out null; test the result before using it.
    static RuntimeLoadRecorder* Current() { return sInstance; }

    // Where readings come from (the owners by default); tests install their own.
    static void SetSources(std::shared_ptr<RuntimeLoadSources> sources);
    // The reference carries no ownership, although SetSources takes a shared pointer. Fetch it
    // again when needed instead of storing it.
    static RuntimeLoadSources& Sources();
    // How the monitor client is made (the client's defaults when empty).
    static void SetClientSettings(std::optional<RuntimeDeepMonitorClient::Settings> settings);

    // --- Internal steps, open for tests ---
    void StartCollection();
    void StopCollection();
    void MarkTerminalFailure(const std::string& reason);
    void ResetInterval();
    double ConsumeRecorderOverhead(double deltaTime);
    void MeasureRecorderWork(const std::function<void()>& action);
    void TrackThermalStatus(float deltaTime);
    void SamplePeriodicMetrics();
    void ReportCurrentInterval();
    static std::optional<double> CalculateGpuFrameBudgetUtilPercent(double gpuFrameTimeSeconds);
    static ThermalSnapshot ReadThermalSnapshot();
    nlohmann::ordered_json BuildSampleValues();

    static MemorySnapshot ReadMemorySnapshot();
    AbDiagnosticsInterval BuildAbDiagnosticsInterval();
    DiskCacheDiagnosticsInterval BuildDiskCacheDiagnosticsInterval();
    void ApplySessionBaselineAndDeltas(nlohmann::ordered_json& values, const MemorySnapshot& memory,
                                       double reservedGapMb, const ManagerMemoryMetrics& abManagerMemory,
                                       const RuntimePoolMetricsReader::Snapshot& poolMetrics);
    void ApplySessionMilestones(nlohmann::ordered_json& values, double sessionElapsedSec);
    static std::vector<std::string> SplitStateIds(const std::string& idsCsv);
    static void AddOptionalDouble(nlohmann::ordered_json& values, const char* key,
                                  std::optional<double> value);
    static void AddOptionalLong(nlohmann::ordered_json& values, const char* key,
                                std::optional<int64_t> value);
    static std::string ResolveBuildType() { return "release"; }
    // Divides by 1024 * 1024, so 1572864 bytes gives 1.5.
    static double BytesToMb(int64_t bytes) { return static_cast<double>(bytes) / BytesPerMegabyte; }
    static double TicksToMilliseconds(int64_t ticks);

    // Read-only views of the state.
    bool collectionActive() const { return mCollectionActive; }
    bool terminallyDisabled() const { return mTerminallyDisabled; }
    int32_t frameCount() const { return mFrameCount; }
    float intervalElapsed() const { return mIntervalElapsed; }
    double pendingOverheadSeconds() const { return mPendingRecorderOverheadSeconds; }
    double intervalOverheadSeconds() const { return mIntervalRecorderOverheadSeconds; }
    int32_t thermalWarningCount() const { return mThermalWarningCount; }
    float thermalWarningDurationSec() const { return mThermalWarningDurationSec; }
    int32_t thermalMaxWarningLevel() const { return mThermalMaxWarningLevel; }
    const std::string& pendingMilestoneTag() const { return mPendingMilestoneTag; }
    const std::string& lastError() const { return mLastError; }
    // Returns a reference to the member itself. Copy the shared pointer if the client has to
    // outlive the recorder's hold on it.
    const std::shared_ptr<RuntimeDeepMonitorClient>& client() const { return mDeepMonitorClient; }
    const LongMetricAccumulator& drawCallsStats() const { return mDrawCallsStats; }

protected:
    void awake() override;
    void onEnable() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void EnsureClient();

    // A plain pointer, so it does not keep the recorder alive. Being inline, it is one variable
    // for all the source files that include this header.
    static inline RuntimeLoadRecorder* sInstance = nullptr;
    std::string mLastError;
    float mIntervalElapsed = 0;
    int32_t mFrameCount = 0;
    float mLoadSampleElapsed = 0;
    double mPendingRecorderOverheadSeconds = 0;
    double mIntervalRecorderOverheadSeconds = 0;
    std::unique_ptr<RuntimeDrawCallStats> mDrawCallStats;
    LongMetricAccumulator mDrawCallsStats;
    // Each accumulator has its own count, so a round that yields a CPU time but no GPU time does
    // not pull the GPU average down.
    DoubleMetricAccumulator mCpuFrameMsStats, mGpuFrameMsStats, mGpuFrameBudgetUtilStats;
    std::shared_ptr<RuntimeDeepMonitorClient> mDeepMonitorClient;
    bool mCollectionActive = false;
    bool mTerminallyDisabled = false;
    int32_t mThermalWarningCount = 0;
    float mThermalWarningDurationSec = 0;
    int32_t mThermalMaxWarningLevel = 0;
    int32_t mLastThermalWarningLevel = 0;
    ABData::DiagnosticsMetrics mLastAbDiagnostics;
    // Needed beside the stored metrics, because a default-constructed metrics object cannot itself
    // show whether a reading was ever saved in it.
    bool mHasDiskCacheDiagnosticsBaseline = false;
    BundleDiskCacheManager::DiagnosticsMetrics mLastDiskCacheDiagnostics;
    // Starts below zero, a value that a clock counted from startup does not give, so it cannot be
    // taken for a session that began at 0.
    float mSessionStartRealtime = -1;
    SessionBaseline mSessionBaseline;
    bool mMilestoneStable10MinSent = false;
    bool mMilestone30MinSent = false;
    std::string mPendingMilestoneTag;
};

}  // namespace ROZazuvi
