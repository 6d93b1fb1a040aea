// Playing fish-animation directors at scale, as the client runs them: 300, then 3000 directors of
// the demo's fish document held by the animation manager and stepped by its update in frames paced
// at 60 a second (the wait after each frame as the player does it). A director that reaches its end
// is replaced by a fresh one between frames. Prints for each count the median wall time of a frame's
// step, the heap and resident memory each director adds, and last the ratio of the frame's step of
// 3000 directors to that of 300.
#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "game/fishanim/AnimManager.h"

namespace {

using namespace Fishing::FishAnim;
constexpr int kFrames = 240;
constexpr float kDt = 1.0f / 60;

std::string DocumentBytes() {
    std::ifstream in(std::string(FISHANIM_DEMO_DIR) + "/QK_1001.bytes", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fish's director with its document converted and its assets in place, started.
std::shared_ptr<AnimDirector> Fish(const std::string& bytes, const std::string& id) {
    auto data = std::make_unique<AnimData>();
    data->LoadFromBytes(bytes, "QK_1001.bytes");
    std::vector<std::string> paths;
    for (const auto& a : data->assets) paths.push_back(a->name);
    auto d = std::make_shared<AnimDirector>(id, std::move(data));
    for (const auto& asset : paths) d->MarkAssetLoaded(asset, engine::GameObject::Create(asset));
    d->Run();
    return d;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

std::size_t Resident() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

struct Figures {
    double frameMs = 0;
    double heapPerDirector = 0, residentPerDirector = 0;
};

Figures Play(engine::Player& player, const std::string& bytes, int count) {
    auto& manager = *AnimManager::Instance();
    malloc_trim(0);
    const std::size_t heap0 = HeapInUse(), resident0 = Resident();
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(i) + "_1001";
        manager.directorDic[id] = Fish(bytes, id);
    }
    player.tick();  // the first step of each: awake, the first stage started
    Figures f;
    f.heapPerDirector = static_cast<double>(HeapInUse() - heap0) / count;
    f.residentPerDirector = static_cast<double>(Resident() - resident0) / count;

    std::vector<double> frames;
    engine::LogCapture quiet;  // missing-asset lines of node assets are not what is measured
    for (int frame = 0; frame < kFrames; ++frame) {
        const double start = engine::Player::wallClock();
        const auto t0 = std::chrono::steady_clock::now();
        manager.Step(kDt);
        engine::Tweens::Step(kDt);
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        for (int i = 0; i < count; ++i) {
            const std::string id = std::to_string(i) + "_1001";
            if (!manager.directorDic.count(id)) manager.directorDic[id] = Fish(bytes, id);
        }
        quiet.clear();
        engine::Player::paceFrame(start);
    }
    std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
    f.frameMs = frames[frames.size() / 2];
    manager.StopAllAnim();
    manager.directorDic.clear();
    engine::Tweens::KillAll();
    player.tick();
    return f;
}

}  // namespace

int main() {
    const std::string bytes = DocumentBytes();
    if (bytes.empty()) {
        std::fprintf(stderr, "no demo document in %s; build fish_fishanim_demo first\n", FISHANIM_DEMO_DIR);
        return 1;
    }
    engine::Player player{engine::Player::Options::fixed(kDt)};
    const Figures few = Play(player, bytes, 300);
    const Figures many = Play(player, bytes, 3000);
    for (const auto& [count, f] : {std::pair{300, few}, std::pair{3000, many}})
        fmt::print("{} directors: {:.3f} ms a frame, {:.1f} KB heap and {:.1f} KB resident each\n", count,
                   f.frameMs, f.heapPerDirector / 1024, f.residentPerDirector / 1024);
    fmt::print("3000 / 300 directors, time a frame: {:.2f}\n", many.frameMs / few.frameMs);
    return 0;
}
