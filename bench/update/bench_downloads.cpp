// Download rate of a 64 MiB file from the local file server, in one run: the foreground download
// (CoGetFile on the engine's web request, driven frame by frame), the quiet download (a worker with
// 4096-byte pieces, the speed limit out of reach) and libcurl writing the same file directly, the
// baseline. Prints each download's rate as a share of libcurl's at the end.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/RatioReporter.h"
#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/update/XZResClient.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"

namespace {

namespace fs = std::filesystem;
using ROZazuvi::XZResClient;

constexpr int64_t kSize = 64 << 20;

struct World {
    fishtest::ScratchDir dir{"fish-update-bench"};
    std::unique_ptr<fishtest::TestServer> server = fishtest::TestServer::http();
    std::unique_ptr<engine::Player> player;
    std::unique_ptr<XZResClient> client;
    std::string url;

    World() {
        std::string bytes(static_cast<size_t>(kSize), '\0');
        uint32_t x = 0x9e3779b9;
        for (auto& c : bytes) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        server->addFile("/big.bin", std::move(bytes));
        server->start();
        url = server->url("/big.bin");
        player = std::make_unique<engine::Player>(fishtest::playerIn(dir, 0.016666667));
        // Past the privacy step, waiting for the SDK for ever: a root whose frames run and no chain.
        auto& services = ROZazuvi::ClientServices::current();
        services.ShowPrivace = [](std::function<void()> agree, std::function<void()>) { agree(); };
        services.InitSDK = [](std::function<void()>) {};
        engine::GameObject::Create("root")->AddComponent<ROZazuvi::DOZuvora>();
        client = std::make_unique<XZResClient>();
    }
    std::string folder() const { return dir.str("downloads"); }
};

// Made on first use and gone before the program's static objects are: the player, the root and
// the transfers use them.
std::unique_ptr<World> gWorld;
World& world() {
    if (!gWorld) gWorld = std::make_unique<World>();
    return *gWorld;
}

// Frames as fast as they go until the download reports.
bool runDownload(World& w, bool quiet) {
    bool done = false, ok = false;
    w.client->AsyncGetFile(
        w.url, w.folder(), quiet ? "quiet.bin" : "fore.bin",
        [&](bool result) {
            done = true;
            ok = result;
        },
        {}, false, "", false, "", quiet, INT_MAX);
    while (!done) w.player->tick();
    return ok;
}

void BM_CoGetFile(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        if (!runDownload(w, false)) state.SkipWithError("the foreground download failed");
    if (fs::file_size(w.folder() + "/fore.bin") != static_cast<uintmax_t>(kSize))
        state.SkipWithError("short file");
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_QuietDownload(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        if (!runDownload(w, true)) state.SkipWithError("the quiet download failed");
    if (fs::file_size(w.folder() + "/quiet.bin") != static_cast<uintmax_t>(kSize))
        state.SkipWithError("short file");
    state.SetBytesProcessed(state.iterations() * kSize);
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// The baseline: one easy transfer straight into the file.
void BM_LibcurlDirect(benchmark::State& state) {
    World& w = world();
    const std::string path = w.folder() + "/curl.bin";
    fs::create_directories(w.folder());
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, w.url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        std::fclose(file);
        if (code != CURLE_OK) state.SkipWithError(curl_easy_strerror(code));
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(BM_LibcurlDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CoGetFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QuietDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Time of libcurl over time of ours: each download's rate as a share of libcurl's.
    fishbench::RatioReporter reporter(
        {{"BM_LibcurlDirect", "BM_CoGetFile"}, {"BM_LibcurlDirect", "BM_QuietDownload"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gWorld.reset();
    ROZazuvi::ClientServices::reset();
    return 0;
}
