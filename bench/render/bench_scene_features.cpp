// The frame features of a 1920 x 1080 camera, beside a plain copy of its colour target through the
// same executor:
//   SceneFeatures/copy:            one plain blit of the colour target into a texture of its size
//   SceneFeatures/grab/pool|thread: the grab pass (temporary of the target's description, the copy,
//                                  the release)
//   SceneFeatures/outline/pool|thread: the outline of a 20,000-triangle model at Half size: its
//                                  silhouette drawn into the outline texture, then composited
#include <benchmark/benchmark.h>

#include "bench/support/PlainCopy.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/SceneFrame.h"
#include "render/features/GrabPassRendererFeature.h"
#include "render/features/OutlineEffect.h"

namespace {

// Times two render features, the colour grab and the outline, against a plain copy, each benchmark
// building its own Scene of one camera and one model. The passes are driven by hand with the
// Scene's frame data: Configure comes before Execute, and the grab also needs FrameCleanup.
// Benchmarks share the current render context, so those that change its thread count put it back
// to 0 before they return.
constexpr int kW = 1920, kH = 1080;

// Members are destroyed in reverse order, so the player, declared first, outlives the textures,
// materials and frame. The camera and frame hold the address of target, and the renderer that of
// silhouette, so a Scene must stay where it was built.
struct Scene {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::RenderTexture target{kW, kH, 24}, copy{kW, kH, 24};
    engine::Material silhouette{"Hidden/Outline/Silhouette"}, composite{"Hidden/Outline/Composite"};
    engine::Camera* camera = nullptr;
    engine::CameraRenderData frame;
    std::unique_ptr<engine::SceneFrame> scene;
    Scene() {
        target.Create();
        copy.Create();
        fishbench::fillHashed(target.pixels());
        camera = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
        camera->setTargetTexture(&target);
        auto* model = engine::GameObject::Create("Model");
        model->transform()->setPosition({0, 0, 3});
        model->transform()->setEulerAngles({20, 30, 0});
        // 100 x 100 cells of two triangles each give the 20,000 triangles.
        model->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Grid(100, 100);
        model->AddComponent<engine::MeshRenderer>()->setSharedMaterials({&silhouette});
        silhouette.shader = "Hidden/Outline/Silhouette";
        // Camera and frame name the same target, which is also the texture Copy reads.
        frame.camera = camera;
        frame.target = &target;
        scene = std::make_unique<engine::SceneFrame>(frame);
        scene->BindCamera();
    }
};

void Copy(benchmark::State& state) {
    Scene s;
    fishbench::timePlainCopies(state, s.target, s.copy, engine::ScriptableRenderContext::current());
}

// Here threads is 0 for the worker pool and 1 for the calling thread alone.
void Grab(benchmark::State& state, unsigned threads) {
    Scene s;
    engine::ScriptableRenderContext::current().threads = threads;
    GrabColorTexturePass pass(GrabPhase::AfterTransparents, "_GrabbedTexture");
    for (auto _ : state) {
        pass.Configure(s.frame);
        pass.Execute(s.frame);
        // Releasing inside the loop lets each iteration begin without the previous one's
        // temporary, and counts the release in the measured time.
        pass.FrameCleanup(s.frame);
    }
    // Copy never sets the count itself, so a 1 left here would carry over into whatever runs next.
    engine::ScriptableRenderContext::current().threads = 0;
}

void Outline(benchmark::State& state, unsigned threads) {
    Scene s;
    engine::ScriptableRenderContext::current().threads = threads;
    OutlineDrawToTexturePass draw;
    draw.Setup(&s.silhouette, 0, -1, OutlineQueueFilter::Opaque, engine::RenderTextureFormat::R8,
               RTSize::Half);
    OutlineCompositePass comp;
    // The composite is given the address of draw, so draw must outlive it; being declared earlier,
    // it is destroyed later.
    comp.Setup(&draw, &s.composite, 0, false, "_MainTex");
    for (auto _ : state) {
        // The silhouette has to be drawn before comp runs, since the composite works from the
        // texture draw has filled.
        draw.Configure(s.frame);
        draw.Execute(s.frame);
        comp.Execute(s.frame);
        benchmark::DoNotOptimize(s.target.pixels().data());
    }
    engine::ScriptableRenderContext::current().threads = 0;
}

BENCHMARK(Copy)->Name("SceneFeatures/copy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grab, pool, 0u)->Name("SceneFeatures/grab/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grab, thread, 1u)->Name("SceneFeatures/grab/thread")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Outline, pool, 0u)->Name("SceneFeatures/outline/pool")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Outline, thread, 1u)->Name("SceneFeatures/outline/thread")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
