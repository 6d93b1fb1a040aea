// The schema that the client declares before its first sample: every metric a sample may carry and
// every chart the tool draws, each in the order sent.
#include <initializer_list>

#include "diagnostics/monitor/RuntimeDeepMonitorClient.h"

namespace ROZazuvi {

namespace {

struct MetricRow {
    const char* key;
    const char* label;
    const char* unit;
    const char* valueType;
    const char* color;
    const char* description;
};

constexpr MetricRow kMetrics[] = {
    {"fps", "FPS", "fps", "number", "#d55454", "Average FPS over the reporting interval"},
    {"frameCount", "Frame Count", "frames", "number", "#5c6bc0", "Frames collected during the interval"},
    {"durationSec", "Duration", "s", "number", "#8d6e63", "Sampling interval duration in seconds"},
    {"sessionElapsedSec", "Session Elapsed", "s", "number", "#6d4c41",
     "Elapsed time since recorder session started"},
    {"scenePhase", "Scene Phase", "", "string", "#795548", "Current scene phase tag"},
    {"buildType", "Build Type", "", "string", "#8d6e63", "debug or release build"},
    {"memoryLevel", "Memory Level", "", "number", "#5d4037", "Game equipment memory tier"},
    {"milestoneTag", "Milestone", "", "string", "#ff6f00", "Session milestone marker when triggered"},
    {"recorderOverheadMs", "Recorder Overhead", "ms", "number", "#ff8a65",
     "Recorder overhead accumulated during the interval"},
    {"thermalWarningLevel", "Thermal Warning Level", "", "number", "#e53935",
     "Current thermal warning level from the platform thermal service"},
    {"thermalWarningCount", "Thermal Warning Count", "count", "number", "#ef5350",
     "Number of thermal warning entries during the interval"},
    {"thermalWarningDurationSec", "Thermal Warning Duration", "s", "number", "#ff7043",
     "Accumulated interval time spent under thermal warning"},
    {"thermalMaxWarningLevel", "Thermal Max Warning", "", "number", "#d84315",
     "Highest thermal warning level seen during the interval"},
    {"thermalTemperatureLevel", "Temperature Level", "", "number", "#ff8a65",
     "Temperature level from the platform thermal service"},
    {"thermalTemperatureTrend", "Temperature Trend", "", "number", "#ffb74d",
     "Temperature trend from the platform thermal service"},
    {"monoMemoryMb", "Managed Memory", "MB", "number", "#1e88e5", "Managed memory usage"},
    {"monoHeapMemoryMb", "Managed Heap", "MB", "number", "#1565c0", "Managed heap size"},
    {"monoReservedGapMb", "Managed Reserved Gap", "MB", "number", "#1976d2",
     "Managed heap size minus managed memory in use"},
    {"reservedMemoryMb", "Reserved Memory", "MB", "number", "#3949ab", "Reserved runtime memory"},
    {"allocatedMemoryMb", "Allocated Memory", "MB", "number", "#00897b", "Allocated runtime memory"},
    {"reservedGapMb", "Reserved Gap", "MB", "number", "#283593", "Reserved minus allocated runtime memory"},
    {"textureMemoryMb", "Texture Memory", "MB", "number", "#43a047", "Runtime texture memory"},
    {"meshMemoryMb", "Mesh Memory", "MB", "number", "#7cb342", "Runtime mesh memory"},
    {"assetBundleMemoryMb", "AssetBundle Memory", "MB", "number", "#2e7d32",
     "Runtime AssetBundle memory usage"},
    {"abStreamSmallPoolInUseMb", "AB Small Pool In Use", "MB", "number", "#66bb6a",
     "AssetBundle small stream pool usage"},
    {"abStreamSmallPoolFreeMb", "AB Small Pool Free", "MB", "number", "#81c784",
     "AssetBundle small stream pool free capacity"},
    {"abStreamLargePoolInUseMb", "AB Large Pool In Use", "MB", "number", "#a5d6a7",
     "AssetBundle large stream pool usage"},
    {"abStreamLargePoolFreeMb", "AB Large Pool Free", "MB", "number", "#c8e6c9",
     "AssetBundle large stream pool free capacity"},
    {"particleMemoryMb", "Particle Memory", "MB", "number", "#c0ca33", "Runtime particle memory"},
    {"luaMemoryMb", "Lua Memory", "MB", "number", "#fdd835", "Lua memory usage"},
    {"assetBundleCount", "AssetBundle Count", "count", "number", "#00897b",
     "Asset bundles loaded by the engine"},
    {"abLoadedCount", "AB Loaded Count", "count", "number", "#00695c", "ABManager loaded bundle count"},
    {"abAllBundlesCount", "AB All Count", "count", "number", "#004d40", "ABManager tracked bundle count"},
    {"abRefCountZeroCount", "AB Ref Zero", "count", "number", "#2e7d32",
     "Loaded bundles with zero ref count"},
    {"abRefCountPositiveCount", "AB Ref Positive", "count", "number", "#388e3c",
     "Loaded bundles with positive ref count"},
    {"abDoNotReleaseCount", "AB Pinned", "count", "number", "#1b5e20",
     "Loaded bundles marked do-not-release"},
    {"abTotalRefCount", "AB Total Ref", "count", "number", "#43a047", "Sum of positive bundle ref counts"},
    {"abStreamPoolTotalInUseMb", "AB Stream Pool In Use", "MB", "number", "#558b2f",
     "Combined AB decrypt stream pool usage"},
    {"poolLoader3dCurSize", "Pool Loader3D Size", "count", "number", "#ef6c00",
     "Current LOADER_3D pool object count"},
    {"poolLoader3dResourceCount", "Pool Loader3D Resources", "count", "number", "#f57c00",
     "Distinct LOADER_3D resource names in pool"},
    {"poolLoader3dMaxReached", "Pool Loader3D Max", "count", "number", "#fb8c00",
     "Historical max LOADER_3D pool size"},
    {"poolLoader3dExpireTotal", "Pool Loader3D Expire", "count", "number", "#ff9800",
     "TTL expire releases for LOADER_3D"},
    {"poolLoader3dOverflowTotal", "Pool Loader3D Overflow", "count", "number", "#ffa726",
     "Overflow releases for LOADER_3D"},
    {"poolLoader3dHitRate", "Pool Loader3D Hit Rate", "%", "number", "#ffb74d", "LOADER_3D pool hit rate"},
    {"poolResCurSize", "Pool RES Size", "count", "number", "#ffcc80", "Current POOL_RES object count"},
    {"poolObjCurSize", "Pool OBJ Size", "count", "number", "#ffe0b2", "Current POOL_OBJ object count"},
    {"deltaAllocatedMb", "Delta Allocated", "MB", "number", "#00796b",
     "Allocated memory delta since session baseline"},
    {"deltaReservedMb", "Delta Reserved", "MB", "number", "#303f9f",
     "Reserved memory delta since session baseline"},
    {"deltaReservedGapMb", "Delta Reserved Gap", "MB", "number", "#1a237e",
     "Reserved gap delta since session baseline"},
    {"deltaAbLoadedCount", "Delta AB Loaded", "count", "number", "#004d40",
     "AB loaded count delta since session baseline"},
    {"deltaTextureMb", "Delta Texture", "MB", "number", "#33691e",
     "Texture memory delta since session baseline"},
    {"deltaMeshMb", "Delta Mesh", "MB", "number", "#827717", "Mesh memory delta since session baseline"},
    {"deltaPoolLoader3dCurSize", "Delta Pool Loader3D", "count", "number", "#e65100",
     "LOADER_3D pool size delta since session baseline"},
    {"fishCount", "Fish Count", "count", "number", "#8e24aa", "Current fish count when available"},
    {"particleSystemCount", "Particle System Count", "count", "number", "#7e57c2",
     "Current particle system count"},
    {"activeParticleSystemCount", "Active Particle System Count", "count", "number", "#9575cd",
     "Particle systems whose object is active in the hierarchy"},
    {"inactiveParticleSystemCount", "Inactive Particle System Count", "count", "number", "#b39ddb",
     "Particle systems whose object is inactive in the hierarchy"},
    {"particleCount", "Particle Count", "count", "number", "#5e35b1", "Current particle count"},
    {"avgCpuFrameMs", "CPU Frame Avg", "ms", "number", "#ab47bc",
     "Average CPU frame time from the platform performance service"},
    {"avgGpuFrameMs", "GPU Frame Avg", "ms", "number", "#8e24aa",
     "Average GPU frame time from the platform performance service"},
    {"gpuFrameBudgetUtilPercent", "GPU Budget Util", "%", "number", "#7e57c2",
     "GPU frame time as a percentage of the target frame budget"},
    {"drawCallsAvg", "Draw Calls Avg", "count", "number", "#fb8c00",
     "Average draw calls sampled within the interval"},
    {"drawCallsMax", "Draw Calls Max", "count", "number", "#f4511e",
     "Max draw calls sampled within the interval"},
    {"drawCalls", "Draw Calls", "count", "number", "#ef6c00", "Global draw calls counter"},
    {"batches", "Batches", "count", "number", "#6d4c41", "Global batches counter"},
    {"setPassCalls", "SetPass Calls", "count", "number", "#757575", "Global setpass counter"},
    {"triangles", "Triangles", "count", "number", "#00acc1", "Global triangle counter"},
    {"vertices", "Vertices", "count", "number", "#26a69a", "Global vertex counter"},
    {"decryptCount", "Decrypt Count", "count", "number", "#6a1b9a",
     "Number of decrypt operations during the interval"},
    {"decryptRetryCount", "Decrypt Retry Count", "count", "number", "#8e24aa",
     "Number of decrypt retries during the interval"},
    {"decryptFailureCount", "Decrypt Failure Count", "count", "number", "#ad1457",
     "Number of decrypt failures during the interval"},
    {"decryptBytesMb", "Decrypt Bytes", "MB", "number", "#ba68c8",
     "Total decrypted bytes during the interval"},
    {"decryptAvgMs", "Decrypt Avg", "ms", "number", "#ce93d8", "Average decrypt cost during the interval"},
    {"diskCacheCacheReadCount", "DiskCache Cache Read", "count", "number", "#00838f",
     "Number of cached reads served during the interval"},
    {"diskCacheOriginalReadCount", "DiskCache Original Read", "count", "number", "#0097a7",
     "Number of original stream reads during the interval"},
    {"diskCacheWriteMb", "DiskCache Write", "MB", "number", "#00acc1",
     "Disk cache write volume during the interval"},
    {"diskCacheAvgWriteMs", "DiskCache Avg Write", "ms", "number", "#26c6da",
     "Average disk cache write cost during the interval"},
    {"diskCacheLockWaitCount", "DiskCache Lock Wait Count", "count", "number", "#4dd0e1",
     "Number of disk cache read lock waits during the interval"},
    {"diskCacheLockWaitMs", "DiskCache Lock Wait", "ms", "number", "#80deea",
     "Accumulated disk cache read lock wait time during the interval"},
    {"diskCacheMaxQueueDepth", "DiskCache Max Queue", "count", "number", "#26a69a",
     "Maximum observed disk cache queue depth"},
    {"diskCacheThrottleSleepMs", "DiskCache Throttle Sleep", "ms", "number", "#80cbc4",
     "Throttle sleep introduced by disk cache writes during the interval"},
    {"activePipCount", "Active PIP Count", "count", "number", "#3949ab", "Active PIP camera manager count"},
    {"pipOverlayCameraCount", "PIP Overlay Cameras", "count", "number", "#5c6bc0",
     "Overlay camera count managed by active PIP instances"},
    {"cameraStackCount", "Camera Stack Count", "count", "number", "#7986cb",
     "Total camera stack size of all active cameras"},
    {"postProcessingCameraCount", "Post Processing Cameras", "count", "number", "#9fa8da",
     "Number of active cameras with post processing enabled"},
    {"fullscreenEffectCount", "Fullscreen Effects", "count", "number", "#c5cae9",
     "Number of enabled full screen effect behaviours"},
    {"activeTimelineIds", "Active Timelines", "", "string-list", "#ffd54f", "Active timeline ids"},
    {"activeIdleTimelineIds", "Active Idle Timelines", "", "string-list", "#ffca28",
     "Active idle timeline ids"},
    {"error", "Error", "", "string", "#e53935", "Latest recorder error"},
};

// A chart without axis label is a state chart.
struct ChartRow {
    const char* id;
    const char* title;
    std::initializer_list<const char*> metricKeys;
    const char* yAxisLabel = nullptr;
    const char* yAxisUnit = nullptr;
};

const ChartRow kCharts[] = {
    {"runtime-fps", "FPS", {"fps"}, "FPS", "fps"},
    {"runtime-interval", "Interval", {"frameCount", "durationSec"}, "Interval", ""},
    {"runtime-overhead", "Recorder Overhead", {"recorderOverheadMs"}, "Overhead", "ms"},
    {"runtime-thermal",
     "Thermal",
     {"thermalWarningLevel", "thermalWarningCount", "thermalWarningDurationSec", "thermalMaxWarningLevel",
      "thermalTemperatureLevel", "thermalTemperatureTrend"},
     "Thermal",
     ""},
    {"runtime-memory",
     "Memory",
     {"monoMemoryMb", "monoHeapMemoryMb", "reservedMemoryMb", "allocatedMemoryMb", "reservedGapMb",
      "textureMemoryMb", "meshMemoryMb", "assetBundleMemoryMb", "abStreamPoolTotalInUseMb",
      "particleMemoryMb", "luaMemoryMb"},
     "Memory",
     "MB"},
    {"runtime-reserved-gap",
     "Reserved Gap",
     {"reservedGapMb", "monoReservedGapMb", "allocatedMemoryMb", "reservedMemoryMb"},
     "Memory",
     "MB"},
    {"runtime-ab-breakdown",
     "AB Breakdown",
     {"abLoadedCount", "abRefCountZeroCount", "abRefCountPositiveCount", "abDoNotReleaseCount",
      "assetBundleCount", "abStreamPoolTotalInUseMb", "abTotalRefCount"},
     "Count",
     ""},
    {"runtime-pool-summary",
     "Pool Summary",
     {"poolLoader3dCurSize", "poolLoader3dMaxReached", "poolLoader3dExpireTotal", "poolLoader3dOverflowTotal",
      "poolResCurSize", "poolObjCurSize", "poolLoader3dHitRate"},
     "Count",
     ""},
    {"runtime-session-delta",
     "Session Delta",
     {"deltaAllocatedMb", "deltaReservedMb", "deltaReservedGapMb", "deltaAbLoadedCount", "deltaTextureMb",
      "deltaMeshMb", "deltaPoolLoader3dCurSize", "sessionElapsedSec"},
     "Delta",
     ""},
    {"runtime-frame-timing",
     "Frame Timing",
     {"avgCpuFrameMs", "avgGpuFrameMs", "gpuFrameBudgetUtilPercent"},
     "Timing",
     ""},
    {"runtime-render-counters",
     "Render Counters",
     {"drawCallsAvg", "drawCallsMax", "drawCalls", "batches", "setPassCalls"},
     "Count",
     ""},
    {"runtime-geometry", "Geometry", {"triangles", "vertices"}, "Count", ""},
    {"runtime-counts",
     "Counts",
     {"assetBundleCount", "fishCount", "particleSystemCount", "activeParticleSystemCount",
      "inactiveParticleSystemCount", "particleCount"},
     "Count",
     ""},
    {"runtime-decrypt",
     "Decrypt",
     {"decryptCount", "decryptRetryCount", "decryptFailureCount", "decryptBytesMb", "decryptAvgMs"},
     "Decrypt",
     ""},
    {"runtime-disk-cache",
     "Disk Cache",
     {"diskCacheCacheReadCount", "diskCacheOriginalReadCount", "diskCacheWriteMb", "diskCacheAvgWriteMs",
      "diskCacheLockWaitCount", "diskCacheLockWaitMs", "diskCacheMaxQueueDepth", "diskCacheThrottleSleepMs"},
     "DiskCache",
     ""},
    {"runtime-camera-effects",
     "Camera / Effects",
     {"activePipCount", "pipOverlayCameraCount", "cameraStackCount", "postProcessingCameraCount",
      "fullscreenEffectCount"},
     "Count",
     ""},
    {"runtime-active-timelines", "Active Timelines", {"activeTimelineIds"}},
    {"runtime-active-idle-timelines", "Active Idle Timelines", {"activeIdleTimelineIds"}},
    {"runtime-milestones", "Milestones", {"milestoneTag"}},
    {"runtime-errors", "Errors", {"error"}},
};

ChartStats stats(bool enabled, std::vector<std::string> computations) {
    return {enabled, std::move(computations), "visible-range", "monitor-and-reports"};
}

}  // namespace

ChartDefinition RuntimeDeepMonitorClient::CreateNumericChart(std::string id, std::string title,
                                                             std::vector<std::string> metricKeys,
                                                             int32_t order, std::string yAxisLabel,
                                                             std::string yAxisUnit) {
    return {std::move(id),
            std::move(title),
            std::move(metricKeys),
            order,
            std::move(yAxisLabel),
            std::move(yAxisUnit),
            stats(true, {"max", "min", "average"})};
}

ChartDefinition RuntimeDeepMonitorClient::CreateStateChart(std::string id, std::string title,
                                                           std::vector<std::string> metricKeys,
                                                           int32_t order) {
    return {std::move(id), std::move(title), std::move(metricKeys),           order,
            std::nullopt,  std::nullopt,     stats(false, {"max", "average"})};
}

SchemaDeclareMessage RuntimeDeepMonitorClient::CreateSchemaMessage() {
    SchemaDeclareMessage message;
    message.SchemaRevision = SchemaRevision;
    message.Metrics.reserve(std::size(kMetrics));
    for (const MetricRow& m : kMetrics)
        message.Metrics.push_back({m.key, m.label, m.unit, m.color, m.valueType, "last", m.description});
    message.Charts.reserve(std::size(kCharts));
    int32_t order = 0;
    for (const ChartRow& c : kCharts) {
        std::vector<std::string> keys(c.metricKeys.begin(), c.metricKeys.end());
        message.Charts.push_back(c.yAxisLabel ? CreateNumericChart(c.id, c.title, std::move(keys), order,
                                                                   c.yAxisLabel, c.yAxisUnit)
                                              : CreateStateChart(c.id, c.title, std::move(keys), order));
        ++order;
    }
    return message;
}

}  // namespace ROZazuvi
