#include <gtest/gtest.h>

#include <list>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/systems/Enumerable.h"
#include "utility/systems/Generator.h"

namespace {

using namespace RAZoro::Orbit::Tools;

Generator<int> countTo(int n, int& steps) {
    for (int i = 1; i <= n; ++i) {
        ++steps;
        co_yield i;
    }
}

Generator<std::string> failing() {
    co_yield std::string("first");
    throw std::runtime_error("inside");
}

TEST(Generator, RunsOnlyAsFarAsWalkedAndPassesFailuresOut) {
    int steps = 0;
    auto g = countTo(5, steps);
    EXPECT_EQ(steps, 0);
    auto it = g.begin();
    EXPECT_EQ(*it, 1);
    ++it;
    EXPECT_EQ(*it, 2);
    EXPECT_EQ(steps, 2);

    auto f = failing();
    auto fi = f.begin();
    EXPECT_EQ(*fi, "first");
    EXPECT_THROW(++fi, std::runtime_error);
}

TEST(Enumerable, ReIterableAgainstSinglePass) {
    int steps = 0;
    Enumerable<int> again([&steps] { return countTo(3, steps); });
    EXPECT_EQ(steps, 0);  // nothing runs before a walk
    EXPECT_EQ(again.ToList(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(again.ToList(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(steps, 6);

    int once = 0;
    auto single = Enumerable<int>::SinglePass(countTo(3, once));
    auto it = single.begin();
    EXPECT_EQ(*it, 1);
    // A second walk continues where the first stands, then nothing is left.
    EXPECT_EQ(single.ToList(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(single.ToList().empty());

    std::vector<int> source{4, 5};
    auto over = Enumerable<int>::Over(source);
    source.push_back(6);  // a view sees the range as it is when walked
    EXPECT_EQ(over.ToList(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(Enumerable<int>::From({7}).ToList(), std::vector<int>{7});
    EXPECT_TRUE(Enumerable<int>().ToList().empty());
}

TEST(Enumerable, ConceptsTellCollectionsAndListsApart) {
    static_assert(List<std::vector<int>>);
    static_assert(Collection<std::list<int>> && !List<std::list<int>>);
    static_assert(Collection<std::set<int>>);
    static_assert(!Collection<Enumerable<int>>);
}

}  // namespace
