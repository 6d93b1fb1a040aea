// The 3 x 3 Sobel edge detector (distance 1, half faded to the background) of a 1920 x 1080
// picture through command buffer and executor, to read against Render/copy of the same run:
//   Render/edge/pool:   kernels in row bands on the worker pool
//   Render/edge/thread: on the calling thread alone
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/PlainCopy.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/device/Screen.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/EdgeEffects.h"

namespace {

void Edge(benchmark::State& state, unsigned threads) {
    constexpr int kW = 1920, kH = 1080;
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Shader shader{"Hidden/PostProcessing/EdgeDetection/Sobel"};
    engine::RenderTexture source{kW, kH, 0}, target{kW, kH, 0};
    engine::Screen::setResolution(kW, kH);
    source.Create();
    target.Create();
    fishbench::fillHashed(source.pixels());
    auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
    v->profile = std::make_shared<engine::VolumeProfile>();
    auto* sobel = v->profile->Add<QKPostProcessing::EdgeDetectionSobel>();
    sobel->enableEffect.Override(true);
    sobel->edgeWidth.Override(1);
    sobel->backgroundFade.Override(0.5f);
    engine::VolumeManager::Update(~0);

    QKPostProcessing::EdgeDetectionSobelRenderer renderer;
    renderer.Init();
    engine::ScriptableRenderContext context;
    context.threads = threads;
    for (auto _ : state) {
        engine::CommandBuffer cmd;
        renderer.Render(cmd, &source, &target, 0);
        context.ExecuteCommandBuffer(cmd);
        benchmark::DoNotOptimize(target.pixels().data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(Edge, pool, 0u)->Name("Render/edge/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Edge, thread, 1u)->Name("Render/edge/thread")->Unit(benchmark::kMillisecond);
