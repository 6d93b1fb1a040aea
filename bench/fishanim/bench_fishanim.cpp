// Documents per second: the demo's largest fish-animation document parsed alone, and parsed and
// converted into the runtime model. Prints the ratios at the end (from the medians when run with
// --benchmark_repetitions).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/support/RatioReporter.h"
#include "game/fishanim/AnimData.h"
#include "game/fishanim/anim.pb.h"

#include <google/protobuf/arena.h>

namespace {

struct Document {
    std::string name;
    std::string bytes;
};

// Returns the largest .bytes file directly inside the demo directory, read once and kept for the
// whole run. With no such file, or only empty ones, both strings stay empty, which main checks
// for.
const Document& LargestDemoDocument() {
    static const Document doc = [] {
        Document best;
        for (const auto& entry : std::filesystem::directory_iterator(FISHANIM_DEMO_DIR)) {
            if (entry.path().extension() != ".bytes") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            // Strictly larger, so of two files of equal size the one met first stays, and
            // directory order is unspecified.
            if (content.str().size() > best.bytes.size())
                best = {entry.path().filename().string(), content.str()};
        }
        return best;
    }();
    return doc;
}

// The message is built and destroyed inside the loop, so the time includes allocating and freeing
// its parts on the heap.
void BM_ParseFromArray(benchmark::State& state) {
    const auto& doc = LargestDemoDocument();
    for (auto _ : state) {
        RAZoro::FishAnim::Protobuf::Anim anim;
        const bool ok = anim.ParseFromArray(doc.bytes.data(), static_cast<int>(doc.bytes.size()));
        benchmark::DoNotOptimize(ok);
    }
    // One iteration is one document, so items per second reads as documents per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(fmt::format("{} ({} bytes)", doc.name, doc.bytes.size()));
}

// The same parse on an arena, as the conversion parses: what the conversion itself adds is the
// difference between this and BM_LoadFromBytes.
void BM_ParseFromArrayOnArena(benchmark::State& state) {
    const auto& doc = LargestDemoDocument();
    for (auto _ : state) {
        // A fresh arena for each parse: its destruction releases the message's memory, and that
        // too is timed. The message belongs to the arena and must not be deleted.
        google::protobuf::Arena arena;
        auto* anim = google::protobuf::Arena::CreateMessage<RAZoro::FishAnim::Protobuf::Anim>(&arena);
        const bool ok = anim->ParseFromArray(doc.bytes.data(), static_cast<int>(doc.bytes.size()));
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(fmt::format("{} ({} bytes)", doc.name, doc.bytes.size()));
}

void BM_LoadFromBytes(benchmark::State& state) {
    const auto& doc = LargestDemoDocument();
    for (auto _ : state) {
        // A new model each time, so no iteration starts from one already filled, and tearing it
        // down counts in the time.
        Fishing::FishAnim::AnimData data;
        data.LoadFromBytes(doc.bytes, doc.name);
        benchmark::DoNotOptimize(data.stages.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(fmt::format("{} ({} bytes)", doc.name, doc.bytes.size()));
}

BENCHMARK(BM_ParseFromArray);
BENCHMARK(BM_ParseFromArrayOnArena);
BENCHMARK(BM_LoadFromBytes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Besides stopping a run with nothing to parse, this call loads the document before any
    // benchmark starts, which keeps the file reading out of the timings.
    if (LargestDemoDocument().bytes.empty()) {
        std::fprintf(stderr, "no demo documents in %s; build fish_fishanim_demo first\n", FISHANIM_DEMO_DIR);
        return 1;
    }
    // The pairs refer to benchmarks by their registered names, which BENCHMARK takes from the
    // functions, so renaming a function means changing its string here.
    fishbench::RatioReporter reporter(
        {{"BM_LoadFromBytes", "BM_ParseFromArray"}, {"BM_LoadFromBytes", "BM_ParseFromArrayOnArena"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
