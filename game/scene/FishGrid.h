#pragma once
// A uniform grid over the stage that holds the fish's hit bounds, so that a bullet's circle looks
// only at the fish near it instead of all of them. Each fish is listed in every cell its bound's
// box touches; what lies off the stage goes to the border cells, and a bound that is not finite is
// listed apart and offered to every query. The grid only narrows: the caller still runs the exact
// tests, so a candidate may be offered more than once and in any order.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Fishing {

class FishGrid {
public:
    struct Bound {
        engine::Vector2 center;
        float radius;
        uint32_t index;  // the caller's own number for the fish
    };

    // Stage: x in 0..size.x, y in -size.y..0.
    void build(engine::Vector2 stageSize, const std::vector<Bound>& bounds);
    // Calls f(index) for every fish whose bound's box may meet the box of the circle.
    template <class F>
    void forEachCandidate(engine::Vector2 center, float radius, F&& f) const {
        for (uint32_t i : mUnplaced) f(i);
        if (mItems.empty()) return;
        const int x0 = column(center.x - radius), x1 = column(center.x + radius);
        const int y0 = row(center.y - radius), y1 = row(center.y + radius);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const auto cell = static_cast<std::size_t>(y * mColumns + x);
                for (uint32_t k = mStarts[cell]; k < mStarts[cell + 1]; ++k) f(mItems[k]);
            }
    }

private:
    int column(float x) const;
    int row(float y) const;

    int mColumns = 1, mRows = 1;
    float mCell = 1, mBottom = 0;
    std::vector<uint32_t> mStarts;  // per cell, into mItems; one more than cells
    std::vector<uint32_t> mItems;
    std::vector<uint32_t> mUnplaced;
};

}  // namespace Fishing
