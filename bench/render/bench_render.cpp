// The four-target pyramid blur (dual Gaussian, Iteration 4, radius 3) of a 1920 x 1080 picture,
// recorded into a command buffer and run by the CPU executor, beside a plain copy of the same
// picture through the same executor:
//   Render/copy:        one plain blit, source to target of one size
//   Render/blur/pool:   the blur, kernels in row bands on the worker pool
//   Render/blur/thread: the blur on the calling thread alone
// After the table: each blur's time in copies.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/PlainCopy.h"
#include "bench/support/RatioReporter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/device/Screen.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/BlurEffects.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Shader shader{"Hidden/PostProcessing/Blur/DualGaussianBlur"};
    engine::RenderTexture source{kW, kH, 0}, target{kW, kH, 0};
    Scene() {
        engine::Screen::setResolution(kW, kH);
        source.Create();
        target.Create();
        fishbench::fillHashed(source.pixels());
        auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        v->profile = std::make_shared<engine::VolumeProfile>();
        auto* blur = v->profile->Add<QKPostProcessing::DualGaussianBlur>();
        blur->enableEffect.Override(true);
        blur->Iteration.Override(4);
        blur->BlurRadius.Override(3);
        engine::VolumeManager::Update(~0);
    }
};

void Copy(benchmark::State& state) {
    Scene scene;
    engine::ScriptableRenderContext context;
    fishbench::timePlainCopies(state, scene.source, scene.target, context);
}

void Blur(benchmark::State& state, unsigned threads) {
    Scene scene;
    QKPostProcessing::DualGaussianBlurRenderer renderer;
    renderer.Init();
    engine::ScriptableRenderContext context;
    context.threads = threads;
    for (auto _ : state) {
        engine::CommandBuffer cmd;
        renderer.Render(cmd, &scene.source, &scene.target, 0);
        context.ExecuteCommandBuffer(cmd);
        context.ReleaseTemporaries();
        benchmark::DoNotOptimize(scene.target.pixels().data());
    }
    engine::RenderTexturePool::Clear();
}

}  // namespace

BENCHMARK(Copy)->Name("Render/copy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blur, pool, 0u)->Name("Render/blur/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blur, thread, 1u)->Name("Render/blur/thread")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"Render/blur/pool", "Render/copy"}, {"Render/blur/thread", "Render/copy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
