// Loading a set of shipped bundles (200 files, 1 KiB to 8 MiB, log-uniform sizes): the decipher path
// into pooled memory, next to a plain memcpy of the same bytes and a plain read of the unenciphered
// files from the page cache, all in one run. The peer of the whole load (decipher, open, check each
// entry's CRC-32, load its asset) is the least any load must do: read the stored bytes into memory
// and compute their CRC-32. Prints last the ratio of the load to that peer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "bench/support/RatioReporter.h"
#include "client/core/app/KeySettings.h"
#include "client/resources/ABData.h"
#include "client/resources/BundleReadStream.h"
#include "client/resources/EncryptTool.h"
#include "client/resources/RecyclableMemoryStream.h"
#include "engine/assets/AssetSource.h"
#include "utility/security/Crc32.h"

namespace {

namespace fs = std::filesystem;
using namespace ROZazuvi;

struct Set {
    fs::path dir;
    std::vector<std::string> plain, enciphered;
    std::vector<std::vector<uint8_t>> bytes;
    int64_t total = 0;

    Set() {
        auto k = std::make_shared<KeySettings>();
        k->K1.fill(0x11);
        k->K2.fill(0x22);
        k->XOR = 0x5A;
        KeySettings::SetCurrent(k);
        dir = fs::temp_directory_path() / ("fish-bundle-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> logSize(std::log(1024.0), std::log(8.0 * 1024 * 1024));
        for (int i = 0; i < 200; ++i) {
            auto size = static_cast<std::size_t>(i == 0 ? 8 << 20 : std::exp(logSize(gen)));
            std::vector<uint8_t> payload(size);
            for (auto& b : payload) b = static_cast<uint8_t>(gen());
            auto file = engine::AssetSource::WriteBundle(
                "b" + std::to_string(i), {{"data.bytes", engine::AssetKind::Bytes, payload}}, false);
            std::string p = (dir / ("b" + std::to_string(i) + ".plain")).string();
            std::string e = (dir / ("b" + std::to_string(i) + ".qka")).string();
            for (const auto& path : {p, e}) {
                FILE* f = std::fopen(path.c_str(), "wb");
                std::fwrite(file.data(), 1, file.size(), f);
                std::fclose(f);
            }
            EncryptTool::EncryptFileByAES(e, EncryptTool::K1());
            plain.push_back(p);
            enciphered.push_back(e);
            total += static_cast<int64_t>(file.size());
            bytes.push_back(std::move(file));
        }
        std::cerr << "bundle set: " << plain.size() << " files, " << total / (1024 * 1024) << " MiB\n";
    }
    ~Set() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Set& set() {
    static Set s;
    return s;
}

// The bundle loader's own pool.
const std::shared_ptr<RecyclableMemoryStreamManager>& pool() {
    return ABData::StreamManager();
}

void BM_Memcpy(benchmark::State& state) {
    auto& s = set();
    std::vector<uint8_t> dst(8 << 20 | 4096);
    for (auto _ : state)
        for (const auto& b : s.bytes) {
            std::memcpy(dst.data(), b.data(), b.size());
            benchmark::ClobberMemory();
        }
    state.SetBytesProcessed(state.iterations() * s.total);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_PlainReadFromPageCache(benchmark::State& state) {
    auto& s = set();
    for (auto _ : state)
        for (const auto& path : s.plain) {
            auto ms = pool()->GetStream();
            engine::FileStream file(path, engine::FileStream::Mode::OpenRead);
            file.CopyTo(*ms, 1 << 20);
            benchmark::DoNotOptimize(ms->Length());
        }
    state.SetBytesProcessed(state.iterations() * s.total);
}
BENCHMARK(BM_PlainReadFromPageCache)->Unit(benchmark::kMillisecond);

void BM_ReadAndCrc(benchmark::State& state) {
    auto& s = set();
    std::vector<uint8_t> buffer;
    for (auto _ : state)
        for (const auto& path : s.enciphered) {
            engine::FileStream file(path, engine::FileStream::Mode::OpenRead);
            buffer.resize(static_cast<std::size_t>(file.Length()));
            for (std::size_t done = 0; done < buffer.size();) {
                const int64_t n = file.Read(std::span<uint8_t>(buffer).subspan(done));
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            benchmark::DoNotOptimize(RAZoro::Orbit::Tools::Security::Crc32::Compute(buffer));
        }
    state.SetBytesProcessed(state.iterations() * s.total);
}
BENCHMARK(BM_ReadAndCrc)->Unit(benchmark::kMillisecond);

std::shared_ptr<RecyclableMemoryStream> decipherPooled(const std::string& path, const KeySettings::Key& key) {
    auto ms = pool()->GetStream();
    EncryptTool::DecryptIntoMemory(path, key, *ms);  // as the bundle loader deciphers
    return ms;
}

void BM_DecipherIntoPooledMemory(benchmark::State& state) {
    auto& s = set();
    const auto key = EncryptTool::K1();
    for (auto _ : state)
        for (const auto& path : s.enciphered) {
            benchmark::DoNotOptimize(decipherPooled(path, key)->Length());
        }
    state.SetBytesProcessed(state.iterations() * s.total);
}
BENCHMARK(BM_DecipherIntoPooledMemory)->Unit(benchmark::kMillisecond);

void BM_DecipherAndOpenBundle(benchmark::State& state) {
    auto& s = set();
    const auto key = EncryptTool::K1();
    for (auto _ : state)
        for (const auto& path : s.enciphered) {
            auto ms = decipherPooled(path, key);
            auto stream = std::make_shared<BundleReadStream>(ms, path);
            engine::AssetBundle* b = engine::AssetBundle::LoadFromStream(stream);
            if (!b) state.SkipWithError("a bundle did not load");
            benchmark::DoNotOptimize(b->LoadAsset("data"));
            b->Unload(true);
        }
    state.SetBytesProcessed(state.iterations() * s.total);
}
BENCHMARK(BM_DecipherAndOpenBundle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter(
        std::vector<std::pair<std::string, std::string>>{{"BM_DecipherAndOpenBundle", "BM_ReadAndCrc"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
