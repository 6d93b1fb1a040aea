// Base-36 text of 1,000,000 ids with NumberFormater against std::to_chars/std::from_chars in base 36,
// and SnowFlake::GetLongId on one thread against a counter under a bare std::mutex. With the real
// clock the generator is held to its 4096 ids per millisecond (about 244 ns an id).
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "utility/systems/NumberFormater.h"
#include "utility/systems/SnowFlake.h"

namespace bench {

constexpr int kIds = 1'000'000;

// Ids as a snowflake generator spreads them: large, close together.
std::vector<int64_t> makeIds() {
    std::vector<int64_t> ids(kIds);
    for (int i = 0; i < kIds; ++i) ids[i] = 4245105405769822213 + int64_t(i) * 4099;
    return ids;
}

void BM_FormaterBase36(benchmark::State& state) {
    const auto ids = makeIds();
    const RAZoro::Orbit::Tools::Strings::NumberFormater f(36, 0);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t id : ids) sum += f.FromString(f.ToString(id));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FormaterBase36)->Unit(benchmark::kMillisecond);

void BM_CharconvBase36(benchmark::State& state) {
    const auto ids = makeIds();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t id : ids) {
            char buf[24];
            auto end = std::to_chars(buf, buf + sizeof buf, id, 36).ptr;
            const std::string text(buf, end);  // the same allocation as the formatter's result
            int64_t back = 0;
            std::from_chars(text.data(), text.data() + text.size(), back, 36);
            sum += back;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CharconvBase36)->Unit(benchmark::kMillisecond);

void BM_SnowFlakeLongId(benchmark::State& state) {
    RAZoro::Orbit::Tools::Systems::SnowFlake gen;
    for (auto _ : state) benchmark::DoNotOptimize(gen.GetLongId());
}
BENCHMARK(BM_SnowFlakeLongId);

// The peer: what each id needs at least, the clock read and a counter under a lock.
void BM_MutexCounter(benchmark::State& state) {
    std::mutex m;
    int64_t counter = 0, last = -1;
    for (auto _ : state) {
        std::lock_guard g(m);
        const int64_t t = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        counter = t == last ? counter + 1 : 0;
        last = t;
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_MutexCounter);

// Below the cap of 4096 ids per millisecond: both read the same fake clock, which moves on a
// millisecond every 1000 reads, so the figures compare the work of one id.
std::function<int64_t()> fakeClock() {
    return [n = int64_t(0)]() mutable { return 1700000000000 + ++n / 1000; };
}

void BM_SnowFlakeLongIdFakeClock(benchmark::State& state) {
    RAZoro::Orbit::Tools::Systems::SnowFlake::SetClock(fakeClock());
    RAZoro::Orbit::Tools::Systems::SnowFlake gen;
    for (auto _ : state) benchmark::DoNotOptimize(gen.GetLongId());
    RAZoro::Orbit::Tools::Systems::SnowFlake::SetClock(nullptr);
}
BENCHMARK(BM_SnowFlakeLongIdFakeClock);

void BM_MutexCounterFakeClock(benchmark::State& state) {
    std::mutex m;
    auto clock = fakeClock();
    int64_t counter = 0, last = -1;
    for (auto _ : state) {
        std::lock_guard g(m);
        const int64_t t = clock();
        counter = t == last ? counter + 1 : 0;
        last = t;
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_MutexCounterFakeClock);

}  // namespace bench
