// Writing 10,000 objects through a resolved JSON contract next to nlohmann's own to_json of the
// same struct. Both build one ordered_json array of the same objects.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "utility/systems/JsonContract.h"

namespace {

using namespace RAZoro::Orbit::Tools::Systems;

// Players() fills this by position, so the order of the fields matters there.
struct Player {
    std::string name;
    int level = 0;
    double score = 0;
    std::vector<int> badges;
};
// What the nlohmann macro writes, for the ordered object type.
void to_json(ordered_json& j, const Player& p) {
    // Starting from an empty object drops whatever j held. ordered_json keeps keys in insertion
    // order, so these assignments run in the same order as the Member calls in ContractWrite.
    j = ordered_json::object();
    j["name"] = p.name;
    j["level"] = p.level;
    j["score"] = p.score;
    j["badges"] = p.badges;
}

std::vector<Player> Players() {
    std::vector<Player> out(10'000);
    // The index decides every value: i = 95 gives "player95", level 5, score 142.5 and badges {95,
    // 96}.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {"player" + std::to_string(i), int(i % 90), double(i) * 1.5, {int(i), int(i + 1)}};
    return out;
}

void PlainToJson(benchmark::State& state) {
    const auto players = Players();
    for (auto _ : state) {
        ordered_json out = ordered_json::array();
        // The conversion finds to_json by argument-dependent lookup, so that function has to stay
        // in the same namespace as Player.
        for (const auto& p : players) out.push_back(ordered_json(p));
        benchmark::DoNotOptimize(out);
    }
    // An item is one player, not one array, so each iteration counts 10,000.
    state.SetItemsProcessed(state.iterations() * int64_t(players.size()));
}

void ContractWrite(benchmark::State& state) {
    const auto players = Players();
    JsonContract<Player> contract;
    contract.Member("name", &Player::name)
        .Member("level", &Player::level)
        .Member("score", &Player::score)
        .Member("badges", &Player::badges);
    CompositeContractResolver resolver;
    // Resolved once before the timed loop, so the loop measures Write and the array's growth, not
    // the building of the contract.
    const auto resolved = contract.Resolve(resolver);
    for (auto _ : state) {
        ordered_json out = ordered_json::array();
        for (const auto& p : players) out.push_back(resolved.Write(p));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(players.size()));
}

BENCHMARK(PlainToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(ContractWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
