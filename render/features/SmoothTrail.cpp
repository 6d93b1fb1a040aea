/*
 * Samples the object's position, ages the samples and rebuilds the whole line on each trail
 * update. Samples are kept oldest first; they pass through the control points and the temporary
 * path into the reused array that the line renderer reads. The pool made in awake must exist
 * before an update does anything, and its records move between the pool and the sample list by
 * ownership.
 */
#include "render/features/SmoothTrail.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

ENGINE_REGISTER_COMPONENT(SmoothTrail);

// The capacity only reserves slots for idle records and creates none. Negative arguments count as
// 0.
TrailPointPool::TrailPointPool(int capacity, int maxIdle) : maxIdle_(std::max(maxIdle, 0)) {
    idle_.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
}

// Reused records were reset on release, so a record comes out zeroed either way; created_ counts
// only the newly allocated ones.
std::unique_ptr<TrailPointData> TrailPointPool::Get() {
    if (idle_.empty()) {
        ++created_;
        return std::make_unique<TrailPointData>();
    }
    auto p = std::move(idle_.back());
    idle_.pop_back();
    return p;
}

void TrailPointPool::Release(std::unique_ptr<TrailPointData> point) {
    if (!point) return;
    point->Reset();
    // Above the idle limit the record is not stored and is freed when the parameter goes out of
    // scope.
    if (static_cast<int>(idle_.size()) < maxIdle_) idle_.push_back(std::move(point));
}

// Only the authored settings are copied. Samples, pool, buffers and pause state start fresh, so a
// clone does not share records with its source and gets its own pool in awake.
SmoothTrail::SmoothTrail(const SmoothTrail& other)
    : engine::Behaviour(other),
      m_MaxTrailPoints(other.m_MaxTrailPoints),
      m_DistanceThreshold(other.m_DistanceThreshold),
      m_InterpolationSteps(other.m_InterpolationSteps),
      m_TrailColor(other.m_TrailColor),
      m_TrailWidth(other.m_TrailWidth),
      m_MaxLifetime(other.m_MaxLifetime),
      m_PauseTimer(other.m_PauseTimer),
      m_Tension(other.m_Tension),
      m_TrailRenderer(other.m_TrailRenderer),
      m_UpdateInterval(other.m_UpdateInterval) {}

void SmoothTrail::awake() {
    // The limits are clamped before they are turned into unsigned sizes, where a negative value
    // would become enormous.
    m_MaxTrailPoints = std::max(m_MaxTrailPoints, 0);
    m_InterpolationSteps = std::max(m_InterpolationSteps, 1);
    m_PointPool = std::make_unique<TrailPointPool>(m_MaxTrailPoints, 2 * m_MaxTrailPoints);
    // With the defaults this is 10 x 50 = 500 positions. A full trail has 49 segments of 11
    // positions, 539 in all, so Present enlarges the array when that length is reached.
    const std::size_t prepared = static_cast<std::size_t>(m_InterpolationSteps) * m_MaxTrailPoints;
    m_TempPathPoints.reserve(prepared);
    m_ReusedPathArray.assign(prepared, engine::Vector3(0));
    m_ControlPoints.reserve(static_cast<std::size_t>(m_MaxTrailPoints) + 2);
    if (engine::LineRenderer* r = m_TrailRenderer.get()) {
        // The samples are world positions, so the renderer must not apply its own object's
        // transform to them.
        r->useWorldSpace = true;
        r->setPositionCount(0);
    }
}

void SmoothTrail::onDestroy() {
    m_TrailPoints.clear();
    m_PointPool.reset();
}

void SmoothTrail::update() {
    // The lower bound of 1 prevents a modulo by zero. An interval of 3 updates on frames whose
    // count is divisible by 3.
    const long long interval = std::max(m_UpdateInterval, 1);
    if (engine::Time::frameCount() % interval != 0) return;
    UpdateTrail();
}

void SmoothTrail::UpdateTrail() {
    if (!m_PointPool) return;
    const float now = engine::Time::time();
    if (m_PauseTimer && !m_InternalPaused) {
        m_InternalPaused = true;
        m_PauseStartTime = now;
    } else if (!m_PauseTimer && m_InternalPaused) {
        m_InternalPaused = false;
        const float paused = now - m_PauseStartTime;
        // Moving the creation times forward hides the pause from the ageing: a point made at 9,
        // paused at 10 and resumed at 13 gets 12 and is still 1 second old. This must precede
        // Sample, which drops points by age.
        for (auto& p : m_TrailPoints) p->CreatedTime += paused;
    }
    Sample();
    if (m_TrailPoints.size() >= 2) {
        GenerateSmoothTrail(PrepareControlPoints());
    } else if (m_TrailPoints.size() == 1) {
        m_TempPathPoints.assign(1, m_TrailPoints[0]->Position);
        Present(1);
    } else {
        Present(0);
    }
}

void SmoothTrail::Sample() {
    const engine::Vector3 position = transform()->position();
    const float now = engine::Time::time();
    bool add = m_TrailPoints.empty();
    if (!add) {
        const engine::Vector3 d = position - m_TrailPoints.back()->Position;
        // The distance is measured from the last kept sample, not from the last frame, so slow
        // movement adds up until it passes the threshold. Comparing squares avoids a square root.
        add = glm::dot(d, d) > m_DistanceThreshold * m_DistanceThreshold;
    }
    if (add) {
        auto p = m_PointPool->Get();
        p->Initialize(position, now);
        m_TrailPoints.push_back(std::move(p));
        // The oldest samples sit at the front and go first. A limit of 0 removes even the sample
        // just added.
        while (static_cast<int>(m_TrailPoints.size()) > m_MaxTrailPoints) {
            m_PointPool->Release(std::move(m_TrailPoints.front()));
            m_TrailPoints.erase(m_TrailPoints.begin());
        }
    }
    UpdateAges(now);
}

void SmoothTrail::UpdateAges(float now) {
    // Walking backwards lets an erase shift only entries that were already visited. A point whose
    // age equals the maximum exactly is kept.
    for (std::size_t i = m_TrailPoints.size(); i-- > 0;) {
        TrailPointData& p = *m_TrailPoints[i];
        if (!m_InternalPaused) p.ElapsedLifetime = now - p.CreatedTime;
        if (p.ElapsedLifetime > m_MaxLifetime) {
            m_PointPool->Release(std::move(m_TrailPoints[i]));
            m_TrailPoints.erase(m_TrailPoints.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

const std::vector<engine::Vector3>& SmoothTrail::PrepareControlPoints() {
    std::vector<engine::Vector3>& c = m_ControlPoints;
    c.clear();
    const std::size_t n = m_TrailPoints.size();
    if (n < 2) return c;
    const auto& first = m_TrailPoints[0]->Position;
    // The neighbour is mirrored through the end point, so samples at x = 1 and 3 get extra
    // controls at -1 and 5. Without them the first and last segments would lack a fourth control.
    c.push_back(first + (first - m_TrailPoints[1]->Position));
    for (const auto& p : m_TrailPoints) c.push_back(p->Position);
    const auto& last = m_TrailPoints[n - 1]->Position;
    c.push_back(last + (last - m_TrailPoints[n - 2]->Position));
    return c;
}

engine::Vector3 SmoothTrail::CalculateCatmullRomPoint(float t, const engine::Vector3& p0,
                                                      const engine::Vector3& p1, const engine::Vector3& p2,
                                                      const engine::Vector3& p3) const {
    // k = (1 - tension) x 0.5: at tension 0 the uniform Catmull-Rom curve, above it a scaled one.
    const float k = (1 - m_Tension) * 0.5f;
    const float t2 = t * t, t3 = t2 * t;
    return k * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

void SmoothTrail::GenerateSmoothTrail(const std::vector<engine::Vector3>& control) {
    m_TempPathPoints.clear();
    const int steps = std::max(m_InterpolationSteps, 1);
    // Each window of four controls yields one segment. Three samples make five controls and two
    // segments, or 22 positions at 10 steps, because both ends of every segment are emitted and
    // the joint appears twice.
    for (std::size_t i = 0; i + 4 <= control.size(); ++i)
        for (int j = 0; j <= steps; ++j)
            m_TempPathPoints.push_back(
                CalculateCatmullRomPoint(static_cast<float>(j) / static_cast<float>(steps), control[i],
                                         control[i + 1], control[i + 2], control[i + 3]));
    std::reverse(m_TempPathPoints.begin(), m_TempPathPoints.end());
    Present(static_cast<int>(m_TempPathPoints.size()));
}

void SmoothTrail::Present(int count) {
    // The array only grows; count tells the renderer how much of it is current, and must not
    // exceed the temporary path's size.
    if (m_ReusedPathArray.size() < static_cast<std::size_t>(count)) m_ReusedPathArray.resize(count);
    std::copy_n(m_TempPathPoints.begin(), count, m_ReusedPathArray.begin());
    if (engine::LineRenderer* r = m_TrailRenderer.get()) {
        r->setPositionCount(count);
        r->SetPositions({m_ReusedPathArray.data(), static_cast<std::size_t>(count)});
    }
}

void SmoothTrail::ClearTrail() {
    for (auto& p : m_TrailPoints)
        if (m_PointPool) m_PointPool->Release(std::move(p));
    m_TrailPoints.clear();
    if (engine::LineRenderer* r = m_TrailRenderer.get()) r->setPositionCount(0);
}

void SmoothTrail::SetColor(const engine::Color& color) {
    m_TrailColor = color;
    if (engine::LineRenderer* r = m_TrailRenderer.get()) r->startColor = r->endColor = color;
}

void SmoothTrail::SetWidth(float width) {
    m_TrailWidth = width;
    if (engine::LineRenderer* r = m_TrailRenderer.get()) r->startWidth = r->endWidth = width;
}

void SmoothTrail::ResumeTiming() {
    m_PauseTimer = m_InternalPaused = false;
    const float now = engine::Time::time();
    for (auto& p : m_TrailPoints) p->ElapsedLifetime = now - p->CreatedTime;
}
