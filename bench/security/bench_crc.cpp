// Bytes per second of CRC-32 over a 64 MiB buffer: the hash model (libdeflate) against zlib's
// crc32_z and libdeflate called directly, beside the 64-bit CRC's table walk. Prints last the ratio
// of zlib's time to the model's (above 1: the model is faster) and of libdeflate's own to the
// model's (near 1: the model adds nothing).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "utility/security/Crc32.h"
#include "utility/security/Crc64.h"

namespace {

using namespace RAZoro::Orbit::Tools::Security;

constexpr int64_t kSize = 64 << 20;

const std::vector<uint8_t>& data() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> v(static_cast<std::size_t>(kSize));
        uint32_t x = 0x12345678;
        for (auto& b : v) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(x >> 24);
        }
        return v;
    }();
    return bytes;
}

uint32_t zlibCrc32(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

void BM_Crc32Zlib(benchmark::State& state) {
    const auto& bytes = data();
    for (auto _ : state) benchmark::DoNotOptimize(zlibCrc32(bytes));
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Crc32Libdeflate(benchmark::State& state) {
    const auto& bytes = data();
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Crc32(benchmark::State& state) {
    const auto& bytes = data();
    if (Crc32::Compute(bytes) != zlibCrc32(bytes)) state.SkipWithError("the CRC-32 disagrees with zlib's");
    Crc32 crc;
    for (auto _ : state) benchmark::DoNotOptimize(crc.ComputeHash(bytes));
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Crc64(benchmark::State& state) {
    const auto& bytes = data();
    for (auto _ : state) benchmark::DoNotOptimize(Crc64::Compute(bytes));
    state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(BM_Crc32Zlib);
BENCHMARK(BM_Crc32Libdeflate);
BENCHMARK(BM_Crc32);
BENCHMARK(BM_Crc64);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter({{"BM_Crc32Libdeflate", "BM_Crc32"}, {"BM_Crc32Zlib", "BM_Crc32"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
