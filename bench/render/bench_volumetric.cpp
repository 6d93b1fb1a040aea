// The volumetric light of a 1920 x 1080 camera at Half resolution with 6 samples (the other
// settings at their defaults), its passes run
// through the executor as the camera walk runs them (the camera depth copy, the depth copies, the
// ray march, the three blur passes, the apply), beside a plain copy of the camera's colour target
// through the same executor:
//   Volumetric/copy:        one plain blit of the colour target into a texture of its size
//   Volumetric/chain/pool:  kernels in row bands on the worker pool
//   Volumetric/chain/thread: on the calling thread alone
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/PlainCopy.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraDepthTexture.h"
#include "engine/render/Light.h"
#include "engine/render/Shader.h"
#include "render/features/VolumetricLight.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Shader shaders[4] = {engine::Shader{VolumetricLightFeature::kSampleDepthTexShader},
                                 engine::Shader{VolumetricLightFeature::kRayMarchLightShader},
                                 engine::Shader{VolumetricLightFeature::kBilateralBlurShader},
                                 engine::Shader{VolumetricLightFeature::kApplyShader}};
    engine::RenderTexture target{kW, kH, 24}, copy{kW, kH, 24};
    engine::CameraRenderData frame;
    VolumetricLightFeature feature;
    struct Queue : engine::RenderPassQueue {
        std::vector<engine::RenderPass*> passes;
        void EnqueuePass(engine::RenderPass* p) override { passes.push_back(p); }
    } queue;
    engine::CopyDepthPass copyDepth;

    Scene() {
        target.Create();
        copy.Create();
        fishbench::fillHashed(target.pixels());
        // Depth: near at the bottom, far at the top, with a nearer block in the middle.
        auto& depth = target.depthValues();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                depth[static_cast<std::size_t>(y) * kW + x] = (x > kW / 3 && x < 2 * kW / 3 && y > kH / 3)
                                                                  ? 0.9f
                                                                  : 0.95f + 0.05f * (1.0f - float(y) / kH);
        auto* cam = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->setTargetTexture(&target);
        cam->farClipPlane = 200;
        auto* light = engine::GameObject::Create("Directional Light")->AddComponent<engine::Light>();
        light->transform()->setEulerAngles({20, 180, 0});
        light->range = 150;
        frame.camera = cam;
        frame.target = frame.colorTarget = &target;
        frame.depthTarget = &depth;
        feature.setting.resolution = VolumtericResolution::Half;
        feature.setting.SampleCount = 6;
        feature.AddRenderPasses(queue, frame);
    }
    void run() {
        for (engine::RenderPass* p : queue.passes) p->Configure(frame);
        copyDepth.Execute(frame);
        for (engine::RenderPass* p : queue.passes) p->Execute(frame);
        for (engine::RenderPass* p : queue.passes) p->FrameCleanup(frame);
    }
};

void Copy(benchmark::State& state) {
    Scene s;
    engine::ScriptableRenderContext::current().threads = 0;
    fishbench::timePlainCopies(state, s.target, s.copy, engine::ScriptableRenderContext::current());
}

void Chain(benchmark::State& state, unsigned threads) {
    Scene s;
    engine::ScriptableRenderContext::current().threads = threads;
    const std::vector<float> picture = s.target.pixels();
    for (auto _ : state) {
        state.PauseTiming();
        s.target.pixels() = picture;  // the apply adds onto the target: start each round alike
        state.ResumeTiming();
        s.run();
        benchmark::DoNotOptimize(s.target.pixels().data());
    }
}

}  // namespace

BENCHMARK(Copy)->Name("Volumetric/copy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Chain, pool, 0u)->Name("Volumetric/chain/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Chain, thread, 1u)->Name("Volumetric/chain/thread")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
