// Windowed SelectAsync (window 16) over 100,000 tasks completed by hand in start order, next to
// whenAll over the same tasks. Both make the tasks, wait on them and complete each one.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "utility/collections/AsyncIteration.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Systems::Task;
using Systems::TaskCompletionSource;

constexpr int kTasks = 100'000;

// Yields 0 to 99,999 in order, so each value doubles as an index into the sources of the windowed
// run.
std::vector<int> Positions() {
    std::vector<int> out(kTasks);
    std::iota(out.begin(), out.end(), 0);
    return out;
}

void WhenAllOverTasks(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the timed loop in both benchmarks, so the cost of making 100,000 sources
        // counts equally on each side.
        std::vector<TaskCompletionSource<int>> sources(kTasks);
        std::vector<Task<int>> tasks;
        tasks.reserve(kTasks);
        for (auto& s : sources) tasks.push_back(s.task());
        auto all = Systems::whenAll(std::move(tasks));
        // Runs after whenAll has taken the tasks, so it waits on pending ones; the result is read
        // only once the last is set.
        for (int i = 0; i < kTasks; ++i) sources[i].setResult(i);
        benchmark::DoNotOptimize(all.result().size());
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}

void WindowedSelectAsync(benchmark::State& state) {
    // Made once, before the loop, so filling it is not timed.
    const auto positions = Positions();
    for (auto _ : state) {
        std::vector<TaskCompletionSource<int>> sources(kTasks);
        // The selector holds sources by reference; sources is declared first and therefore
        // outlives values.
        auto values = SelectAsync(positions, [&sources](int i) { return sources[i].task(); }, 16);
        for (int i = 0; i < kTasks; ++i) sources[i].setResult(i);
        benchmark::DoNotOptimize(values.result().size());
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}

BENCHMARK(WhenAllOverTasks)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowedSelectAsync)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
