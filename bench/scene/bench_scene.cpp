// A battle of 300 fish and 600 bullets stepped for 1000 frames of 0.02 s (one fixed step each):
//   Battle/lua:          every fish and bullet table has its functions in Lua (per-frame CSUpdate,
//                        hit callbacks that count in Lua)
//   Battle/native:       the same battle whose tables have none of the functions, so each call the
//                        walk makes is an empty C++ call on an unset function reference
//   Battle/native/3000:  the native battle ten times as large: 3000 fish and 6000 bullets
// The difference of the first two is the share of the step spent in Lua; the last against the
// second shows how a step grows with the battle (10 for a cost that follows the objects, 100 for
// one that follows fish times bullets), printed last. Counters: fixed-step and frame time per step,
// hit calls per step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/support/RatioReporter.h"

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/device/Screen.h"
#include "engine/lua/LuaState.h"
#include "game/scene/FishingSceneManager.h"

namespace {

constexpr int kFish = 300;
constexpr int kBullets = 600;
constexpr int kSteps = 1000;
constexpr int kLargeSteps = 200;

constexpr const char* kBattle = R"lua(
hits = 0
function hitCount() return hits end

local function fishTable(id, y, x0, x1)
    local f = {
        mirror = 1, fishInfo = { tierOrder = id % 7, is_flip = false }, fishTransfrom = GameObject.New("fish").transform,
        _fishDepth = 0, _bSwitchAction = 1, _bSwitchActionTime = {}, _bSwitchActionTimeIdel3 = {},
        FishPath = { fishAngle = 9999 }, fishLockingColliderInfo = {},
        fishPathData = { { type = 1, routeMoveTime = 200, rate = 1, speed = 1, routeRotLerp = 0.2,
                           routeBornPos = { x = x0, y = y }, routeEndPos = { x = x1, y = y },
                           routeSpeedX = 0, routeSpeedY = 0, angle = 0 } },
    }
    f.CSGetInScreenRange = function() return { minX = 0, minY = 0, maxX = 1920, maxY = 1080 } end
    if withLua then
        function f:CSUpdate() end
        function f:IsNewTasksAvailable() end
        function f:SetMoveActionSpeed(s) end
    end
    return f
end

local function bulletTable(id, target)
    local b = { targetParamFishId = target, isSelfPlayer = id % 3 == 0, userPos = id % 4 + 1 }
    if withLua then
        function b:CSCollideHandle(fishId, p, r) hits = hits + 1 end
        function b:HitBattleFishs(fish, p, r, flag) hits = hits + 1 end
        function b:GetNewTargetFish() return 0 end
    end
    return b
end

function setUp(nFish, nBullets)
    local m = FishingSceneManager.Instance
    for id = 1, nFish do
        local y = 60 + (id * 37) % 960
        local x0, x1 = (id * 53) % 1800, (id * 97) % 1800
        local fish = m:AddFish(id, fishTable(id, y, x0, x1), math.random() * 100, false, x0, y)
        fish:CreateCollider(0, 0, 120, 60)
        fish:SetFishModelReady(true)
        fish:SetCanMove(true)
    end
    for id = 1, nBullets do
        -- One bullet in six is locked on a fish; the others fly and bounce.
        local target = id % 6 == 0 and (id % nFish) + 1 or 0
        local params = { x = 100 + (id * 31) % 1700, y = 100 + (id * 17) % 880, r = (id * 47) % 360 - 180,
                         isUp = id % 2 == 0, speed = 900 }
        m:AddBullet(id, bulletTable(id, target), params)
    end
end
)lua";

void battle(benchmark::State& state, bool withLua, int nFish = kFish, int nBullets = kBullets) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Screen::setResolution(1920, 1080);
    engine::Random::InitState(1);
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    engine::LogCapture quiet;  // the native tables' missing functions are logged once per bullet
    auto* manager = Fishing::FishingSceneManager::Instance();
    player.tick();  // the registry starts: screen scale
    lua.DoString(std::string("math.randomseed(1) withLua = ") + (withLua ? "true" : "false"), "setup");
    lua.DoString(kBattle, "battle");
    lua.Call("setUp", nFish, nBullets);
    // The walks are run and timed below; the player only advances the clocks.
    manager->setEnabled(false);

    using clock = std::chrono::steady_clock;
    double fixedSeconds = 0, frameSeconds = 0;
    long long steps = 0;
    for (auto _ : state) {
        player.tick();
        auto t0 = clock::now();
        manager->FixedStep();
        auto t1 = clock::now();
        manager->FrameUpdate();
        auto t2 = clock::now();
        fixedSeconds += std::chrono::duration<double>(t1 - t0).count();
        frameSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++steps;
    }
    state.counters["fixed_us"] = fixedSeconds / static_cast<double>(steps) * 1e6;
    state.counters["frame_us"] = frameSeconds / static_cast<double>(steps) * 1e6;
    state.counters["hits_per_step"] =
        static_cast<double>(lua.Invoke<long long>("hitCount")) / static_cast<double>(steps);
    state.counters["fish"] = manager->FishCount();
    state.counters["bullets"] = manager->BulletCount();
}

void BM_Battle_lua(benchmark::State& state) {
    battle(state, true);
}
void BM_Battle_native(benchmark::State& state) {
    battle(state, false);
}
void BM_Battle_native_large(benchmark::State& state) {
    battle(state, false, kFish * 10, kBullets * 10);
}

BENCHMARK(BM_Battle_lua)->Name("Battle/lua")->Iterations(kSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Battle_native)->Name("Battle/native")->Iterations(kSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Battle_native_large)
    ->Name("Battle/native/3000")
    ->Iterations(kLargeSteps)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter(
        {{"Battle/native/3000", "Battle/native"}, {"Battle/lua", "Battle/native"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
