// Download rate of a 64 MiB file from the local file servers, in one run: the foreground download
// (CoGetFile on the engine's web request, driven frame by frame) with frames as fast as they go and
// paced at 60 a second as fishclient runs them, over HTTP and HTTPS; the quiet download (a worker
// with 4096-byte pieces, the speed limit out of reach); and libcurl writing the same file directly
// over the same protocol, the baseline. Prints each download's rate as a share of libcurl's at the
// end.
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
#include "engine/net/Certificates.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"

namespace {

namespace fs = std::filesystem;
using ROZazuvi::XZResClient;

constexpr int64_t kSize = 64 << 20;

struct World {
    fishtest::ScratchDir dir{"fish-update-bench"};
    std::unique_ptr<fishtest::TestServer> server = fishtest::TestServer::http();
    fishtest::TestCertificates ca;
    std::unique_ptr<fishtest::TestServer> secure = fishtest::TestServer::https(ca.issue("IP:127.0.0.1"));
    std::string caFile = ca.writeCaFile(dir.path / "ca.pem");
    std::unique_ptr<engine::Player> player;
    std::unique_ptr<XZResClient> client;
    std::string url, secureUrl;

    World() {
        std::string bytes(static_cast<size_t>(kSize), '\0');
        uint32_t x = 0x9e3779b9;
        for (auto& c : bytes) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        server->addFile("/big.bin", bytes);
        server->start();
        url = server->url("/big.bin");
        secure->addFile("/big.bin", std::move(bytes));
        secure->start();
        secureUrl = secure->url("/big.bin");
        engine::net::TrustSettings::setExtraCaFile(caFile);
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

// Frames until the download reports: as fast as they go, or paced at 60 a second.
bool runDownload(World& w, bool quiet, bool paced = false, bool secure = false) {
    bool done = false, ok = false;
    w.client->AsyncGetFile(
        secure ? w.secureUrl : w.url, w.folder(), quiet ? "quiet.bin" : "fore.bin",
        [&](bool result) {
            done = true;
            ok = result;
        },
        {}, false, "", false, "", quiet, INT_MAX);
    // Paced as fishclient's frame loop paces real time: the rest of each frame at 60 a second.
    while (!done) {
        const double start = engine::Player::wallClock();
        w.player->tick();
        if (paced) engine::Player::paceFrame(start);
    }
    return ok;
}

void foreground(benchmark::State& state, bool paced, bool secure) {
    World& w = world();
    for (auto _ : state)
        if (!runDownload(w, false, paced, secure)) state.SkipWithError("the foreground download failed");
    if (fs::file_size(w.folder() + "/fore.bin") != static_cast<uintmax_t>(kSize))
        state.SkipWithError("short file");
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_CoGetFile(benchmark::State& state) {
    foreground(state, false, false);
}
void BM_CoGetFilePaced(benchmark::State& state) {
    foreground(state, true, false);
}
void BM_CoGetFileHttpsPaced(benchmark::State& state) {
    foreground(state, true, true);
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
void libcurlDirect(benchmark::State& state, bool secure) {
    World& w = world();
    const std::string path = w.folder() + "/curl.bin";
    fs::create_directories(w.folder());
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, (secure ? w.secureUrl : w.url).c_str());
        if (secure) curl_easy_setopt(curl, CURLOPT_CAINFO, w.caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        std::fclose(file);
        if (code != CURLE_OK) state.SkipWithError(curl_easy_strerror(code));
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_LibcurlDirect(benchmark::State& state) {
    libcurlDirect(state, false);
}
void BM_LibcurlDirectHttps(benchmark::State& state) {
    libcurlDirect(state, true);
}

BENCHMARK(BM_LibcurlDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CoGetFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CoGetFilePaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QuietDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LibcurlDirectHttps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CoGetFileHttpsPaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Time of libcurl over time of ours: each download's rate as a share of libcurl's.
    fishbench::RatioReporter reporter({{"BM_LibcurlDirect", "BM_CoGetFile"},
                                       {"BM_LibcurlDirect", "BM_QuietDownload"},
                                       {"BM_LibcurlDirect", "BM_CoGetFilePaced"},
                                       {"BM_LibcurlDirectHttps", "BM_CoGetFileHttpsPaced"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gWorld.reset();
    ROZazuvi::ClientServices::reset();
    return 0;
}
