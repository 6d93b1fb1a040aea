// Unpacking rate of a 64 MiB package archive of 4096 files, in one run: the client unpacking the
// scrambled form through its descrambling stream, and libzip unpacking the same archive unscrambled
// from a plain file with the same 4096-byte copy into files, the baseline. Both write into a memory
// folder (so the disk's write-back of one does not land on the other) and run in turn, five rounds
// of each. Prints at the end the scrambled unpacking's rate as a share of the baseline's, from the
// medians of the rounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "client/update/DADav.h"
#include "client/update/ZipUtil.h"
#include "tests/support/Scratch.h"
#include "tools/packagetool/PackageBuilder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 4096;
constexpr std::size_t kFileSize = 16 << 10;  // 64 MiB in all

struct World {
    fishtest::ScratchDir dir{"fish-archive-bench"};
    std::string plain = dir.str("plain.zip");
    std::string scrambled = dir.str("scrambled.lzp");
    int64_t bytes = 0;

    World() {
        // Bytes from a small alphabet: they compress about as well as packed assets do.
        std::vector<fishpack::ArchiveEntry> entries;
        uint32_t x = 0x9e3779b9;
        for (int i = 0; i < kFiles; ++i) {
            std::string data(kFileSize, '\0');
            for (auto& c : data) {
                x = x * 1664525u + 1013904223u;
                c = static_cast<char>('a' + (x >> 28));
            }
            entries.push_back(
                {"RsFls/" + std::to_string(i % 64) + "/f" + std::to_string(i) + ".qka", std::move(data)});
        }
        const std::string zip = fishpack::zipArchive(entries);
        const std::vector<uint8_t> key = {'b', 'e', 'n', 'c', 'h', ' ', 'k', 'e', 'y'};
        fishtest::writeFile(plain, zip);
        fishtest::writeFile(scrambled, fishpack::scramble(zip, key));
        ROZazuvi::DADav::PAK_K = key;
        bytes = static_cast<int64_t>(kFiles * kFileSize);
    }
    // In memory where the system has such a folder.
    fs::path memory = [] {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path p = base / ("fish-archive-bench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    ~World() {
        std::error_code ec;
        fs::remove_all(memory, ec);
    }
    std::string out(const std::string& name) const { return (memory / ("out-" + name)).string() + "/"; }
};

std::unique_ptr<World> gWorld;
World& world() {
    if (!gWorld) gWorld = std::make_unique<World>();
    return *gWorld;
}

// The baseline: libzip over the plain file, each entry copied into its file in 4096-byte blocks.
void BM_LibzipPlainFile(benchmark::State& state) {
    World& w = world();
    const fs::path root = w.out("libzip");
    for (auto _ : state) {
        int error = 0;
        zip_t* za = zip_open(w.plain.c_str(), ZIP_RDONLY, &error);
        if (!za) {
            state.SkipWithError("zip_open failed");
            break;
        }
        char buffer[4096];
        const zip_int64_t n = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const fs::path target = root / zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
            fs::create_directories(target.parent_path());
            zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            zip_int64_t got;
            while ((got = zip_fread(f, buffer, sizeof buffer)) > 0)
                if (::write(fd, buffer, static_cast<size_t>(got)) != got) state.SkipWithError("write failed");
            ::close(fd);
            zip_fclose(f);
        }
        zip_discard(za);
    }
    state.SetBytesProcessed(state.iterations() * w.bytes);
}

void BM_UnZipScrambled(benchmark::State& state) {
    World& w = world();
    const std::string root = w.out("scrambled");
    for (auto _ : state) ROZazuvi::ZipUtil::UnZipAsync(w.scrambled, root, {});
    state.SetBytesProcessed(state.iterations() * w.bytes);
}

constexpr int kRounds = 5;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_LibzipPlainFile", BM_LibzipPlainFile)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
        benchmark::RegisterBenchmark("BM_UnZipScrambled", BM_UnZipScrambled)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
    }
    // Time of the baseline over time of ours: the scrambled unpacking's rate as a share of libzip's.
    fishbench::RatioReporter reporter(
        std::vector<std::pair<std::string, std::string>>{{"BM_LibzipPlainFile", "BM_UnZipScrambled"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gWorld.reset();
    return 0;
}
