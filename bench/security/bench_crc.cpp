// Bytes per second of the CRCs over a 16 MiB buffer: CRC-32 through the hash model (zlib) against
// the one-table-lookup-per-byte loop it replaced, and the 64-bit CRC's table walk. Prints the ratio
// of the byte loop's time to the model's at the end.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "utility/security/Crc32.h"
#include "utility/security/Crc64.h"

namespace {

using namespace RAZoro::Orbit::Tools::Security;

constexpr int64_t kSize = 16 << 20;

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

// The baseline: the reflected table of the default polynomial, one lookup per byte.
uint32_t byteTableCrc32(const std::vector<uint8_t>& bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t e = i;
            for (int bit = 0; bit < 8; ++bit) e = (e & 1) ? (e >> 1) ^ Crc32::DefaultPolynomial : e >> 1;
            t[i] = e;
        }
        return t;
    }();
    uint32_t hash = Crc32::DefaultSeed;
    for (uint8_t b : bytes) hash = table[(hash ^ b) & 0xFF] ^ (hash >> 8);
    return ~hash;
}

void BM_Crc32ByteTable(benchmark::State& state) {
    const auto& bytes = data();
    for (auto _ : state) benchmark::DoNotOptimize(byteTableCrc32(bytes));
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Crc32(benchmark::State& state) {
    const auto& bytes = data();
    if (Crc32::Compute(bytes) != byteTableCrc32(bytes)) state.SkipWithError("the two CRC-32 disagree");
    Crc32 crc;
    for (auto _ : state) benchmark::DoNotOptimize(crc.ComputeHash(bytes));
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Crc64(benchmark::State& state) {
    const auto& bytes = data();
    for (auto _ : state) benchmark::DoNotOptimize(Crc64::Compute(bytes));
    state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(BM_Crc32ByteTable);
BENCHMARK(BM_Crc32);
BENCHMARK(BM_Crc64);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter({std::pair<std::string, std::string>("BM_Crc32ByteTable", "BM_Crc32")});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
