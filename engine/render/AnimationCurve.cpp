/*
 * Turns sorted keys into a value at a given time. Evaluate settles the empty, NaN and out-of-range
 * cases, then picks the two neighbouring keys and hands them to evaluateSegment, which works on
 * time scaled to 0..1. The binary searches in Evaluate and AddKey depend on keys_ staying sorted,
 * which setKeys and AddKey see to.
 */
#include "engine/render/AnimationCurve.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {

constexpr float kDefaultWeight = 1.0f / 3.0f;

bool weightedOut(const Keyframe& k) {
    return k.weightedMode == WeightedMode::Out || k.weightedMode == WeightedMode::Both;
}
bool weightedIn(const Keyframe& k) {
    return k.weightedMode == WeightedMode::In || k.weightedMode == WeightedMode::Both;
}

double bezier(double p0, double p1, double p2, double p3, double u) {
    double v = 1.0 - u;
    return v * v * v * p0 + 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u * p3;
}

float evaluateSegment(const Keyframe& k0, const Keyframe& k1, float time) {
    const double dt = double(k1.time) - double(k0.time);
    // An infinite tangent on either side makes the segment a step that holds the first value.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    const double t = (double(time) - double(k0.time)) / dt;

    if (!weightedOut(k0) && !weightedIn(k1)) {
        const double t2 = t * t, t3 = t2 * t;
        // Tangents are slopes per unit of time, so they are scaled by dt to fit t. With flat
        // tangents and keys (0, 0) and (2, 4), time 1 gives t = 0.5 and the value 2.
        const double m0 = double(k0.outTangent) * dt, m1 = double(k1.inTangent) * dt;
        return static_cast<float>((2 * t3 - 3 * t2 + 1) * k0.value + (t3 - 2 * t2 + t) * m0 + (t3 - t2) * m1 +
                                  (-2 * t3 + 3 * t2) * k1.value);
    }

    // Weights beyond 0..1 would let the time of the Bézier run backwards; kept inside so that each
    // time maps to exactly one point of the segment.
    const double w0 = weightedOut(k0) ? std::clamp(double(k0.outWeight), 0.0, 1.0) : kDefaultWeight;
    const double w1 = weightedIn(k1) ? std::clamp(double(k1.inWeight), 0.0, 1.0) : kDefaultWeight;
    // The handles sit on the tangent lines, at w0 and 1 - w1 of the segment's time. With weights
    // of 1/3 on both sides x(u) equals u, which gives the Hermite curve above.
    const double x1 = w0, x2 = 1.0 - w1;
    const double y0 = k0.value, y3 = k1.value;
    const double y1 = y0 + w0 * dt * k0.outTangent;
    const double y2 = y3 - w1 * dt * k1.inTangent;

    // x(u) rises monotonically from 0 to 1 for weights in 0..1, so bisection finds u.
    double lo = 0, hi = 1;
    // Fifty halvings narrow u to within 2^-50, well below float precision.
    for (int i = 0; i < 50; ++i) {
        double mid = 0.5 * (lo + hi);
        if (bezier(0.0, x1, x2, 1.0, mid) < t)
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<float>(bezier(y0, y1, y2, y3, 0.5 * (lo + hi)));
}

bool byTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

}  // namespace

std::uint64_t AnimationCurve::nextId() {
    static std::atomic<std::uint64_t> counter{0};
    // The first id is 1; the atomic keeps ids distinct when curves are made on several threads.
    return ++counter;
}

AnimationCurve::AnimationCurve() : id_(nextId()) {}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : id_(nextId()) {
    setKeys(std::move(keys));
}

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys)
    : AnimationCurve(std::vector<Keyframe>(keys)) {}

AnimationCurve::AnimationCurve(const AnimationCurve& other) : id_(nextId()), keys_(other.keys_) {}

AnimationCurve& AnimationCurve::operator=(const AnimationCurve& other) {
    if (this != &other) {
        keys_ = other.keys_;
        id_ = nextId();
    }
    return *this;
}

AnimationCurve::AnimationCurve(AnimationCurve&& other) noexcept
    : id_(nextId()), keys_(std::move(other.keys_)) {
    other.keys_.clear();
}

AnimationCurve& AnimationCurve::operator=(AnimationCurve&& other) noexcept {
    if (this != &other) {
        keys_ = std::move(other.keys_);
        // A vector moved from by assignment has unspecified contents; clearing it leaves the
        // source a valid curve without keys, still under its own id.
        other.keys_.clear();
        id_ = nextId();
    }
    return *this;
}

void AnimationCurve::setKeys(std::vector<Keyframe> keys) {
    std::stable_sort(keys.begin(), keys.end(), byTime);
    keys_ = std::move(keys);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key, byTime);
    // With keys at 0, 1 and 2, time 1.5 goes in at index 2, while time 1 is refused.
    if (at != keys_.end() && at->time == key.time) return -1;
    at = keys_.insert(at, key);
    return static_cast<int>(at - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // NaN fails both range tests below, and the search would then return end(), which must not be
    // dereferenced.
    if (std::isnan(time)) return time;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // First key after `time`; its predecessor starts the segment, so the segment's length is > 0.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), Keyframe(time, 0), byTime);
    return evaluateSegment(*(next - 1), *next, time);
}

}  // namespace engine
