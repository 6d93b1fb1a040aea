/*
 * Checks the maximum, minimum, standard deviation and pairwise equality helpers on vectors, lists
 * and lazy sequences. Tables of cases cover the plain numbers, while captured counters show how
 * often a selector or comparison really runs. The cases with optionals and pointers fix how absent
 * entries rank beside present ones.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utility/collections/Extremes.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Ints = std::vector<int>;

TEST(Extremes, MaxAndMinOrDefault) {
    struct Case {
        Ints source;
        int defaultValue, max, min;
    };
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{}, 7, 7, 7},
        {{3, 1, 2}, 7, 3, 1},
        {{-5, -3}, 0, -3, -5},
    };
    // The default stands in only for an empty source: {-5, -3} with default 0 still has maximum
    // -3, so the default does not compete with the elements.
    for (const auto& c : cases) {
        EXPECT_EQ(MaxOrDefault(c.source, c.defaultValue), c.max);
        EXPECT_EQ(MinOrDefault(c.source, c.defaultValue), c.min);
    }
    EXPECT_EQ(MaxOrDefault(Ints{}), 0);

    int calls = 0;
    auto len = [&](const std::string& s) { return ++calls, static_cast<int>(s.size()); };
    EXPECT_EQ(MaxOrDefault(std::vector<std::string>{}, len), 0);
    // The default is returned as it is, without passing through the selector, so the call count
    // stays at 0.
    EXPECT_EQ(MinOrDefault(std::vector<std::string>{}, len, 9), 9);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(MaxOrDefault(std::vector<std::string>{"ab", "abcd", "a"}, len), 4);

    using Opt = std::optional<int>;
    // Absent entries are skipped, so the minimum below is 2, although std::optional itself orders
    // nullopt before any value.
    EXPECT_EQ(MaxOrDefault(std::vector<Opt>{std::nullopt, 4, std::nullopt, 2}), Opt(4));
    EXPECT_EQ(MinOrDefault(std::vector<Opt>{std::nullopt, 4, 2}), Opt(2));
    // A source that has elements, all of them absent, gives an absent result; the default 5 is for
    // a source with no elements.
    EXPECT_EQ(MaxOrDefault(std::vector<Opt>{std::nullopt, std::nullopt}, Opt(5)), std::nullopt);
    EXPECT_EQ(MaxOrDefault(std::vector<Opt>{}, Opt(5)), Opt(5));
    auto big = std::make_shared<int>(9);
    std::vector<std::shared_ptr<int>> ptrs{std::make_shared<int>(1), nullptr, big};
    EXPECT_EQ(MaxOrDefault(ptrs), big);  // compared by what they point to
}

TEST(Extremes, PopulationStandardDeviation) {
    struct Case {
        std::vector<double> source;
        double expected;
    };
    // The divisor is the count n: the eight values have mean 5 and squared deviations adding up to
    // 32, and the root of 32 / 8 is 2. Dividing by n - 1 would turn the 0.5 for {1, 2} into about
    // 0.71.
    const Case cases[] = {{{2, 4, 4, 4, 5, 5, 7, 9}, 2.0}, {{1, 2}, 0.5}, {{5}, 0}, {{}, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StandardDeviation(c.source), c.expected);
    EXPECT_EQ(StandardDeviation(Ints{2, 4, 4, 4, 5, 5, 7, 9}), 2);
    EXPECT_EQ(StandardDeviation(std::list<float>{1, 2}), 0.5f);
    struct Score {
        int points;
    };
    std::vector<Score> scores{{2}, {4}, {4}, {4}, {5}, {5}, {7}, {9}};
    EXPECT_DOUBLE_EQ(StandardDeviation(scores, [](const Score& s) { return static_cast<double>(s.points); }),
                     2.0);
    EXPECT_EQ(StandardDeviation(scores, [](const Score& s) { return s.points; }), 2);
    // A text that does not convert fails through the conversion.
    EXPECT_ANY_THROW(StandardDeviation(std::vector<std::string>{"1", "x"}));
}

TEST(Extremes, SequenceEqualByPosition) {
    int calls = 0;
    auto eq = [&](int a, int b) { return ++calls, a == b; };
    EXPECT_FALSE(SequenceEqual(Ints{1, 2}, Ints{1, 2, 3}, eq));
    EXPECT_EQ(calls, 0);  // counts differ: no call
    EXPECT_FALSE(SequenceEqual(Ints{1, 2}, Ints{2, 1}, eq));
    EXPECT_TRUE(SequenceEqual(Ints{}, Ints{}, eq));
    EXPECT_TRUE(SequenceEqual(Ints{1, 2}, std::list<int>{1, 2}, eq));

    auto lazy = Enumerable<int>::From({1, 2});
    // The counter restarts here because a lazy sequence has no count to compare up front, so both
    // pairs are tested before the lengths are seen to differ.
    calls = 0;
    EXPECT_FALSE(SequenceEqual(lazy, Ints{1, 2, 3}, eq));
    EXPECT_EQ(calls, 2);  // found when the second still has an element
    EXPECT_FALSE(SequenceEqual(Ints{1, 2, 3}, lazy, eq));
    EXPECT_TRUE(SequenceEqual(lazy, lazy, eq));
    // Two element types; the condition gets the first's element first.
    EXPECT_TRUE(SequenceEqual(Ints{1, 2}, std::vector<std::string>{"1", "2"},
                              [](int a, const std::string& b) { return std::to_string(a) == b; }));
    EXPECT_THROW(SequenceEqual(lazy, lazy, [](int, int) -> bool { throw std::domain_error("c"); }),
                 std::domain_error);
}

}  // namespace
