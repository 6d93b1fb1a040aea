#pragma once
// A strip of positions drawn as a line of a width, coloured from its start to its end.
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    // Positions in world space, or in the object's own space when false.
    bool useWorldSpace = true;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};
    float startWidth = 1, endWidth = 1;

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

    ENGINE_CLONEABLE(LineRenderer)

private:
    std::vector<Vector3> positions_;
    int count_ = 0;
};

}  // namespace engine
