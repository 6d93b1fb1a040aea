#include "engine/render/TapKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace engine {

namespace {
// Four channels in one register (SSE on x86-64): the same IEEE operations as channel by channel.
typedef float Pixel __attribute__((vector_size(16)));

inline Pixel load(const float* p) {
    Pixel v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Where one tap reads along one axis: the two texels (offsets in floats) and the fraction between.
struct Axis {
    uint32_t i0 = 0, i1 = 0;
    float t = 0;
};

struct TapPlan {
    float weight = 1;
    std::vector<Axis> cols, rows;
    bool exactCols = true;  // every column's fraction is zero
    // Columns [x0, x1) read texel x + shift / 4 (no wrapping there): the loops index directly.
    int x0 = 0, x1 = 0;
    std::ptrdiff_t shift = 0;
};

// The axis entries of one tap, as SampledImage::sample works them out for position p = (i + 0.5) /
// out + d (in float), in a source of n texels; `stride` floats from one texel to the next.
void plan(std::vector<Axis>& axis, bool& exact, int out, int n, float d, bool point, TextureWrapMode wrap,
          std::size_t stride) {
    axis.resize(static_cast<std::size_t>(out));
    exact = true;
    auto index = [&](int k) {
        return static_cast<uint32_t>(static_cast<std::size_t>(SampledImage::wrapIndex(k, n, wrap)) * stride);
    };
    for (int i = 0; i < out; ++i) {
        const float p = (static_cast<float>(i) + 0.5f) / static_cast<float>(out) + d;
        Axis& a = axis[static_cast<std::size_t>(i)];
        if (point) {
            a.i0 = a.i1 = index(SampledImage::floorIndex(p * static_cast<float>(n)));
            a.t = 0;
            continue;
        }
        int k = 0;
        const float t = SampledImage::bilinearSplit(static_cast<double>(p) * n, k);
        a.i0 = index(k);
        a.i1 = index(k + 1);
        a.t = t;
        if (t != 0) exact = false;
    }
}

// The longest run of columns whose texel is the column plus one shift (exact columns only).
void findShift(TapPlan& tap) {
    const int n = static_cast<int>(tap.cols.size());
    int best0 = 0, best1 = 0;
    std::ptrdiff_t bestShift = 0;
    for (int x = 0; x < n;) {
        const std::ptrdiff_t shift =
            static_cast<std::ptrdiff_t>(tap.cols[static_cast<std::size_t>(x)].i0) - x * 4;
        int e = x + 1;
        while (e < n &&
               static_cast<std::ptrdiff_t>(tap.cols[static_cast<std::size_t>(e)].i0) - e * 4 == shift)
            ++e;
        if (e - x > best1 - best0) best0 = x, best1 = e, bestShift = shift;
        x = e;
    }
    tap.x0 = best0, tap.x1 = best1, tap.shift = bestShift;
}

constexpr std::size_t kMaxFastTaps = 32;

// One row's view of the taps, hoisted out of the column loops. A tap reads one line (`b` null: a
// source row, or a row pair already blended for several taps) or blends its own two rows (`b`, by
// `ty`) texel by texel.
struct RowTaps {
    const float* a[kMaxFastTaps];
    const float* b[kMaxFastTaps];
    const Axis* cols[kMaxFastTaps];
    std::ptrdiff_t shift[kMaxFastTaps];
    float ty[kMaxFastTaps], w[kMaxFastTaps];
};

// The value of tap k at column entry c: the vertical blend first, then the horizontal one, as
// SampledImage::sample does (a zero fraction reads no second texel).
inline Pixel tapAt(const RowTaps& t, std::size_t k, const Axis& c) {
    const float* a = t.a[k];
    const float* b = t.b[k];
    if (!b) {
        const Pixel l = load(a + c.i0);
        if (c.t == 0) return l;
        return l + (load(a + c.i1) - l) * c.t;
    }
    const Pixel a0 = load(a + c.i0), l = a0 + (load(b + c.i0) - a0) * t.ty[k];
    if (c.t == 0) return l;
    const Pixel a1 = load(a + c.i1), r = a1 + (load(b + c.i1) - a1) * t.ty[k];
    return l + (r - l) * c.t;
}

// The columns [xa, xb) of a row, for N taps (0: as many as `n`, not unrolled). Sums run in tap order
// from zero and end with the division by the weight sum, as the pixel path does.
template <std::size_t N>
struct Columns {
    static void general(const RowTaps& t, std::size_t n, float* out, int xa, int xb, float sum) {
        if constexpr (N != 0) n = N;
        const bool divide = sum != 1, none = !(sum > 0);
        for (int x = xa; x < xb; ++x) {
            Pixel acc = {0, 0, 0, 0};
            for (std::size_t k = 0; k < n; ++k) acc = acc + tapAt(t, k, t.cols[k][x]) * t.w[k];
            if (none)
                acc = Pixel{0, 0, 0, 0};
            else if (divide)
                acc = acc / sum;
            std::memcpy(out + static_cast<std::size_t>(x) * 4, &acc, sizeof acc);
        }
    }
    // Every tap reads its own texel at a fixed shift: no tables.
    static void shifted(const RowTaps& t, std::size_t n, float* out, int xa, int xb, float sum) {
        if constexpr (N != 0) n = N;
        constexpr std::size_t M = N == 0 ? kMaxFastTaps : N;
        Pixel w[M];
        const float* a[M];
        const float* b[M];
        float ty[M];
        for (std::size_t k = 0; k < n; ++k) {
            w[k] = Pixel{0, 0, 0, 0} + t.w[k];
            a[k] = t.a[k] + t.shift[k];
            b[k] = t.b[k] ? t.b[k] + t.shift[k] : nullptr;
            ty[k] = t.ty[k];
        }
        const Pixel s = Pixel{0, 0, 0, 0} + sum;
        const bool divide = sum != 1, none = !(sum > 0);
        // A power-of-two sum divides exactly by its reciprocal, which is much cheaper.
        int e = 0;
        const bool exactInverse = divide && !none && std::frexp(sum, &e) == 0.5f;
        const Pixel inverse = Pixel{0, 0, 0, 0} + (exactInverse ? 1.0f / sum : 1.0f);
        bool lines = true;
        for (std::size_t k = 0; k < n; ++k) lines = lines && !b[k];
        auto finish = [&](float* o, Pixel acc) {
            if (none)
                acc = Pixel{0, 0, 0, 0};
            else if (exactInverse)
                acc = acc * inverse;
            else if (divide)
                acc = acc / s;
            std::memcpy(o, &acc, sizeof acc);
        };
        if (lines) {
            for (int x = xa; x < xb; ++x) {
                const std::size_t at = static_cast<std::size_t>(x) * 4;
                Pixel acc = {0, 0, 0, 0};
#pragma GCC unroll 16
                for (std::size_t k = 0; k < n; ++k) acc = acc + load(a[k] + at) * w[k];
                finish(out + at, acc);
            }
            return;
        }
        for (int x = xa; x < xb; ++x) {
            const std::size_t at = static_cast<std::size_t>(x) * 4;
            Pixel acc = {0, 0, 0, 0};
#pragma GCC unroll 16
            for (std::size_t k = 0; k < n; ++k) {
                Pixel v = load(a[k] + at);
                if (b[k]) v = v + (load(b[k] + at) - v) * ty[k];
                acc = acc + v * w[k];
            }
            finish(out + at, acc);
        }
    }
};

struct Plan {
    const float* src = nullptr;
    int width = 0;
    std::size_t srcStride = 0;  // floats a source row
    std::vector<TapPlan> taps;
    float weightSum = 0;
    int x0 = 0, x1 = 0;  // the columns where every tap reads by its shift

    void row(int y, float* out) const {
        const std::size_t n = taps.size();
        if (n > kMaxFastTaps) return slowRow(y, out);
        // Blended row pairs shared by several taps (a horizontal pass: all of them), per thread.
        static thread_local std::vector<float> lines;
        RowTaps t;
        bool exact = true;
        std::size_t blended = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const Axis& r = taps[k].rows[static_cast<std::size_t>(y)];
            t.a[k] = src + r.i0;
            t.b[k] = r.t == 0 ? nullptr : src + r.i1;
            t.ty[k] = r.t;
            t.cols[k] = taps[k].cols.data();
            t.shift[k] = taps[k].shift;
            t.w[k] = taps[k].weight;
            exact = exact && taps[k].exactCols;
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (!t.b[k]) continue;
            const float *r0 = t.a[k], *r1 = t.b[k];
            const float ty = t.ty[k];
            std::size_t same = 0;
            for (std::size_t j = k + 1; j < n; ++j) same += t.a[j] == r0 && t.b[j] == r1 && t.ty[j] == ty;
            if (same == 0) continue;
            // One blend of the row pair for every tap that reads it.
            // Sized for every tap at the first blend, so lines already handed out stay where they are.
            if (blended == 0 && lines.size() < n * srcStride) lines.resize(n * srcStride);
            float* line = lines.data() + blended++ * srcStride;
            const Pixel tv = Pixel{0, 0, 0, 0} + ty;
            for (std::size_t i = 0; i < srcStride; i += 4) {
                const Pixel a = load(r0 + i), v = a + (load(r1 + i) - a) * tv;
                std::memcpy(line + i, &v, sizeof v);
            }
            for (std::size_t j = k; j < n; ++j)
                if (t.a[j] == r0 && t.b[j] == r1 && t.ty[j] == ty) t.a[j] = line, t.b[j] = nullptr;
        }
        switch (n) {
            case 1:
                return columns<1>(t, n, out, exact);
            case 4:
                return columns<4>(t, n, out, exact);
            case 5:
                return columns<5>(t, n, out, exact);
            case 8:
                return columns<8>(t, n, out, exact);
            case 9:
                return columns<9>(t, n, out, exact);
            default:
                return columns<0>(t, n, out, exact);
        }
    }

    template <std::size_t N>
    void columns(const RowTaps& t, std::size_t n, float* out, bool exact) const {
        if (!exact || x1 <= x0) return Columns<N>::general(t, n, out, 0, width, weightSum);
        Columns<N>::general(t, n, out, 0, x0, weightSum);
        Columns<N>::shifted(t, n, out, x0, x1, weightSum);
        Columns<N>::general(t, n, out, x1, width, weightSum);
    }

    // More taps than the fast form holds: tap by tap into the row.
    void slowRow(int y, float* out) const {
        std::memset(out, 0, static_cast<std::size_t>(width) * 4 * sizeof(float));
        for (const TapPlan& tap : taps) {
            const Axis& r = tap.rows[static_cast<std::size_t>(y)];
            RowTaps t;
            t.a[0] = src + r.i0;
            t.b[0] = r.t == 0 ? nullptr : src + r.i1;
            t.ty[0] = r.t;
            for (int x = 0; x < width; ++x) {
                float* o = out + static_cast<std::size_t>(x) * 4;
                const Pixel acc = load(o) + tapAt(t, 0, tap.cols[static_cast<std::size_t>(x)]) * tap.weight;
                std::memcpy(o, &acc, sizeof acc);
            }
        }
        for (int x = 0; x < width; ++x) {
            float* o = out + static_cast<std::size_t>(x) * 4;
            Pixel v = load(o);
            v = !(weightSum > 0) ? Pixel{0, 0, 0, 0} : weightSum != 1 ? v / weightSum : v;
            std::memcpy(o, &v, sizeof v);
        }
    }
};
}  // namespace

RowFunction TapRows(const SampledImage& source, int width, int height, std::vector<Tap> taps,
                    FilterMode mode) {
    if (!source.floats || !source || taps.empty() || width <= 0 || height <= 0) return {};
    auto p = std::make_shared<Plan>();
    p->src = source.floats;
    p->width = width;
    p->srcStride = static_cast<std::size_t>(source.width) * 4;
    const bool point = mode == FilterMode::Point;
    const std::size_t rowStride = static_cast<std::size_t>(source.width) * 4;
    for (const Tap& t : taps) {
        TapPlan& tp = p->taps.emplace_back();
        tp.weight = t.weight;
        bool exactRows = true;
        plan(tp.cols, tp.exactCols, width, source.width, t.du, point, source.wrap, 4);
        plan(tp.rows, exactRows, height, source.height, t.dv, point, source.wrap, rowStride);
        p->weightSum += t.weight;
        findShift(tp);
    }
    p->x0 = 0, p->x1 = width;
    for (const TapPlan& tp : p->taps) {
        p->x0 = std::max(p->x0, tp.x0);
        p->x1 = std::min(p->x1, tp.x1);
    }
    return [p](int y, float* row) { p->row(y, row); };
}

}  // namespace engine
