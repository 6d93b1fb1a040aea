// Root objects of a scene at 1k and at 64k roots. Every iteration handles the same 64k objects, as
// 64 scenes of 1k roots or one scene of 64k, so the two times compare per object:
//   Create:       making each root in turn
//   DestroyHalf:  destroying every other root (holes in the middle of the list)
//   Unload:       unloading the scene (the teardown of every root, front to back)
// Prints last, for each phase, the ratio of 64k roots to 1k roots (near 1: the cost per object does
// not grow with the number of roots).
//
// The allocator merges freed blocks later, once a large block is freed or asked for: left alone, that
// work lands in whichever phase first frees or asks for one, which depends on the size of the scenes'
// root lists. Each phase therefore ends by settling it (its own frees' share, timed), and each set-up
// too (untimed), so that every phase pays for the frees it made at both sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace {

using namespace engine;

constexpr int kObjects = 64 << 10;

enum class Phase { Create, DestroyHalf, Unload };

// A request too large for the small-block lists: the allocator first merges every block freed since
// the last one (and the block goes straight back).
void settleAllocator() {
    void* large = std::malloc(256 << 10);
    benchmark::DoNotOptimize(large);
    std::free(large);
}

void runRoots(benchmark::State& state, Phase phase) {
    const auto perScene = static_cast<std::size_t>(state.range(0));
    const std::size_t scenes = kObjects / perScene;
    std::vector<Scene*> made(scenes);
    std::vector<GameObject*> roots(kObjects);
    auto fill = [&] {
        for (std::size_t s = 0; s < scenes; ++s)
            for (std::size_t i = 0; i < perScene; ++i)
                roots[s * perScene + i] = GameObject::CreateIn(made[s], "root");
    };
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& scene : made) scene = SceneManager::CreateScene("roots");
        if (phase != Phase::Create) fill();
        settleAllocator();
        state.ResumeTiming();
        switch (phase) {
            case Phase::Create:
                fill();
                break;
            case Phase::DestroyHalf:
                for (std::size_t i = 0; i < roots.size(); i += 2) Object::DestroyImmediate(roots[i]);
                break;
            case Phase::Unload:
                for (Scene* scene : made) SceneManager::UnloadScene(scene);
                break;
        }
        settleAllocator();
        state.PauseTiming();
        if (phase != Phase::Unload)
            for (Scene* scene : made) SceneManager::UnloadScene(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (phase == Phase::DestroyHalf ? kObjects / 2 : kObjects));
}

void BM_RootsCreate(benchmark::State& s) {
    runRoots(s, Phase::Create);
}
void BM_RootsDestroyHalf(benchmark::State& s) {
    runRoots(s, Phase::DestroyHalf);
}
void BM_RootsUnload(benchmark::State& s) {
    runRoots(s, Phase::Unload);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> ratios;
    for (auto [name, fn] :
         {std::pair{"RootsCreate", &BM_RootsCreate}, std::pair{"RootsDestroyHalf", &BM_RootsDestroyHalf},
          std::pair{"RootsUnload", &BM_RootsUnload}}) {
        const std::string small = std::string(name) + "/1k", large = std::string(name) + "/64k";
        benchmark::RegisterBenchmark(small.c_str(), fn)->Arg(1 << 10)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(large.c_str(), fn)->Arg(64 << 10)->Unit(benchmark::kMillisecond);
        ratios.emplace_back(large, small);
    }
    fishbench::RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
