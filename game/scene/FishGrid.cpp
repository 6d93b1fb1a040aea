#include "game/scene/FishGrid.h"

#include <algorithm>
#include <cmath>

namespace Fishing {

namespace {
// About one cell per fish keeps a query at a few candidates; the bounds keep tiny and huge
// battles sensible.
constexpr int kMinCells = 64;
constexpr int kMaxCells = 16384;
}  // namespace

int FishGrid::column(float x) const {
    // Written so that NaN lands on the first cell instead of an undefined conversion.
    const float c = x / mCell;
    if (!(c >= 0)) return 0;
    return c >= static_cast<float>(mColumns) ? mColumns - 1 : static_cast<int>(c);
}

int FishGrid::row(float y) const {
    const float c = (y - mBottom) / mCell;
    if (!(c >= 0)) return 0;
    return c >= static_cast<float>(mRows) ? mRows - 1 : static_cast<int>(c);
}

void FishGrid::build(engine::Vector2 stageSize, std::vector<Bound>& bounds) {
    std::sort(bounds.begin(), bounds.end(), [](const Bound& a, const Bound& b) {
        return a.tier != b.tier ? a.tier < b.tier : a.index < b.index;
    });
    mItems.clear();
    mUnplaced.clear();
    const float w = std::isfinite(stageSize.x) && stageSize.x > 1 ? stageSize.x : 1;
    const float h = std::isfinite(stageSize.y) && stageSize.y > 1 ? stageSize.y : 1;
    const int cells = std::clamp(static_cast<int>(bounds.size()), kMinCells, kMaxCells);
    // Cells no smaller than a typical bound, or every fish would be listed in many of them.
    double radii = 0;
    std::size_t finite = 0;
    for (const Bound& b : bounds)
        if (std::isfinite(b.radius)) {
            radii += b.radius;
            ++finite;
        }
    const float typical = finite ? static_cast<float>(radii / static_cast<double>(finite)) : 0;
    mCell = std::max(std::sqrt(w * h / static_cast<float>(cells)), std::min(typical, std::max(w, h)));
    mColumns = std::max(1, static_cast<int>(std::ceil(w / mCell)));
    mRows = std::max(1, static_cast<int>(std::ceil(h / mCell)));
    mBottom = -h;
    const auto total = static_cast<std::size_t>(mColumns) * static_cast<std::size_t>(mRows);
    mStarts.assign(total + 1, 0);

    // Two passes: count each cell's share, then place, so the items sit in one array.
    auto forCells = [&](const Bound& b, auto&& visit) {
        const int x0 = column(b.center.x - b.radius), x1 = column(b.center.x + b.radius);
        const int y0 = row(b.center.y - b.radius), y1 = row(b.center.y + b.radius);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) visit(static_cast<std::size_t>(y * mColumns + x));
    };
    auto placeable = [](const Bound& b) {
        return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.radius);
    };
    for (const Bound& b : bounds) {
        if (!placeable(b)) {
            mUnplaced.push_back(b);
            continue;
        }
        forCells(b, [&](std::size_t cell) { ++mStarts[cell + 1]; });
    }
    for (std::size_t c = 0; c < total; ++c) mStarts[c + 1] += mStarts[c];
    mItems.resize(mStarts[total]);
    std::vector<uint32_t> fill(mStarts.begin(), mStarts.end() - 1);
    for (const Bound& b : bounds)
        if (placeable(b)) forCells(b, [&](std::size_t cell) { mItems[fill[cell]++] = b; });
}

}  // namespace Fishing
