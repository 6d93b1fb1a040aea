#pragma once
// The peer of the render benchmarks: one plain blit of a picture into a texture of its size, through
// a render context as a frame's copies run, and the picture of hashed values the benchmarks start from.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "engine/render/CommandBuffer.h"

namespace fishbench {

// Values in [0, 1) that no pass can predict or skip.
inline void fillHashed(std::vector<float>& pixels) {
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<float>((i * 2654435761u) % 1000) / 1000.0f;
}

inline void timePlainCopies(benchmark::State& state, engine::RenderTexture& from, engine::RenderTexture& to,
                            engine::ScriptableRenderContext& context) {
    for (auto _ : state) {
        engine::CommandBuffer cmd;
        cmd.Blit(&from, &to);
        context.ExecuteCommandBuffer(cmd);
        benchmark::DoNotOptimize(to.pixels().data());
    }
}

}  // namespace fishbench
