#pragma once
// A smooth trail behind a moving object: its world position sampled into timed points (too old or
// too many dropped), padded with one extrapolated point at each end and interpolated by a
// Catmull-Rom curve, handed newest first to a line renderer. Points stop ageing while paused. In
// the steady state an update allocates nothing: records come from a pool, the position list and
// array are reused. Main thread only.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/LineRenderer.h"

struct TrailPointData {
    engine::Vector3 Position{0};
    float CreatedTime = 0;
    float ElapsedLifetime = 0;
    void Initialize(const engine::Vector3& position, float createdTime) {
        Position = position;
        CreatedTime = createdTime;
        ElapsedLifetime = 0;
    }
    void Reset() {
        Position = engine::Vector3(0);
        CreatedTime = ElapsedLifetime = 0;
    }
};

// Idle records kept for reuse, at most `maxIdle` of them; records are made on demand.
class TrailPointPool {
public:
    TrailPointPool(int capacity, int maxIdle);
    std::unique_ptr<TrailPointData> Get();
    void Release(std::unique_ptr<TrailPointData> point);
    int idleCount() const { return static_cast<int>(idle_.size()); }
    int created() const { return created_; }

private:
    std::vector<std::unique_ptr<TrailPointData>> idle_;
    int maxIdle_;
    int created_ = 0;
};

class SmoothTrail : public engine::Behaviour {
public:
    int m_MaxTrailPoints = 50;
    float m_DistanceThreshold = 0.1f;
    int m_InterpolationSteps = 10;
    engine::Color m_TrailColor{1, 1, 1, 1};
    float m_TrailWidth = 0.1f;
    float m_MaxLifetime = 2;
    bool m_PauseTimer = false;
    float m_Tension = 0.5f;
    engine::Ref<engine::LineRenderer> m_TrailRenderer;
    int m_UpdateInterval = 1;

    void ClearTrail();
    void SetColor(const engine::Color& color);
    void SetWidth(float width);
    void SetPaused(bool paused) { m_PauseTimer = paused; }
    void ResumeTiming();

    // Read by tests.
    int pointCount() const { return static_cast<int>(m_TrailPoints.size()); }
    const TrailPointData& point(int index) const { return *m_TrailPoints[static_cast<std::size_t>(index)]; }
    bool internalPaused() const { return m_InternalPaused; }
    std::size_t pathArraySize() const { return m_ReusedPathArray.size(); }
    const TrailPointPool* pool() const { return m_PointPool.get(); }

    SmoothTrail() = default;
    SmoothTrail(const SmoothTrail& other);
    ENGINE_CLONEABLE(SmoothTrail)

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void UpdateTrail();
    void Sample();
    void UpdateAges(float now);
    // The points padded with one extrapolated point at each end; empty below two points.
    const std::vector<engine::Vector3>& PrepareControlPoints();
    void GenerateSmoothTrail(const std::vector<engine::Vector3>& control);
    engine::Vector3 CalculateCatmullRomPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                             const engine::Vector3& p2, const engine::Vector3& p3) const;
    void Present(int count);

    std::vector<std::unique_ptr<TrailPointData>> m_TrailPoints;
    std::unique_ptr<TrailPointPool> m_PointPool;
    std::vector<engine::Vector3> m_TempPathPoints;
    std::vector<engine::Vector3> m_ReusedPathArray;
    std::vector<engine::Vector3> m_ControlPoints;
    float m_PauseStartTime = 0;
    bool m_InternalPaused = false;
};
