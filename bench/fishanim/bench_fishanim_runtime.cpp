// Per-frame cost of stepping 300 playing fish-animation directors (the demo's fish document,
// assets in place, tweens advanced each frame), next to stepping 300 empty behaviours, over
// 1,000 frames per iteration. A director that reaches its end is replaced by a fresh one outside
// the timing. Reported time is per 1,000 frames: divide by 1,000 for the cost of one frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "game/fishanim/AnimDirector.h"

namespace {

using namespace Fishing::FishAnim;
constexpr int kFish = 300;
constexpr int kFrames = 1000;
constexpr float kDt = 1.0f / 60;

std::string DocumentBytes() {
    std::ifstream in(std::string(FISHANIM_DEMO_DIR) + "/QK_1001.bytes", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::shared_ptr<AnimDirector> Fish(const std::string& bytes, int n) {
    auto data = std::make_unique<AnimData>();
    data->LoadFromBytes(bytes, "QK_1001.bytes");
    std::vector<std::string> paths;
    for (const auto& a : data->assets) paths.push_back(a->name);
    auto d = std::make_shared<AnimDirector>(std::to_string(n) + "_1001", std::move(data));
    for (const auto& id : paths) d->MarkAssetLoaded(id, engine::GameObject::Create(id));
    d->Run();
    return d;
}

void BM_StepDirectors(benchmark::State& state) {
    engine::Player player{engine::Player::Options::fixed(kDt)};
    engine::LogCapture quiet;  // missing-asset lines of node assets are not what is measured
    const std::string bytes = DocumentBytes();
    std::vector<std::shared_ptr<AnimDirector>> fish;
    for (int i = 0; i < kFish; ++i) fish.push_back(Fish(bytes, i));
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            for (auto& d : fish) d->Update(kDt, 0);
            engine::Tweens::Step(kDt);
            state.PauseTiming();
            for (int i = 0; i < kFish; ++i)
                if (fish[static_cast<std::size_t>(i)]->isExited)
                    fish[static_cast<std::size_t>(i)] = Fish(bytes, i);
            quiet.clear();
            state.ResumeTiming();
        }
    }
    engine::Tweens::KillAll();
}

void BM_StepEmptyBehaviours(benchmark::State& state) {
    std::vector<std::unique_ptr<AnimBehaviour>> empty;
    for (int i = 0; i < kFish; ++i) empty.push_back(std::make_unique<AnimBehaviour>());
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            for (auto& b : empty) b->Update(kDt, 0);
            state.PauseTiming();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(empty.front()->time);
    }
}

BENCHMARK(BM_StepDirectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepEmptyBehaviours)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (DocumentBytes().empty()) {
        std::fprintf(stderr, "no demo document in %s; build fish_fishanim_demo first\n", FISHANIM_DEMO_DIR);
        return 1;
    }
    fishbench::RatioReporter reporter(
        std::vector<std::pair<std::string, std::string>>{{"BM_StepDirectors", "BM_StepEmptyBehaviours"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
