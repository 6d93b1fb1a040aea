// The overdraw tile reduction ("CSMain") of a 1920 x 1080 counting texture, dispatched as the
// monitor dispatches it, beside a plain copy of that texture through the command-buffer executor:
//   Overdraw/copy:          one plain blit of the counting texture
//   Overdraw/reduce/pool:   the reduction, tile rows on the worker pool
//   Overdraw/reduce/thread: the reduction on the calling thread alone
// After the table: each reduction's time in copies.
#include <benchmark/benchmark.h>

#include "bench/support/PlainCopy.h"
#include "bench/support/RatioReporter.h"
#include "engine/core/Player.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/OverdrawKernels.h"
#include "engine/render/Shader.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Counts {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::RenderTexture source{kW, kH, 0, engine::RenderTextureFormat::RFloat};
    engine::RenderTexture target{kW, kH, 0, engine::RenderTextureFormat::RFloat};
    Counts() {
        source.Create();
        target.Create();
        auto& px = source.pixels();
        for (std::size_t i = 0; i < px.size(); i += 4) px[i] = static_cast<float>((i * 2654435761u) % 13);
    }
};

void Copy(benchmark::State& state) {
    Counts counts;
    engine::ScriptableRenderContext context;
    fishbench::timePlainCopies(state, counts.source, counts.target, context);
}

void Reduce(benchmark::State& state, unsigned threads) {
    Counts counts;
    engine::OverdrawKernels::Register();
    engine::ComputeShader shader(engine::OverdrawKernels::kReductionShader);
    shader.threads = threads;
    const int gx = (kW + 31) / 32, gy = (kH + 31) / 32;
    engine::ComputeBuffer output(gx * gy * 6, 4);
    const int kernel = shader.FindKernel(engine::OverdrawKernels::kReductionKernel);
    shader.SetBuffer(kernel, engine::Shader::PropertyToID("Output"), &output);
    shader.SetTexture(kernel, engine::Shader::PropertyToID("Overdraw"), &counts.source);
    shader.SetInt(engine::Shader::PropertyToID("BufferYOffset"), gx);
    shader.SetInt(engine::Shader::PropertyToID("TextureWidth"), kW);
    shader.SetInt(engine::Shader::PropertyToID("TextureHeight"), kH);
    shader.SetInt(engine::Shader::PropertyToID("FullscreenMaskAllowance"), 1);
    std::vector<int32_t> readBack;
    for (auto _ : state) {
        if (!shader.Dispatch(kernel, gx, gy, 1) || !output.GetData(readBack))
            state.SkipWithError("no dispatch");
        benchmark::DoNotOptimize(readBack.data());
    }
}

}  // namespace

BENCHMARK(Copy)->Name("Overdraw/copy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reduce, pool, 0u)->Name("Overdraw/reduce/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reduce, thread, 1u)->Name("Overdraw/reduce/thread")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"Overdraw/reduce/pool", "Overdraw/copy"}, {"Overdraw/reduce/thread", "Overdraw/copy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
