#pragma once
// A uniform grid over the stage that holds the fish's hit bounds, so that a bullet's circle looks
// only at the fish near it instead of all of them. Each fish is listed in every cell its bound's
// box touches, with its bound, tier and walk position beside it (a query reads the grid alone until
// a bound is met); what lies off the stage goes to the border cells, and a bound that is not finite
// is listed apart and offered to every query. Within a cell the fish stand by (tier, walk
// position), the order of preference, so a cell is left as soon as nothing in it can be better.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Fishing {

class FishGrid {
public:
    struct Bound {
        engine::Vector2 center;
        float radius;
        int tier;
        uint32_t index;  // the caller's walk position of the fish
    };

    // Stage: x in 0..size.x, y in -size.y..0. Reorders `bounds`.
    void build(engine::Vector2 stageSize, std::vector<Bound>& bounds);

    // The walk position of the preferred fish (lowest tier, then lowest position) among those whose
    // bound meets the circle and for which exact(index) holds; -1 for none. `radius` is not negative.
    template <class Exact>
    int64_t best(engine::Vector2 center, float radius, Exact&& exact) const {
        bool found = false;
        int bestTier = 0;
        uint32_t bestIndex = 0;
        // False: the rest of this list can be no better.
        auto consider = [&](const Bound& b) {
            if (found && (b.tier > bestTier || (b.tier == bestTier && b.index >= bestIndex))) return false;
            // Looser than the fish's own bound test, never tighter: the exact test decides.
            const float dx = center.x - b.center.x, dy = center.y - b.center.y;
            const float reach = (b.radius + radius) * 1.001f + 0.01f;
            if (dx * dx + dy * dy > reach * reach) return true;
            if (!exact(b.index)) return true;
            found = true;
            bestTier = b.tier;
            bestIndex = b.index;
            return false;
        };
        for (const Bound& b : mUnplaced)
            if (!consider(b)) break;
        if (!mItems.empty()) {
            const int x0 = column(center.x - radius), x1 = column(center.x + radius);
            const int y0 = row(center.y - radius), y1 = row(center.y + radius);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const auto cell = static_cast<std::size_t>(y * mColumns + x);
                    for (uint32_t k = mStarts[cell]; k < mStarts[cell + 1]; ++k)
                        if (!consider(mItems[k])) break;
                }
        }
        return found ? static_cast<int64_t>(bestIndex) : -1;
    }

private:
    int column(float x) const;
    int row(float y) const;

    int mColumns = 1, mRows = 1;
    float mCell = 1, mBottom = 0;
    std::vector<uint32_t> mStarts;  // per cell, into mItems; one more than cells
    std::vector<Bound> mItems;
    std::vector<Bound> mUnplaced;
};

}  // namespace Fishing
