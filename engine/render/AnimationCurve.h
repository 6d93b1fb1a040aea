#pragma once
// Key-frame curves: keys sorted by time, cubic segments between them (Hermite from the tangents, or
// Bézier when a side is weighted), clamped to the first and last key outside their range.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace engine {

// Which sides of a key use their weight; unweighted sides behave as weight 1/3.
enum class WeightedMode { None = 0, In = 1, Out = 2, Both = 3 };

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    float inWeight = 0;
    float outWeight = 0;
    WeightedMode weightedMode = WeightedMode::None;

    Keyframe() = default;
    Keyframe(float time, float value) : time(time), value(value) {}
    Keyframe(float time, float value, float inTangent, float outTangent)
        : time(time), value(value), inTangent(inTangent), outTangent(outTangent) {}
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve();
    // Keys in any order; they are kept sorted by time (keys of equal time keep their order).
    explicit AnimationCurve(std::vector<Keyframe> keys);
    AnimationCurve(std::initializer_list<Keyframe> keys);
    // A copy, or a curve assigned over, is another curve: it gets a new id, so caches keyed by id
    // never hand it what was worked out for the original.
    AnimationCurve(const AnimationCurve& other);
    AnimationCurve& operator=(const AnimationCurve& other);
    AnimationCurve(AnimationCurve&& other) noexcept;
    AnimationCurve& operator=(AnimationCurve&& other) noexcept;
    ~AnimationCurve() = default;

    // Process-wide and never reused. Editing the keys in place keeps it.
    std::uint64_t id() const { return id_; }

    const std::vector<Keyframe>& keys() const { return keys_; }
    void setKeys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int index) const { return keys_.at(static_cast<std::size_t>(index)); }

    // Inserts the key at its place in time and returns its index; -1 (and no change) when a key
    // already sits at exactly that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }

    // 0 without keys; the first or last key's value before or after the keys.
    float Evaluate(float time) const;

private:
    static std::uint64_t nextId();
    std::uint64_t id_;
    std::vector<Keyframe> keys_;
};

}  // namespace engine
