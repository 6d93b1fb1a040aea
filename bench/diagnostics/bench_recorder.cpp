// The load recorder's cost, each beside a fair peer, in one run:
//   FrameCollecting:  a frame of a 500-object scene while the recorder collects (its samples go to the
//                     local monitor), the way fishclient runs frames under a fixed step
//   FramePlain:       the same frame without the recorder
//   BuildSample:      one sample built over 2,000 particle systems, 1,000 textures and 50 cameras
//   BareMemoryWalk:   a walk over the same objects summing their memory sizes
// Repetitions interleave (random order) unless the flag is given. The ratios are printed last:
// collecting / plain, and sample / bare walk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "diagnostics/recorder/RuntimeLoadRecorder.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprites.h"
#include "engine/render/Texture2D.h"
#include "tools/monitor/LocalMonitor.h"

namespace {

using ROZazuvi::RuntimeLoadRecorder;
constexpr double kStep = 1.0 / 60;

// What a scene object of the game does each frame: a little movement.
struct Swimmer : engine::Behaviour {
    float phase = 0;
    void update() override {
        phase += 0.01f;
        auto p = transform()->localPosition();
        p.x += phase > 1 ? -0.01f : 0.01f;
        if (phase > 2) phase = 0;
        transform()->setLocalPosition(p);
    }
    ENGINE_CLONEABLE(Swimmer)
};

// A fish is drawn: each has a sprite renderer, which the render counters count.
void buildScene(int objects) {
    for (int i = 0; i < objects; ++i) {
        auto* fish = engine::GameObject::Create("fish");
        fish->AddComponent<engine::SpriteRenderer>();
        fish->AddComponent<Swimmer>();
    }
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
}

std::unique_ptr<localmonitor::LocalMonitor> startMonitor() {
    localmonitor::LocalMonitor::Options o;
    o.keepMessages = false;
    auto m = std::make_unique<localmonitor::LocalMonitor>(o);
    m->start();
    return m;
}

// The same process as the collecting frame, monitor threads and all (fishclient never runs on one
// thread, and a second thread alone makes every shared handle's count atomic), without the recorder.
void BM_FramePlain(benchmark::State& state) {
    auto monitor = startMonitor();
    engine::Player player{engine::Player::Options::fixed(kStep)};
    buildScene(500);
    for (int i = 0; i < 10; ++i) player.tick();
    for (auto _ : state) player.tick();
}

void BM_FrameCollecting(benchmark::State& state) {
    auto monitor = startMonitor();
    ROZazuvi::RuntimeDeepMonitorClient::Settings settings;
    settings.discoveryUrl = monitor->discoveryUrl();
    RuntimeLoadRecorder::SetClientSettings(settings);
    {
        engine::Player player{engine::Player::Options::fixed(kStep)};
        buildScene(500);
        auto* host = engine::GameObject::Create("runtime load recorder");
        RuntimeLoadRecorder::EnsureStarted(host);
        auto* recorder = host->GetComponent<RuntimeLoadRecorder>();
        // The client connects in real time; frames go on meanwhile, as in the game.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!recorder->collectionActive() && std::chrono::steady_clock::now() < until) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!recorder->collectionActive()) state.SkipWithError("the recorder did not start collecting");
        for (auto _ : state) player.tick();
        if (!recorder->collectionActive()) state.SkipWithError("the recorder stopped collecting");
    }
    RuntimeLoadRecorder::SetClientSettings(std::nullopt);
}

// 2,000 particle systems (a quarter of them inactive), 1,000 textures outside every scene, 50 cameras.
struct LoadedWorld {
    engine::Player player{engine::Player::Options::fixed(kStep)};
    std::vector<std::unique_ptr<engine::Texture2D>> textures;
    LoadedWorld() {
        for (int i = 0; i < 2000; ++i) {
            auto* go = engine::GameObject::Create("effect");
            go->AddComponent<engine::ParticleSystem>();
            if (i % 4 == 0) go->SetActive(false);
        }
        for (int i = 0; i < 1000; ++i) textures.push_back(std::make_unique<engine::Texture2D>("tex", 32, 32));
        for (int i = 0; i < 50; ++i) engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
        player.tick();
    }
};

void BM_BuildSample(benchmark::State& state) {
    LoadedWorld world;
    // On an inactive host: the recorder builds samples without a client.
    auto* host = engine::GameObject::Create("recorder");
    host->SetActive(false);
    auto* recorder = host->AddComponent<RuntimeLoadRecorder>();
    for (auto _ : state) benchmark::DoNotOptimize(recorder->BuildSampleValues());
}

void BM_BareMemoryWalk(benchmark::State& state) {
    LoadedWorld world;
    for (auto _ : state) {
        int64_t bytes = 0, systems = 0;
        engine::Component::forEachLoaded(engine::ComponentType::of<engine::ParticleSystem>(),
                                         [&](engine::Component* c) {
                                             ++systems;
                                             bytes += engine::runtimeMemorySize(c);
                                         });
        for (engine::Texture* t : engine::Texture::allLoaded()) bytes += engine::runtimeMemorySize(t);
        for (engine::Camera* camera : engine::Camera::allCameras())
            bytes += engine::runtimeMemorySize(camera);
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(systems);
    }
}

BENCHMARK(BM_FrameCollecting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMemoryWalk)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Repetitions run interleaved unless asked otherwise, so that a machine whose speed drifts
    // slows both sides of a ratio alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
        }))
        args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter(
        {{"BM_FrameCollecting", "BM_FramePlain"}, {"BM_BuildSample", "BM_BareMemoryWalk"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
