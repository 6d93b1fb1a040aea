// Deciphering a stored bundle file (one AES head, then the byte mask in 1 MiB pieces) against a
// plain read of the same file in the same pieces, at 64 KiB, 4 MiB and 64 MiB (the files are
// written once and read warm from the page cache, as the client reads its bundles). Prints last the
// ratio of deciphering to reading for each size (1 would be deciphering for free).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "client/core/app/KeySettings.h"
#include "client/resources/EncryptTool.h"

namespace {

namespace fs = std::filesystem;
using namespace ROZazuvi;

constexpr int64_t kSizes[] = {64 << 10, 4 << 20, 64 << 20};

// Keys of the benchmark's own (the values do not matter for speed).
void useBenchKeys() {
    auto k = std::make_shared<KeySettings>();
    k->K1.fill(0x11);
    k->K2.fill(0x22);
    k->XOR = 0x5A;
    k->DefaultPassword = "bench";
    KeySettings::SetCurrent(k);
}

// One stored file per size for the whole run.
const std::string& storedFile(int64_t size) {
    static std::vector<std::pair<int64_t, std::string>> files;
    for (auto& [s, path] : files)
        if (s == size) return path;
    useBenchKeys();
    fs::path file = fs::temp_directory_path() /
                    ("fish-bench-" + std::to_string(::getpid()) + "-" + std::to_string(size) + ".qka");
    {
        std::ofstream out(file, std::ios::binary);
        std::string data(static_cast<std::size_t>(size), '\x7f');
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    EncryptTool::EncryptFileByAES(file.string(), EncryptTool::K1());
    files.emplace_back(size, file.string());
    return files.back().second;
}

void BM_ReadFile(benchmark::State& state) {
    const std::string& file = storedFile(state.range(0));
    std::vector<char> buffer(EncryptTool::BUFFER_SIZE);
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::size_t total = 0;
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
            total += static_cast<std::size_t>(in.gcount());
            benchmark::DoNotOptimize(buffer.data());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecipherFile(benchmark::State& state) {
    const std::string& file = storedFile(state.range(0));
    const auto key = EncryptTool::K1();
    for (auto _ : state) {
        std::size_t total = 0;
        EncryptTool::DecryptFileByAES(file, key, [&](std::span<const uint8_t> piece) {
            total += piece.size();
            benchmark::DoNotOptimize(piece.data());
        });
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> ratios;
    for (int64_t size : kSizes) {
        const std::string tag =
            size >= (1 << 20) ? std::to_string(size >> 20) + "MiB" : std::to_string(size >> 10) + "KiB";
        const std::string read = "ReadFile/" + tag, decipher = "DecipherFile/" + tag;
        // Interleaved: each size's peer runs just before it.
        benchmark::RegisterBenchmark(read.c_str(), BM_ReadFile)->Arg(size);
        benchmark::RegisterBenchmark(decipher.c_str(), BM_DecipherFile)->Arg(size);
        ratios.emplace_back(decipher, read);
    }
    fishbench::RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int64_t size : kSizes) fs::remove(storedFile(size));
    return 0;
}
