#pragma once
// A strip of positions drawn as a line of a width, coloured from its start to its end. The scene
// renderer draws it as a camera-facing ribbon through its positions: texture coordinate u runs
// 0..1 along the line by length, v 0..1 across it; the material's colour is multiplied by the
// line's colour at u.
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"

namespace engine {

class Mesh;

// A line's colour along its length: the gradient when there is one, else start to end.
struct LineColors {
    Color start{1, 1, 1, 1}, end{1, 1, 1, 1};
    std::optional<Gradient> gradient;
    // At u (0 start .. 1 end; outside and NaN clamped).
    Color At(float u) const;
};

class LineRenderer : public Renderer {
public:
    // Positions in world space, or in the object's own space when false.
    bool useWorldSpace = true;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};
    // Read instead of the start and end colours when set.
    std::optional<Gradient> colorGradient;
    float startWidth = 1, endWidth = 1;
    // Width over u; without keys the width runs from startWidth to endWidth.
    AnimationCurve widthCurve;
    float widthMultiplier = 1;

    int positionCount() const { return count_; }
    // Grows or shrinks the strip; new positions are (0, 0, 0).
    void setPositionCount(int count) {
        count_ = count < 0 ? 0 : count;
        if (positions_.size() < static_cast<std::size_t>(count_)) positions_.resize(count_);
    }
    // The first positionCount() positions of `positions` (fewer when it is shorter).
    void SetPositions(std::span<const Vector3> positions) {
        const std::size_t n = std::min(positions.size(), static_cast<std::size_t>(count_));
        std::copy_n(positions.begin(), n, positions_.begin());
    }
    Vector3 GetPosition(int index) const {
        return index >= 0 && index < count_ ? positions_[static_cast<std::size_t>(index)] : Vector3(0);
    }
    std::span<const Vector3> positions() const {
        return {positions_.data(), static_cast<std::size_t>(count_)};
    }

    LineColors colors() const { return {startColor, endColor, colorGradient}; }
    // The width at u (0 start .. 1 end), never negative.
    float WidthAt(float u) const;

    // The ribbon in world space as seen from `eye` (or, for `orthographic`, along `forward`): two
    // vertices a position, one sub-mesh. False (and `out` emptied) for fewer than two distinct
    // positions or positions that are not finite.
    bool BuildMesh(const Vector3& eye, const Vector3& forward, bool orthographic, Mesh& out) const;

    ENGINE_CLONEABLE(LineRenderer)

private:
    std::vector<Vector3> positions_;
    int count_ = 0;
};

}  // namespace engine
