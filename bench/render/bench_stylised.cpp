// Two stylised effects on a 1920 x 1080 picture, recorded into a command buffer and run by the CPU
// executor, beside a plain copy of the same picture through the same executor:
//   Stylised/copy:                  one plain blit, source to target of one size
//   Stylised/gradient/pool|thread:  gradient mapping with five keys, on the worker pool or one thread
//   Stylised/flowmap/pool|thread:   the flow map, animated and panned, on the pool or one thread
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/PlainCopy.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/device/Screen.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/StylisedEffects.h"

namespace {

// Times two full-screen effects and a plain copy on identical input, with a fresh Scene per
// benchmark. The Scene enables both effects in one global volume, and Effect then runs just the
// renderer it is instantiated with. Settings must be overridden before the volume manager is
// updated, and that update must precede rendering. Scene setup and renderer Init stay outside the
// timed loop, while recording and executing the commands are inside it.
constexpr int kW = 1920, kH = 1080;

// The player comes first so that it exists before the game object is created and is destroyed
// after the textures and shaders.
struct Scene {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Shader gradientShader{"Hidden/PostProcessing/Else/ColorGradientMapping"};
    engine::Shader flowShader{"Hidden/PostProcessing/Else/Flowmap"};
    engine::RenderTexture source{kW, kH, 0}, target{kW, kH, 0};
    engine::Texture2D flow{"flow", 64, 64};
    Scene() {
        engine::Screen::setResolution(kW, kH);
        source.Create();
        target.Create();
        fishbench::fillHashed(source.pixels());
        engine::DecodedImage img;
        img.width = img.height = 64;
        img.rgba.resize(64 * 64 * 4);
        // The factor 131 is odd, so 256 successive bytes take every value once: 0, 131, 6, 137 and
        // so on. A row is 64 x 4 = 256 bytes, so all rows are alike and the flow varies along x
        // only.
        for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<uint8_t>((i * 131) % 256);
        flow.SetImage(std::move(img));
        auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        v->profile = std::make_shared<engine::VolumeProfile>();
        auto* g = v->profile->Add<QKPostProcessing::ColorGradientMapping>();
        g->enableEffect.Override(true);
        g->color1.Override({1, 0, 0, 1});
        g->color2.Override({0, 1, 0, 1});
        g->color3.Override({0, 0, 1, 1});
        g->smoothness.Override(0.4f);
        auto* f = v->profile->Add<QKPostProcessing::Flowmap>();
        f->enableEffect.Override(true);
        // The profile receives the address of the member texture, so the Scene must not be moved
        // while the effect is in use.
        f->flowMapTex.Override(&flow);
        f->flowSpeed.Override(0.5f);
        f->panFlowMap.Override(true);
        // The mask ~0 has every bit set, so no volume layer is left out. Overrides made after this
        // call would need another update.
        engine::VolumeManager::Update(~0);
    }
};

void Copy(benchmark::State& state) {
    Scene scene;
    engine::ScriptableRenderContext context;
    fishbench::timePlainCopies(state, scene.source, scene.target, context);
}

// R must be default-constructible and offer Init and Render with the arguments used below; both
// effects share this loop so their timings stay comparable.
template <class R>
void Effect(benchmark::State& state, unsigned threads) {
    Scene scene;
    R renderer;
    renderer.Init();
    engine::ScriptableRenderContext context;
    // The context is local, so the thread count ends with the benchmark and needs no reset.
    context.threads = threads;
    for (auto _ : state) {
        // A new buffer each round holds one recording; a buffer kept across rounds could carry
        // earlier commands along.
        engine::CommandBuffer cmd;
        renderer.Render(cmd, &scene.source, &scene.target, 0);
        context.ExecuteCommandBuffer(cmd);
        benchmark::DoNotOptimize(scene.target.pixels().data());
    }
    // Emptying the pool while the Scene and its player still exist keeps pooled textures from
    // reaching the next benchmark.
    engine::RenderTexturePool::Clear();
}

}  // namespace

BENCHMARK(Copy)->Name("Stylised/copy")->Unit(benchmark::kMillisecond);
// A plain function name for the template instance, which the registrations below capture with a
// thread count of 0 or 1.
void GradientMapping(benchmark::State& state, unsigned threads) {
    Effect<QKPostProcessing::ColorGradientMappingRenderer>(state, threads);
}
void FlowMap(benchmark::State& state, unsigned threads) {
    Effect<QKPostProcessing::FlowmapRenderer>(state, threads);
}

BENCHMARK_CAPTURE(GradientMapping, pool, 0u)->Name("Stylised/gradient/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GradientMapping, thread, 1u)
    ->Name("Stylised/gradient/thread")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlowMap, pool, 0u)->Name("Stylised/flowmap/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlowMap, thread, 1u)->Name("Stylised/flowmap/thread")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
