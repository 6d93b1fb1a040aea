/*
 * Registers a shader that counts fragments and a compute kernel that turns the counts into integer
 * records per tile. The kernel's entry point checks the dispatch's buffer and texture, packs them
 * with the uniforms into plain pointers and numbers, and passes those to Reduce. Reduce may sweep
 * the pixels twice: the first sweep settles whether a full-screen layer is discounted, and it has
 * to finish before the second fills the records, since every tile uses its answer.
 */
#include "engine/render/OverdrawKernels.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/render/ComputeShader.h"
#include "engine/render/Rasteriser.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/SurfaceShaders.h"

namespace engine::OverdrawKernels {

namespace {
// A layer count from a stored value; counts are whole numbers, anything else (negative, NaN) is 0.
inline int32_t countOf(float v) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0.
    if (!(v > 0.5f)) return 0;
    // Capped before the cast, because converting a float outside the int32 range is undefined.
    if (v > 2.0e9f) return 2000000000;
    return static_cast<int32_t>(v + 0.5f);
}

bool runReduction(const ComputeDispatch& d) {
    static const int outputId = Shader::PropertyToID("Output"), texId = Shader::PropertyToID("Overdraw"),
                     yOffsetId = Shader::PropertyToID("BufferYOffset"),
                     widthId = Shader::PropertyToID("TextureWidth"),
                     heightId = Shader::PropertyToID("TextureHeight"),
                     allowanceId = Shader::PropertyToID("FullscreenMaskAllowance");
    ComputeBuffer* output = d.Buffer(outputId);
    RenderTexture* texture = d.Texture(texId);
    if (!output || !texture || !texture->IsCreated()) return false;
    const std::vector<float>& px = texture->pixels();
    // Reduce indexes the pixels by the texture's size without checking the array, so a shorter
    // array has to be turned away here. The product is formed in size_t to keep it from
    // overflowing int.
    if (px.size() < static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4)
        return false;
    ReductionInput in;
    in.rgba = px.data();
    in.pixelsWidth = texture->width, in.pixelsHeight = texture->height;
    in.textureWidth = d.Int(widthId), in.textureHeight = d.Int(heightId);
    in.bufferYOffset = d.Int(yOffsetId);
    in.allowance = d.Int(allowanceId);
    in.groupsX = d.groupsX, in.groupsY = d.groupsY;
    Reduce(in, output->data().data(), output->data().size(), d.threads);
    return true;
}
}  // namespace

void Register() {
    static std::once_flag once;
    // Concurrent first callers wait here until the registration is complete, so none returns
    // before both shaders exist.
    std::call_once(once, [] {
        SurfaceShader counting;
        counting.renderQueue = RenderQueue::kTransparent;
        SurfacePass pass;
        pass.tag = ShaderTags::kForward;
        pass.blend = BlendMode::Additive;
        // With the depth test off, layers hidden behind nearer ones are counted too.
        pass.zTest = false;
        pass.zWrite = false;
        pass.kernel = [](const KernelInput&) -> SurfaceFunction {
            // Additive blending scales colour by alpha, so alpha must be 1 for red to grow by
            // exactly one a fragment.
            return [](const SurfaceInput&) { return Color(1, 0, 0, 1); };
        };
        counting.passes.push_back(std::move(pass));
        SurfaceShaders::Register(kCountingShader, std::move(counting));
        ComputeKernels::Register(kReductionShader, kReductionKernel, runReduction);
    });
}

void Reduce(const ReductionInput& in, int32_t* out, std::size_t count, unsigned threads) {
    if (!out || in.groupsX <= 0 || in.groupsY <= 0 || in.bufferYOffset < 0) return;
    // The smaller of the uniform and the real size bounds the reads, and a negative uniform
    // becomes an empty area.
    const int w = std::max(0, std::min(in.textureWidth, in.pixelsWidth));
    const int h = std::max(0, std::min(in.textureHeight, in.pixelsHeight));
    const float* rgba = in.rgba;
    if (!rgba) return;
    auto record = [&](int tx, int ty) -> int32_t* {
        const std::size_t index = (static_cast<std::size_t>(ty) * static_cast<std::size_t>(in.bufferYOffset) +
                                   static_cast<std::size_t>(tx)) *
                                  kRecordSize;
        // The whole record must fit. With 4 tiles a row, tile (1, 2) starts at (2 * 4 + 1) * 6 =
        // 54 and needs a count of at least 60.
        return index + kRecordSize <= count ? out + index : nullptr;
    };
    // The full-screen mask sweep: is every pixel covered at least once?
    std::atomic<bool> uncovered{w == 0 || h == 0};
    if (in.allowance != 0 && !uncovered.load())
        Rasteriser::ForRowBands(h, threads, [&](int y0, int y1) {
            // Relaxed order is enough: the flag guards no other data, a band that sees it late
            // only does extra work, and ForRowBands waits for every band before the flag is read
            // below.
            for (int y = y0; y < y1 && !uncovered.load(std::memory_order_relaxed); ++y) {
                const float* row =
                    rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(in.pixelsWidth) * 4;
                for (int x = 0; x < w; ++x)
                    if (countOf(row[x * 4]) < 1) {
                        uncovered.store(true, std::memory_order_relaxed);
                        break;
                    }
            }
        });
    const int32_t exempt = in.allowance != 0 && !uncovered.load() ? 1 : 0;
    Rasteriser::ForRowBands(in.groupsY, threads, [&](int ty0, int ty1) {
        for (int ty = ty0; ty < ty1; ++ty)
            for (int tx = 0; tx < in.groupsX; ++tx) {
                int32_t* r = record(tx, ty);
                if (!r) continue;
                int32_t lowest = 0, covered = 0, highest = 0, inside = 0;
                int64_t sum = 0;
                bool any = false;
                const int x0 = tx * kTileSize, y0 = ty * kTileSize;
                // A tile at the edge is cut short: at width 70, tile column 2 covers x 64 to 69.
                // Column 3 would start at 96, so its loops do not run and its record is all zeros.
                const int x1 = std::min(w, x0 + kTileSize), y1 = std::min(h, y0 + kTileSize);
                for (int y = y0; y < y1; ++y) {
                    const float* row =
                        rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(in.pixelsWidth) * 4;
                    for (int x = x0; x < x1; ++x) {
                        const int32_t c = countOf(row[x * 4]);
                        // The first pixel seeds the minimum; starting from 0 would hold it at 0.
                        lowest = any ? std::min(lowest, c) : c;
                        any = true;
                        highest = std::max(highest, c);
                        covered += c > 0 ? 1 : 0;
                        sum += c;
                        ++inside;
                    }
                }
                // One layer comes off for each pixel inside: 1024 pixels of count 3 sum to 3072,
                // or 2048 when discounted. The discount applies only when every count is at least
                // 1, so this does not go negative.
                const int64_t effectiveSum = sum - static_cast<int64_t>(inside) * exempt;
                r[0] = lowest;
                r[1] = covered;
                r[2] = highest;
                // The sum is kept in 64 bits because a tile of very large counts can pass the
                // int32 range.
                r[3] = static_cast<int32_t>(std::min<int64_t>(effectiveSum, INT32_MAX));
                r[4] = inside;
                // An empty tile keeps 0 here, where subtracting the discount could give -1.
                r[5] = inside > 0 ? highest - exempt : 0;
            }
    });
}

}  // namespace engine::OverdrawKernels
