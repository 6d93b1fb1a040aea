/*
 * Gathers load figures while a monitor client is ready and hands it one JSON sample per
 * RecordInterval. Each update either waits for the client or adds the frame to the running
 * interval; render and timing figures are sampled at the shorter steps of LoadSampleInterval, and
 * a report is followed by a reset. Readings come from a replaceable, process-wide
 * RuntimeLoadSources, and running counters become differences against the previous reading. The
 * recorder's own measured cost is taken out of the counted frame time. Once the client fails or is
 * lost, this recorder stays disabled.
 */
#include "diagnostics/recorder/RuntimeLoadRecorder.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(RuntimeLoadRecorder);

namespace {
// Created on first use and never null, because SetSources replaces a null argument with a default
// object.
std::shared_ptr<RuntimeLoadSources>& sourcesSlot() {
    static std::shared_ptr<RuntimeLoadSources> s = std::make_shared<RuntimeLoadSources>();
    return s;
}
// None makes EnsureClient call Create without settings. The slot is read only when a client is
// created, so a change doesn't reach an existing client.
std::optional<RuntimeDeepMonitorClient::Settings>& clientSettingsSlot() {
    static std::optional<RuntimeDeepMonitorClient::Settings> s;
    return s;
}

// An empty string counts as blank. The unsigned char parameter matters, since isspace is undefined
// for negative char values.
bool isBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string trim(const std::string& s) {
    auto b = s.begin(), e = s.end();
    while (b != e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e != b && std::isspace(static_cast<unsigned char>(*(e - 1)))) --e;
    return std::string(b, e);
}

// The kind of the exception being handled, as its type's name.
std::string currentFailureKind() {
    // Null when no exception is being handled, or when the one in flight did not come from C++.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "unknown";
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type->name();
    // __cxa_demangle allocates its result with malloc, so it is released with free, after the copy
    // into out. On failure name is null, which free accepts, and the mangled name is used.
    std::free(name);
    return out;
}

double notBelowZero(double v) {
    return v < 0 ? 0 : v;
}
int64_t notBelowZero(int64_t v) {
    return v < 0 ? 0 : v;
}
}  // namespace

// Covers destruction without a preceding onDestroy. After onDestroy the client pointer is empty
// and nothing is disposed twice.
RuntimeLoadRecorder::~RuntimeLoadRecorder() {
    if (sInstance == this) sInstance = nullptr;
    if (mDeepMonitorClient) mDeepMonitorClient->Dispose();
}

void RuntimeLoadRecorder::SetSources(std::shared_ptr<RuntimeLoadSources> sources) {
    sourcesSlot() = sources ? std::move(sources) : std::make_shared<RuntimeLoadSources>();
}

// The reference lasts until SetSources swaps the object, so callers fetch it anew for each piece
// of work instead of storing it in the recorder.
RuntimeLoadSources& RuntimeLoadRecorder::Sources() {
    return *sourcesSlot();
}

void RuntimeLoadRecorder::SetClientSettings(std::optional<RuntimeDeepMonitorClient::Settings> settings) {
    clientSettingsSlot() = std::move(settings);
}

// Reuses a recorder already on the host, so repeated calls don't add a second one. Enabling
// doesn't revive a recorder after a terminal failure, because onEnable and update return early
// then.
void RuntimeLoadRecorder::EnsureStarted(engine::GameObject* host) {
    if (!host) return;
    auto* recorder = host->GetComponent<RuntimeLoadRecorder>();
    if (!recorder) recorder = host->AddComponent<RuntimeLoadRecorder>();
    if (recorder) recorder->setEnabled(true);
}

void RuntimeLoadRecorder::MarkOptimizationMilestone(const std::string& tag) {
    if (tag.empty() || isBlank(tag) || !sInstance) return;
    // Held until the next sample is built, and a later call before that replaces it. The tag " lod
    // " gives "milestone_optimization_lod".
    sInstance->mPendingMilestoneTag = "milestone_optimization_" + trim(tag);
}

void RuntimeLoadRecorder::EnsureClient() {
    // Makes repeated calls harmless, as both awake and onEnable ask for the client.
    if (mDeepMonitorClient) return;
    const auto& settings = clientSettingsSlot();
    mDeepMonitorClient =
        settings ? RuntimeDeepMonitorClient::Create(*settings) : RuntimeDeepMonitorClient::Create();
}

void RuntimeLoadRecorder::awake() {
    sInstance = this;
    EnsureClient();
}

void RuntimeLoadRecorder::onEnable() {
    if (mTerminallyDisabled) return;
    EnsureClient();
    mDeepMonitorClient->StartConnecting();
}

// The client is stopped but kept, so a later onEnable can start connecting again with the same
// object; only onDestroy and the destructor dispose of it.
void RuntimeLoadRecorder::onDisable() {
    StopCollection();
    if (mDeepMonitorClient) mDeepMonitorClient->Stop();
}

void RuntimeLoadRecorder::onDestroy() {
    if (sInstance == this) sInstance = nullptr;
    if (mDeepMonitorClient) {
        mDeepMonitorClient->Dispose();
        mDeepMonitorClient.reset();
    }
}

// Runs as a small state machine: waiting for the client, collecting, or terminally disabled. The
// frame that starts collection is not itself counted, since counting begins with the next update.
void RuntimeLoadRecorder::update() {
    if (mTerminallyDisabled) return;
    if (mCollectionActive) {
        // Losing readiness while collecting is treated as final here, with no return to the
        // waiting state.
        if (!mDeepMonitorClient || !mDeepMonitorClient->IsReady()) {
            MarkTerminalFailure(mDeepMonitorClient ? mDeepMonitorClient->LastError() : "");
            return;
        }
        const double d = engine::Time::unscaledDeltaTime();
        // Takes earlier recorder work out of this frame's time. With a 0.033 s frame and 0.005 s
        // pending, 0.028 s is counted.
        const double c = ConsumeRecorderOverhead(d);
        const float counted = static_cast<float>(std::max(0.0, d - c));
        mIntervalElapsed += counted;
        mLoadSampleElapsed += counted;
        // The frame counts in full even when its time was reduced, so the reported fps
        // approximates the rate without the recorder's cost.
        ++mFrameCount;
        TrackThermalStatus(counted);
        if (mLoadSampleElapsed >= LoadSampleInterval) {
            // The cost of this work is only known afterwards, so it is charged to following frames
            // through ConsumeRecorderOverhead.
            MeasureRecorderWork([this] { SamplePeriodicMetrics(); });
            mLoadSampleElapsed = 0;
        }
        if (mIntervalElapsed >= RecordInterval) {
            MeasureRecorderWork([this] { ReportCurrentInterval(); });
            // Resets even when building the sample threw, so a failed interval's frames don't run
            // into the next one.
            ResetInterval();
        }
        return;
    }
    if (!mDeepMonitorClient) return;
    // Neither branch applies while the client is still trying to connect; update then simply
    // checks again next frame.
    if (mDeepMonitorClient->IsReady())
        StartCollection();
    else if (mDeepMonitorClient->IsTerminalFailure())
        MarkTerminalFailure(mDeepMonitorClient->LastError());
}

// Times the action with the tick source and adds the result to the pending overhead that later
// frames pay off.
void RuntimeLoadRecorder::MeasureRecorderWork(const std::function<void()>& action) {
    RuntimeLoadSources& src = Sources();
    const int64_t start = src.Ticks();
    // The accounting sits in a destructor so that time is booked even when the action throws.
    struct Account {
        RuntimeLoadRecorder& self;
        RuntimeLoadSources& src;
        int64_t start;
        ~Account() {
            const int64_t elapsed = src.Ticks() - start;
            // A clock that stands still or steps back adds nothing, which keeps the pending
            // overhead from shrinking here.
            if (elapsed > 0) self.mPendingRecorderOverheadSeconds += TicksToMilliseconds(elapsed) / 1000.0;
        }
    } account{*this, src, start};
    action();
}

double RuntimeLoadRecorder::ConsumeRecorderOverhead(double deltaTime) {
    if (deltaTime <= 0 || mPendingRecorderOverheadSeconds <= 0) return 0;
    const double c = std::min(mPendingRecorderOverheadSeconds, deltaTime);
    mPendingRecorderOverheadSeconds -= c;
    mIntervalRecorderOverheadSeconds += c;
    return c;
}

// A missing or throwing source reads as level 0 without temperatures, so level 0 can mean either
// no warning or no data.
ThermalSnapshot RuntimeLoadRecorder::ReadThermalSnapshot() {
    try {
        if (auto t = Sources().ReadThermal()) return *t;
    } catch (...) {
    }
    return ThermalSnapshot(0, std::nullopt, std::nullopt);
}

void RuntimeLoadRecorder::TrackThermalStatus(float deltaTime) {
    const int32_t level = ReadThermalSnapshot().WarningLevel;
    if (level != 0) {
        mThermalWarningDurationSec += deltaTime;
        mThermalMaxWarningLevel = std::max(mThermalMaxWarningLevel, level);
        // Counts only the step from 0 to a warning. Levels 0, 1, 2, 0, 1 give a count of 2, a
        // maximum of 2 and the duration of three frames.
        if (mLastThermalWarningLevel == 0) ++mThermalWarningCount;
    }
    // Not cleared by ResetInterval, so a warning that spans two intervals is counted only in the
    // one where it began, while its duration adds up in both.
    mLastThermalWarningLevel = level;
}

// Adds one reading each to the draw call, CPU, GPU and GPU budget statistics. A reading that is
// absent or not positive is left out, so it doesn't pull an average down; for draw calls only an
// absent one is skipped.
void RuntimeLoadRecorder::SamplePeriodicMetrics() {
    if (mDrawCallStats) {
        if (auto calls = mDrawCallStats->ReadGlobalCounters().DrawCalls) mDrawCallsStats.Add(*calls);
    }
    try {
        const auto timing = Sources().ReadFrameTiming();
        if (!timing) return;
        // Prefers the averaged time and falls back to the current one when there is no positive
        // average.
        const double cpu =
            timing->AverageCpuFrameTime > 0 ? timing->AverageCpuFrameTime : timing->CurrentCpuFrameTime;
        // Frame times arrive in seconds and are kept in milliseconds: 0.016 becomes 16.
        if (cpu > 0) mCpuFrameMsStats.Add(cpu * 1000.0);
        const double gpu =
            timing->AverageGpuFrameTime > 0 ? timing->AverageGpuFrameTime : timing->CurrentGpuFrameTime;
        if (gpu > 0) {
            mGpuFrameMsStats.Add(gpu * 1000.0);
            if (auto util = CalculateGpuFrameBudgetUtilPercent(gpu)) mGpuFrameBudgetUtilStats.Add(*util);
        }
    } catch (...) {
    }
}

// Share of the target frame's time that the GPU used. At 60 fps a GPU time of 0.010 s gives 60
// percent; values above 100 mean the budget was exceeded.
std::optional<double> RuntimeLoadRecorder::CalculateGpuFrameBudgetUtilPercent(double g) {
    // Written as a negation so that NaN is rejected too.
    if (!(g > 0)) return std::nullopt;
    const double fps = Sources().TargetFrameRate();
    if (!(fps > 0)) return std::nullopt;
    return fps * g * 100.0;
}

void RuntimeLoadRecorder::ReportCurrentInterval() {
    if (!mCollectionActive || !mDeepMonitorClient) return;
    if (!mDeepMonitorClient->IsReady()) {
        MarkTerminalFailure(mDeepMonitorClient->LastError());
        return;
    }
    // Adds a closing sample only if the last one is old enough. When update has just sampled in
    // the same frame the age is 0, which avoids a near duplicate.
    if (mLoadSampleElapsed >= ExtraSampleMinAge) {
        SamplePeriodicMetrics();
        mLoadSampleElapsed = 0;
    }
    try {
        auto values = BuildSampleValues();
        // A refused sample ends recording, unlike an exception below, which costs only this
        // interval.
        if (!mDeepMonitorClient->TryEnqueueSample(std::move(values))) {
            MarkTerminalFailure(mDeepMonitorClient->LastError());
            return;
        }
    } catch (...) {
        // Kept for the next sample that gets built, which carries it as "error"; a successful
        // enqueue then clears it.
        mLastError = currentFailureKind();
        engine::logException("RuntimeLoadRecorder", std::current_exception());
        return;
    }
    mLastError.clear();
}

// Clears what belongs to one interval. Pending overhead, the last thermal level, the counter
// baselines and the session state stay, because they must carry over to the next.
void RuntimeLoadRecorder::ResetInterval() {
    mIntervalElapsed = 0;
    mFrameCount = 0;
    mLoadSampleElapsed = 0;
    mIntervalRecorderOverheadSeconds = 0;
    mDrawCallsStats.Reset();
    mCpuFrameMsStats.Reset();
    mGpuFrameMsStats.Reset();
    mGpuFrameBudgetUtilStats.Reset();
    mThermalWarningCount = 0;
    mThermalWarningDurationSec = 0;
    mThermalMaxWarningLevel = 0;
}

// Takes all baselines before setting mCollectionActive, so the first interval reports work since
// this moment rather than the counters' whole totals.
void RuntimeLoadRecorder::StartCollection() {
    if (mCollectionActive || mTerminallyDisabled) return;
    if (!mDrawCallStats) mDrawCallStats = std::make_unique<RuntimeDrawCallStats>();
    mDrawCallStats->Start();
    ResetInterval();
    // Starting from the current level keeps a warning already in progress from being counted as a
    // new one.
    mLastThermalWarningLevel = ReadThermalSnapshot().WarningLevel;
    RuntimeLoadSources& src = Sources();
    mLastAbDiagnostics = src.DecryptCounters();
    mLastDiskCacheDiagnostics = {};
    // If the counters can't be read yet, the flag stays false and
    // BuildDiskCacheDiagnosticsInterval takes the baseline later.
    mHasDiskCacheDiagnosticsBaseline = src.DiskCacheCounters(mLastDiskCacheDiagnostics);
    mSessionStartRealtime = static_cast<float>(src.RealtimeSinceStartup());
    // Empties the session baseline; the first sample built will capture it.
    mSessionBaseline = {};
    mMilestoneStable10MinSent = mMilestone30MinSent = false;
    // A milestone marked before collection began is dropped here.
    mPendingMilestoneTag.clear();
    mCollectionActive = true;
}

// Can be called when nothing is running, since Dispose returns early if not started. The stats
// object is kept for the next StartCollection.
void RuntimeLoadRecorder::StopCollection() {
    mCollectionActive = false;
    if (mDrawCallStats) mDrawCallStats->Dispose();
    ResetInterval();
}

void RuntimeLoadRecorder::MarkTerminalFailure(const std::string& reason) {
    if (mTerminallyDisabled) return;
    // Set first, so the guard above lets only one call through and the warning is logged once.
    mTerminallyDisabled = true;
    StopCollection();
    if (mDeepMonitorClient) mDeepMonitorClient->Stop();
    // A blank reason is replaced with the attempt count, such as "deep monitor unavailable after 3
    // attempts".
    const std::string why =
        reason.empty() || isBlank(reason)
            ? "deep monitor unavailable after " +
                  std::to_string(mDeepMonitorClient ? mDeepMonitorClient->AttemptCount() : 0) + " attempts"
            : reason;
    engine::Debug::LogWarning("RuntimeLoadRecorder disabled: " + why);
}

// With 10,000,000 ticks per second, 50,000 ticks are 5 ms. A frequency of 0 or less gives 0
// instead of a division by zero.
double RuntimeLoadRecorder::TicksToMilliseconds(int64_t ticks) {
    const int64_t perSecond = Sources().TicksPerSecond();
    return perSecond > 0 ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(perSecond) : 0.0;
}

// Splits at '|', not at commas, and drops empty pieces: "12||7" gives "12" and "7", and an empty
// string gives an empty list.
std::vector<std::string> RuntimeLoadRecorder::SplitStateIds(const std::string& idsCsv) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= idsCsv.size()) {
        const std::size_t bar = idsCsv.find('|', start);
        const std::size_t end = bar == std::string::npos ? idsCsv.size() : bar;
        if (end > start) out.push_back(idsCsv.substr(start, end - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// A missing value leaves its key out, so readers can tell it from a measured 0.
void RuntimeLoadRecorder::AddOptionalDouble(nlohmann::ordered_json& values, const char* key,
                                            std::optional<double> value) {
    if (value) values[key] = *value;
}

void RuntimeLoadRecorder::AddOptionalLong(nlohmann::ordered_json& values, const char* key,
                                          std::optional<int64_t> value) {
    if (value) values[key] = *value;
}

// Collects memory figures once per sample, so the totals, gaps and session deltas in it rest on
// the same readings. Byte counts are converted to MB; the Lua figure is already in MB and may be
// absent.
RuntimeLoadRecorder::MemorySnapshot RuntimeLoadRecorder::ReadMemorySnapshot() {
    RuntimeLoadSources& src = Sources();
    MemorySnapshot m;
    const ParticleTotals particles = src.ReadParticles();
    m.ParticleMb = BytesToMb(particles.MemoryBytes);
    m.ParticleSystemCount = particles.SystemCount;
    m.ActiveParticleSystemCount = particles.ActiveSystemCount;
    m.InactiveParticleSystemCount = particles.InactiveSystemCount;
    m.ParticleCount = particles.ParticleCount;
    const MemoryTotals totals = src.ReadMemoryTotals();
    m.MonoMb = BytesToMb(totals.MonoUsedBytes);
    m.MonoHeapMb = BytesToMb(totals.MonoHeapBytes);
    m.ReservedMb = BytesToMb(totals.ReservedBytes);
    m.AllocatedMb = BytesToMb(totals.AllocatedBytes);
    m.TextureMb = BytesToMb(src.TextureBytes());
    m.MeshMb = BytesToMb(src.MeshBytes());
    m.LuaMb = src.LuaMemoryMb();
    return m;
}

RuntimeLoadRecorder::AbDiagnosticsInterval RuntimeLoadRecorder::BuildAbDiagnosticsInterval() {
    const ABData::DiagnosticsMetrics now = Sources().DecryptCounters();
    // Must be a copy, because the member is overwritten on the next line. Differences are clamped
    // at 0 in case a counter was reset in between.
    const ABData::DiagnosticsMetrics before = mLastAbDiagnostics;
    mLastAbDiagnostics = now;
    AbDiagnosticsInterval d;
    d.DecryptCount = notBelowZero(now.DecryptCount - before.DecryptCount);
    d.DecryptRetryCount = notBelowZero(now.DecryptRetryCount - before.DecryptRetryCount);
    d.DecryptFailureCount = notBelowZero(now.DecryptFailureCount - before.DecryptFailureCount);
    d.DecryptBytes = notBelowZero(now.DecryptBytes - before.DecryptBytes);
    const int64_t countDelta = now.DecryptCount - before.DecryptCount;
    // Without new decryptions the average stays none, which also avoids dividing by zero.
    if (countDelta != 0)
        d.AverageDecryptMs = TicksToMilliseconds(now.DecryptTotalTicks - before.DecryptTotalTicks) /
                             static_cast<double>(countDelta);
    return d;
}

RuntimeLoadRecorder::DiskCacheDiagnosticsInterval RuntimeLoadRecorder::BuildDiskCacheDiagnosticsInterval() {
    BundleDiskCacheManager::DiagnosticsMetrics now{};
    if (!Sources().DiskCacheCounters(now)) {
        // Forgets the baseline, so that counters coming back later aren't compared with readings
        // from before the gap.
        mHasDiskCacheDiagnosticsBaseline = false;
        return DiskCacheDiagnosticsInterval::Unavailable();
    }
    // The first reading after a gap only sets the baseline. The interval is still unavailable, as
    // there is nothing to subtract from.
    if (!mHasDiskCacheDiagnosticsBaseline) {
        mLastDiskCacheDiagnostics = now;
        mHasDiskCacheDiagnosticsBaseline = true;
        return DiskCacheDiagnosticsInterval::Unavailable();
    }
    // A reference to the stored reading, so the store must be updated only after the last
    // difference is taken.
    const auto& b = mLastDiskCacheDiagnostics;
    DiskCacheDiagnosticsInterval d;
    d.Available = true;
    d.CacheReadCount = notBelowZero(now.CacheReadCount - b.CacheReadCount);
    d.OriginalReadCount = notBelowZero(now.OriginalReadCount - b.OriginalReadCount);
    d.WriteBytes = notBelowZero(now.WriteBytes - b.WriteBytes);
    const int64_t jobs = notBelowZero(now.WriteJobCount - b.WriteJobCount);
    const int64_t writeMs = notBelowZero(now.WriteMsTotal - b.WriteMsTotal);
    d.LockWaitCount = notBelowZero(now.ReadLockWaitCount - b.ReadLockWaitCount);
    const int64_t lockTicks = notBelowZero(now.ReadLockWaitTicks - b.ReadLockWaitTicks);
    d.ThrottleSleepMs = notBelowZero(now.WriteSleepMs - b.WriteSleepMs);
    // If jobs go from 10 to 14 and write time from 200 to 260 ms, the average is 60 / 4 = 15 ms.
    if (jobs > 0) d.AverageWriteMs = static_cast<double>(writeMs) / static_cast<double>(jobs);
    if (lockTicks > 0) d.LockWaitMs = TicksToMilliseconds(lockTicks);
    // Passed on as read, since a maximum can't be turned into an interval figure by subtraction.
    d.MaxQueueDepth = now.MaxQueueDepth;
    mLastDiskCacheDiagnostics = now;
    return d;
}

// The first sample of a session becomes the baseline and carries no delta keys; later ones report
// their signed distance from it, so shrinking memory shows as a negative value.
void RuntimeLoadRecorder::ApplySessionBaselineAndDeltas(nlohmann::ordered_json& values,
                                                        const MemorySnapshot& memory, double reservedGapMb,
                                                        const ManagerMemoryMetrics& abManagerMemory,
                                                        const RuntimePoolMetricsReader::Snapshot& pool) {
    if (!mSessionBaseline.Captured) {
        mSessionBaseline.Captured = true;
        mSessionBaseline.AllocatedMb = memory.AllocatedMb;
        mSessionBaseline.ReservedMb = memory.ReservedMb;
        mSessionBaseline.ReservedGapMb = reservedGapMb;
        mSessionBaseline.AbLoadedCount = abManagerMemory.LoadedCount();
        // An unavailable pool counts as 0, so a later delta then equals the pool's whole current
        // size.
        mSessionBaseline.PoolLoader3dCurSize = pool.Available ? pool.PoolLoader3dCurSize : 0;
        mSessionBaseline.TextureMb = memory.TextureMb;
        mSessionBaseline.MeshMb = memory.MeshMb;
        return;
    }
    values["deltaAllocatedMb"] = memory.AllocatedMb - mSessionBaseline.AllocatedMb;
    values["deltaReservedMb"] = memory.ReservedMb - mSessionBaseline.ReservedMb;
    values["deltaReservedGapMb"] = reservedGapMb - mSessionBaseline.ReservedGapMb;
    values["deltaAbLoadedCount"] = abManagerMemory.LoadedCount() - mSessionBaseline.AbLoadedCount;
    values["deltaTextureMb"] = memory.TextureMb - mSessionBaseline.TextureMb;
    values["deltaMeshMb"] = memory.MeshMb - mSessionBaseline.MeshMb;
    if (pool.Available)
        values["deltaPoolLoader3dCurSize"] = pool.PoolLoader3dCurSize - mSessionBaseline.PoolLoader3dCurSize;
}

// Puts at most one tag in a sample. A pending tag goes first; a timed milestone due at the same
// moment keeps its flag unset and goes out with a later sample.
void RuntimeLoadRecorder::ApplySessionMilestones(nlohmann::ordered_json& values, double sessionElapsedSec) {
    if (!mPendingMilestoneTag.empty()) {
        values["milestoneTag"] = mPendingMilestoneTag;
        mPendingMilestoneTag.clear();
    } else if (sessionElapsedSec >= MilestoneStableSeconds && !mMilestoneStable10MinSent) {
        mMilestoneStable10MinSent = true;
        values["milestoneTag"] = "milestone_stable_10min";
    } else if (sessionElapsedSec >= MilestoneLongSeconds && !mMilestone30MinSent) {
        mMilestone30MinSent = true;
        values["milestoneTag"] = "milestone_30min";
    }
}

// Building a sample changes state: it moves the decrypt and disk cache baselines, may capture the
// session baseline, and uses up a milestone. Call it once per interval, or the second result would
// cover almost no time.
nlohmann::ordered_json RuntimeLoadRecorder::BuildSampleValues() {
    RuntimeLoadSources& src = Sources();
    const MemorySnapshot memory = ReadMemorySnapshot();
    const ThermalSnapshot thermal = ReadThermalSnapshot();
    const ABData::MemoryMetrics bundles = src.BundleMemory();
    const ManagerMemoryMetrics manager = src.ManagerMetrics();
    const RuntimePoolMetricsReader::Snapshot pool = src.PoolSnapshot();
    const AbDiagnosticsInterval decrypt = BuildAbDiagnosticsInterval();
    const DiskCacheDiagnosticsInterval disk = BuildDiskCacheDiagnosticsInterval();
    const RenderPipelineSnapshot pipeline = src.ReadRenderPipeline();
    std::optional<RuntimeDrawCallStats::GlobalCounters> counters;
    if (mDrawCallStats) counters = mDrawCallStats->ReadGlobalCounters();
    const auto drawCallsAvg = mDrawCallsStats.GetAverage();
    const auto drawCallsMax = mDrawCallsStats.GetMax();
    const auto fishCount = src.FishCount();
    const auto timelines = SplitStateIds(src.ActiveTimelineIdsCsv());
    const auto idleTimelines = SplitStateIds(src.ActiveIdleTimelineIdsCsv());
    const double sessionElapsed =
        mSessionStartRealtime < 0
            ? 0.0
            : std::max(0.0, static_cast<double>(static_cast<float>(src.RealtimeSinceStartup()) -
                                                mSessionStartRealtime));

    const auto f = [](float v) { return DeepMonitorFloat(v); };
    // The ordered type keeps keys in insertion order, so the order of the statements below is the
    // order in the output.
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    // 300 frames in 5 counted seconds give 60 fps; an interval with no counted time gives 0.
    v["fps"] = f(mIntervalElapsed > 0 ? static_cast<float>(mFrameCount) / mIntervalElapsed : 0.0f);
    v["frameCount"] = mFrameCount;
    v["durationSec"] = f(mIntervalElapsed);
    v["recorderOverheadMs"] = mIntervalRecorderOverheadSeconds * 1000.0;
    v["sessionElapsedSec"] = f(static_cast<float>(sessionElapsed));
    v["scenePhase"] = "fishing";
    v["buildType"] = ResolveBuildType();
    v["thermalWarningLevel"] = thermal.WarningLevel;
    v["thermalWarningCount"] = mThermalWarningCount;
    v["thermalWarningDurationSec"] = f(mThermalWarningDurationSec);
    v["thermalMaxWarningLevel"] = mThermalMaxWarningLevel;
    v["monoMemoryMb"] = memory.MonoMb;
    v["monoHeapMemoryMb"] = memory.MonoHeapMb;
    v["monoReservedGapMb"] = notBelowZero(memory.MonoHeapMb - memory.MonoMb);
    v["reservedMemoryMb"] = memory.ReservedMb;
    v["allocatedMemoryMb"] = memory.AllocatedMb;
    // Kept in a variable because the session baseline needs the same value. Reserved 900 MB and
    // allocated 750 MB give a gap of 150.
    const double reservedGapMb = notBelowZero(memory.ReservedMb - memory.AllocatedMb);
    v["reservedGapMb"] = reservedGapMb;
    v["textureMemoryMb"] = memory.TextureMb;
    v["meshMemoryMb"] = memory.MeshMb;
    v["assetBundleMemoryMb"] = BytesToMb(bundles.AssetBundleMemoryBytes);
    v["assetBundleCount"] = bundles.LoadedBundleCount;
    v["abLoadedCount"] = manager.LoadedCount();
    v["abAllBundlesCount"] = manager.AllBundlesCount();
    v["abRefCountZeroCount"] = manager.RefCountZeroCount();
    v["abRefCountPositiveCount"] = manager.RefCountPositiveCount();
    v["abDoNotReleaseCount"] = manager.DoNotReleaseCount();
    v["abTotalRefCount"] = manager.TotalRefCount();
    v["abStreamPoolTotalInUseMb"] =
        BytesToMb(bundles.StreamSmallPoolInUseBytes + bundles.StreamLargePoolInUseBytes);
    v["abStreamSmallPoolInUseMb"] = BytesToMb(bundles.StreamSmallPoolInUseBytes);
    v["abStreamSmallPoolFreeMb"] = BytesToMb(bundles.StreamSmallPoolFreeBytes);
    v["abStreamLargePoolInUseMb"] = BytesToMb(bundles.StreamLargePoolInUseBytes);
    v["abStreamLargePoolFreeMb"] = BytesToMb(bundles.StreamLargePoolFreeBytes);
    v["particleMemoryMb"] = memory.ParticleMb;
    v["particleSystemCount"] = memory.ParticleSystemCount;
    v["activeParticleSystemCount"] = memory.ActiveParticleSystemCount;
    v["inactiveParticleSystemCount"] = memory.InactiveParticleSystemCount;
    v["particleCount"] = memory.ParticleCount;
    v["decryptCount"] = decrypt.DecryptCount;
    v["decryptRetryCount"] = decrypt.DecryptRetryCount;
    v["decryptFailureCount"] = decrypt.DecryptFailureCount;
    v["decryptBytesMb"] = BytesToMb(decrypt.DecryptBytes);
    v["activePipCount"] = pipeline.ActivePipCount;
    v["pipOverlayCameraCount"] = pipeline.PipOverlayCameraCount;
    v["cameraStackCount"] = pipeline.CameraStackCount;
    v["postProcessingCameraCount"] = pipeline.PostProcessingCameraCount;
    v["fullscreenEffectCount"] = pipeline.FullscreenEffectCount;
    v["activeTimelineIds"] = timelines;
    v["activeIdleTimelineIds"] = idleTimelines;
    AddOptionalDouble(v, "thermalTemperatureLevel", thermal.TemperatureLevel);
    AddOptionalDouble(v, "thermalTemperatureTrend", thermal.TemperatureTrend);
    const auto memoryLevel = src.MemoryLevel();
    AddOptionalLong(v, "memoryLevel", memoryLevel ? std::optional<int64_t>(*memoryLevel) : std::nullopt);
    AddOptionalDouble(v, "luaMemoryMb", memory.LuaMb);
    AddOptionalLong(v, "fishCount", fishCount);
    AddOptionalDouble(v, "avgCpuFrameMs", mCpuFrameMsStats.GetAverage());
    AddOptionalDouble(v, "avgGpuFrameMs", mGpuFrameMsStats.GetAverage());
    AddOptionalDouble(v, "gpuFrameBudgetUtilPercent", mGpuFrameBudgetUtilStats.GetAverage());
    AddOptionalDouble(v, "drawCallsAvg", drawCallsAvg);
    AddOptionalLong(v, "drawCallsMax", drawCallsMax);
    // These are the counters' last values when the sample was built, while drawCallsAvg and
    // drawCallsMax cover the interval's periodic readings.
    if (counters) {
        AddOptionalLong(v, "drawCalls", counters->DrawCalls);
        AddOptionalLong(v, "batches", counters->Batches);
        AddOptionalLong(v, "setPassCalls", counters->SetPassCalls);
        AddOptionalLong(v, "triangles", counters->Triangles);
        AddOptionalLong(v, "vertices", counters->Vertices);
    }
    AddOptionalDouble(v, "decryptAvgMs", decrypt.AverageDecryptMs);
    // The whole group is left out when the pool can't be read, so no zeros pass for real sizes.
    if (pool.Available) {
        v["poolLoader3dCurSize"] = pool.PoolLoader3dCurSize;
        v["poolLoader3dResourceCount"] = pool.PoolLoader3dResourceCount;
        v["poolLoader3dMaxReached"] = pool.PoolLoader3dMaxReached;
        v["poolLoader3dExpireTotal"] = pool.PoolLoader3dExpireTotal;
        v["poolLoader3dOverflowTotal"] = pool.PoolLoader3dOverflowTotal;
        v["poolLoader3dHitRate"] = pool.PoolLoader3dHitRate;
        v["poolResCurSize"] = pool.PoolResCurSize;
        v["poolObjCurSize"] = pool.PoolObjCurSize;
    }
    ApplySessionBaselineAndDeltas(v, memory, reservedGapMb, manager, pool);
    ApplySessionMilestones(v, sessionElapsed);
    // Also left out for the interval that only set the baseline.
    if (disk.Available) {
        v["diskCacheCacheReadCount"] = disk.CacheReadCount;
        v["diskCacheOriginalReadCount"] = disk.OriginalReadCount;
        v["diskCacheWriteMb"] = BytesToMb(disk.WriteBytes);
        v["diskCacheLockWaitCount"] = disk.LockWaitCount;
        v["diskCacheMaxQueueDepth"] = disk.MaxQueueDepth;
        v["diskCacheThrottleSleepMs"] = disk.ThrottleSleepMs;
        AddOptionalDouble(v, "diskCacheAvgWriteMs", disk.AverageWriteMs);
        AddOptionalDouble(v, "diskCacheLockWaitMs", disk.LockWaitMs);
    }
    // Comes from an earlier interval whose sample failed, not from the one being built.
    if (!mLastError.empty()) v["error"] = mLastError;
    return v;
}

}  // namespace ROZazuvi
