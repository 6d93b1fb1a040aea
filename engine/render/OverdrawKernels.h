#pragma once
// The overdraw counting shader and its tile reduction.
//
// "Hidden/OverDrawMonitor/Overdraw-Transparent" pass 0 adds one to red per drawn fragment
// (additive, no depth test or write): drawn into an RFloat texture, each pixel holds the number of
// layers that covered it.
//
// Kernel "CSMain" of the compute shader "OverdrawParallelReduction" reduces that texture to one
// record of six int32 per 32 x 32 tile, tile (x, y) at (y * BufferYOffset + x) * 6 of "Output":
//   0 smallest raw count, 1 pixels with at least one layer, 2 largest raw count,
//   3 sum of effective counts, 4 pixels of the tile inside the texture, 5 largest effective count.
// Pixels at or past TextureWidth x TextureHeight (or the texture's own size) are ignored. With
// FullscreenMaskAllowance 1 and every pixel covered at least once, the effective count is the raw
// count less one (a full-screen mask layer); otherwise it is the raw count.
#include <cstddef>
#include <cstdint>

namespace engine {

namespace OverdrawKernels {
inline constexpr const char* kCountingShader = "Hidden/OverDrawMonitor/Overdraw-Transparent";
inline constexpr const char* kReductionShader = "OverdrawParallelReduction";
inline constexpr const char* kReductionKernel = "CSMain";
inline constexpr int kTileSize = 32, kRecordSize = 6;

// Registers both (once; later calls do nothing).
void Register();

struct ReductionInput {
    const float* rgba = nullptr;              // four floats a pixel, rows top to bottom
    int pixelsWidth = 0, pixelsHeight = 0;    // the size of `rgba`
    int textureWidth = 0, textureHeight = 0;  // the uniforms
    int bufferYOffset = 0;                    // tiles a row of records
    int allowance = 0;
    int groupsX = 0, groupsY = 0;
};
// Writes the records of groupsX x groupsY tiles into `out` (records that would fall past `count`
// elements are not written); on the pool, or here with `threads` 1.
void Reduce(const ReductionInput& in, int32_t* out, std::size_t count, unsigned threads);
}  // namespace OverdrawKernels

}  // namespace engine
