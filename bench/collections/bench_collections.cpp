// The collections against the standard containers doing the same work: the nullable dictionary by
// key against std::unordered_map, a WhereIf + DistinctBy + ToHashSet pipeline against a hand loop,
// the concurrent hash set on one thread against std::unordered_set under a std::mutex, and the
// sharded nullable concurrent dictionary on four threads against one mutex around a map.
#include <benchmark/benchmark.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "utility/collections/ConcurrentHashSet.h"
#include "utility/collections/IEnumerableExtensions.h"
#include "utility/collections/NullableConcurrentDictionary.h"
#include "utility/collections/NullableDictionary.h"

namespace bench {

using namespace RAZoro::Orbit::Tools;
using namespace RAZoro::Orbit::Tools::Systems;

constexpr int kKeys = 100'000;

void BM_NullableDictionaryByKey(benchmark::State& state) {
    NullableDictionary<int, int> d;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) d.Set(i, i);
        long sum = 0;
        for (int i = 0; i < 2 * kKeys; ++i) sum += d.Get(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NullableDictionaryByKey)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapByKey(benchmark::State& state) {
    std::unordered_map<int, int> d;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) d.insert_or_assign(i, i);
        long sum = 0;
        for (int i = 0; i < 2 * kKeys; ++i) {
            auto it = d.find(i);
            sum += it == d.end() ? 0 : it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_UnorderedMapByKey)->Unit(benchmark::kMillisecond);

std::vector<int> millionInts() {
    std::vector<int> v(1'000'000);
    for (int i = 0; i < 1'000'000; ++i) v[i] = static_cast<int>((static_cast<long long>(i) * 7919) % 250'000);
    return v;
}

void BM_WhereIfDistinctByToHashSet(benchmark::State& state) {
    const auto items = millionInts();
    for (auto _ : state) {
        auto set = ToHashSet(
            DistinctBy(WhereIf(items, true, [](int v) { return v % 3 != 0; }), [](int v) { return v; }),
            [](int v) { return v; });
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_WhereIfDistinctByToHashSet)->Unit(benchmark::kMillisecond);

void BM_HandLoopDistinctSet(benchmark::State& state) {
    const auto items = millionInts();
    for (auto _ : state) {
        std::unordered_set<int> seen, set;
        for (int v : items)
            if (v % 3 != 0 && seen.insert(v).second) set.insert(v);
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_HandLoopDistinctSet)->Unit(benchmark::kMillisecond);

void BM_ConcurrentHashSetOneThread(benchmark::State& state) {
    for (auto _ : state) {
        ConcurrentHashSet<int> set;
        for (int i = 0; i < kKeys; ++i) set.Add(i);
        int hits = 0;
        for (int i = 0; i < 2 * kKeys; ++i) hits += set.Contains(i);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ConcurrentHashSetOneThread)->Unit(benchmark::kMillisecond);

void BM_MutexUnorderedSetOneThread(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex m;
        std::unordered_set<int> set;
        for (int i = 0; i < kKeys; ++i) {
            std::lock_guard lock(m);
            set.insert(i);
        }
        int hits = 0;
        for (int i = 0; i < 2 * kKeys; ++i) {
            std::lock_guard lock(m);
            hits += set.contains(i);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_MutexUnorderedSetOneThread)->Unit(benchmark::kMillisecond);

// Mixed operations per thread: 50% reads, 25% writes, 12.5% adds, 12.5% removes over 64k keys.
template <class Ops>
void mixed(benchmark::State& state, Ops& ops) {
    unsigned x = 0x9E3779B9u * static_cast<unsigned>(state.thread_index() + 1);
    for (auto _ : state) {
        for (int i = 0; i < 10'000; ++i) {
            x = x * 1664525u + 1013904223u;
            const int key = static_cast<int>(x >> 16);
            switch (x & 7) {
                case 0:
                case 1:
                case 2:
                case 3:
                    benchmark::DoNotOptimize(ops.get(key));
                    break;
                case 4:
                case 5:
                    ops.set(key);
                    break;
                case 6:
                    ops.add(key);
                    break;
                default:
                    ops.remove(key);
                    break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}

struct Sharded {
    NullableConcurrentDictionary<int, int> d;
    int get(int k) { return d.Get(k); }
    void set(int k) { d.Set(k, k); }
    void add(int k) { d.TryAdd(k, k); }
    void remove(int k) {
        int v;
        d.TryRemove(k, v);
    }
};
struct OneMutex {
    std::mutex m;
    std::unordered_map<int, int> d;
    int get(int k) {
        std::lock_guard lock(m);
        auto it = d.find(k);
        return it == d.end() ? 0 : it->second;
    }
    void set(int k) {
        std::lock_guard lock(m);
        d.insert_or_assign(k, k);
    }
    void add(int k) {
        std::lock_guard lock(m);
        d.try_emplace(k, k);
    }
    void remove(int k) {
        std::lock_guard lock(m);
        d.erase(k);
    }
};

void BM_ShardedDictionaryFourThreads(benchmark::State& state) {
    static Sharded ops;
    mixed(state, ops);
}
BENCHMARK(BM_ShardedDictionaryFourThreads)->Threads(4)->UseRealTime();

void BM_OneMutexMapFourThreads(benchmark::State& state) {
    static OneMutex ops;
    mixed(state, ops);
}
BENCHMARK(BM_OneMutexMapFourThreads)->Threads(4)->UseRealTime();

}  // namespace bench

BENCHMARK_MAIN();
