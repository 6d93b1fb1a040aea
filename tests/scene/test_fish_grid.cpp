// The best target in a circle through the registry's grid must be the fish a walk of every fish in
// order picks (the lowest tier, the first met on a tie): random battles of moving, overlapping,
// huge, off-screen and removed fish, asked with random circles between frames and in mid-frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tests/scene/SceneFixture.h"

namespace {

using Fishing::Collision::Circle;
using scenetest::Battle;

class FishGridBattle : public Battle {
protected:
    // The walk the grid must agree with, over the fish in the registry's order.
    int linearBest(const Circle& circle) const {
        const Fishing::Fish* best = nullptr;
        for (const auto& [id, fish] : fish_)
            if ((!best || fish->TierOrder() < best->TierOrder()) && fish->TestCircleCollision(circle))
                best = fish.get();
        return best ? best->FishId() : 0;
    }

    void addRandomFish(std::mt19937& rng) {
        std::uniform_real_distribution<float> x(-400, 2800), y(-400, 1500), size(1, 160);
        std::uniform_int_distribution<int> tier(0, 4), kind(0, 9);
        const int id = nextId_++;
        const int k = kind(rng);
        std::string legs =
            k < 4 ? fmt::format("standing({{{}, {}}}, 100)", x(rng), y(rng))
                  : fmt::format("line({{{}, {}}}, {{{}, {}}}, 2)", x(rng), y(rng), x(rng), y(rng));
        auto fish = addFish(id, fmt::format("newFish{{tier = {}, legs = {{{}}}}}", tier(rng), legs));
        ASSERT_TRUE(fish);
        // Now and then one far larger than the screen's cells.
        const float w = k == 9 ? 3000 : size(rng), h = k == 9 ? 200 : size(rng);
        fish->CreateCollider(0, 0, w, h);
        fish->SetCanMove(true);
        fish_.emplace_back(id, fish);
    }

    void removeRandomFish(std::mt19937& rng) {
        if (fish_.empty()) return;
        const auto& [id, fish] = fish_[std::uniform_int_distribution<std::size_t>(0, fish_.size() - 1)(rng)];
        manager->RemoveFish(id);
        removed_.insert(id);
    }

    // The registry takes removed fish out at the next frame (and may hand their objects to new ids).
    void frame() {
        frames(1);
        std::erase_if(fish_, [&](const auto& entry) { return removed_.contains(entry.first); });
        removed_.clear();
    }

    void expectSameChoices(std::mt19937& rng, int queries, const std::string& when) {
        std::uniform_real_distribution<float> x(-300, 2700), y(-1400, 300), r(-20, 220);
        for (int q = 0; q < queries; ++q) {
            const Circle c{{x(rng), y(rng)}, r(rng)};
            ASSERT_EQ(manager->GetBestFishIdInArea(c), linearBest(c))
                << when << ": circle (" << c.center.x << ", " << c.center.y << ") r " << c.radius;
        }
    }

    std::vector<std::pair<int, std::shared_ptr<Fishing::Fish>>> fish_;
    std::set<int> removed_;
    int nextId_ = 1;
};

TEST_F(FishGridBattle, PicksTheSameFishAsTheWalkOfAllFish) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        manager->Reset();
        fish_.clear();
        for (int i = 0; i < 300; ++i) addRandomFish(rng);
        for (int step = 0; step < 12; ++step) {
            frame();
            expectSameChoices(rng, 200, fmt::format("seed {} frame {}", seed, step));
            // Changes between queries of one frame: the next query must see them.
            for (int i = 0; i < 5; ++i) removeRandomFish(rng);
            expectSameChoices(rng, 50, fmt::format("seed {} frame {} after removals", seed, step));
            for (int i = 0; i < 20; ++i) addRandomFish(rng);
            frame();  // the new fish take their rectangles
            expectSameChoices(rng, 50, fmt::format("seed {} frame {} after additions", seed, step));
            fish_[std::uniform_int_distribution<std::size_t>(0, fish_.size() - 1)(rng)]
                .second->RemoveCollider();
            expectSameChoices(rng, 50, fmt::format("seed {} frame {} after a collider went", seed, step));
        }
    }
}

TEST_F(FishGridBattle, CirclesThatAreNotFiniteAreAnsweredLikeTheWalk) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) addRandomFish(rng);
    frame();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const Circle& c : {Circle{{nan, -500}, 10}, Circle{{1000, nan}, 10}, Circle{{1000, -500}, nan},
                            Circle{{1000, -500}, inf}, Circle{{-inf, -500}, 10}, Circle{{1000, -500}, -inf}})
        EXPECT_EQ(manager->GetBestFishIdInArea(c), linearBest(c))
            << "circle (" << c.center.x << ", " << c.center.y << ") r " << c.radius;
}

TEST_F(FishGridBattle, AResetEmptiesWhatTheGridOffers) {
    std::mt19937 rng(11);
    for (int i = 0; i < 40; ++i) addRandomFish(rng);
    frame();
    manager->Reset();
    fish_.clear();
    expectSameChoices(rng, 100, "after the reset");
}

}  // namespace
