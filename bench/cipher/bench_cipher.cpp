// Deciphering a bundle (one AES head, then the byte mask in 1 MiB pieces).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/core/app/KeySettings.h"
#include "client/resources/EncryptTool.h"

namespace {

namespace fs = std::filesystem;
using namespace ROZazuvi;

// Keys of the benchmark's own (the values do not matter for speed).
void useBenchKeys() {
    auto k = std::make_shared<KeySettings>();
    k->K1.fill(0x11);
    k->K2.fill(0x22);
    k->XOR = 0x5A;
    k->DefaultPassword = "bench";
    KeySettings::SetCurrent(k);
}

void BM_DecryptToStream(benchmark::State& state) {
    useBenchKeys();
    const auto size = static_cast<std::size_t>(state.range(0));
    fs::path file = fs::temp_directory_path() / ("fish-bench-" + std::to_string(::getpid()) + ".qka");
    {
        std::ofstream out(file, std::ios::binary);
        std::string data(size, '\x7f');
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    EncryptTool::EncryptFileByAES(file.string(), EncryptTool::K1());
    const auto key = EncryptTool::K1();
    for (auto _ : state) {
        std::stringstream ms;
        EncryptTool::DecryptToStreamByAES(file.string(), key, ms);
        benchmark::DoNotOptimize(ms.tellp());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    fs::remove(file);
}
BENCHMARK(BM_DecryptToStream)->Arg(64 << 10)->Arg(4 << 20);

}  // namespace

BENCHMARK_MAIN();
