// A 1920 x 1080 I420 frame (strides 2048, 1024, 1024) through the remote video surface: its planes
// loaded into the surface's textures (SetYUVFrame) and the YUV kernel drawing them into an image,
// beside a plain copy of an image of that size through the same executor:
//   Yuv/copy:          one plain blit
//   Yuv/frame/pool:    SetYUVFrame and the kernel in row bands on the worker pool
//   Yuv/frame/thread:  the same on the calling thread alone
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/PlainCopy.h"
#include "bench/support/RatioReporter.h"
#include "client/services/media/YUVPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexture.h"
#include "platform/RealtimeRooms.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::RenderTexture source{kW, kH, 0}, target{kW, kH, 0};
    platform::rtc::VideoFrame frame = platform::rtc::makeTestPattern(kW, kH, {2048, 1024, 1024}, 0, 1);
    ROZazuvi::YUVMeshPlayer* surface = nullptr;
    Scene() {
        source.Create();
        target.Create();
        auto* go = engine::GameObject::Create("surface");
        go->AddComponent<engine::MeshRenderer>()->setSharedMaterials({static_cast<engine::Material*>(
            engine::Object::Adopt(std::make_unique<engine::Material>(ROZazuvi::kYUVShader)))});
        surface = go->AddComponent<ROZazuvi::YUVMeshPlayer>();
        player.tick();
        surface->SetYUVFrame(frame);
    }
};

void Copy(benchmark::State& state) {
    Scene scene;
    engine::ScriptableRenderContext context;
    fishbench::timePlainCopies(state, scene.source, scene.target, context);
}

void Frame(benchmark::State& state, unsigned threads) {
    Scene scene;
    engine::ScriptableRenderContext context;
    context.threads = threads;
    for (auto _ : state) {
        scene.surface->SetYUVFrame(scene.frame);
        engine::CommandBuffer cmd;
        cmd.Blit(&scene.source, &scene.target, scene.surface->renderMaterial.get(), 0);
        context.ExecuteCommandBuffer(cmd);
        benchmark::DoNotOptimize(scene.target.pixels().data());
    }
}

}  // namespace

BENCHMARK(Copy)->Name("Yuv/copy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Frame, pool, 0u)->Name("Yuv/frame/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Frame, thread, 1u)->Name("Yuv/frame/thread")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter({{"Yuv/frame/pool", "Yuv/copy"}, {"Yuv/frame/thread", "Yuv/copy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
