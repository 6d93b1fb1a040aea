/*
 * Checks how two sequences are split into adds (found in first alone), remove (found in second
 * alone) and updates (found in both), with elements matched by equality, by a key or by a
 * condition. The Plus calls go through the same split but report updates as pairs, one element
 * from each side. Expected lists are compared in order, so a change in result order fails these
 * tests just as a wrong element does.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "utility/collections/ChangeComparison.h"

// The condition forms are deprecated for large inputs; they are still tested.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using namespace RAZoro::Orbit::Tools;
using Ints = std::vector<int>;

struct Row {
    std::string name;
    std::string key;
    // Equality covers both fields, so f1 and s1 are unequal although they share k1; the key tests
    // can match them through the selector alone.
    bool operator==(const Row&) const = default;
};
template <class R>
std::vector<std::string> names(const R& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}
using Names = std::vector<std::string>;

TEST(ChangeComparison, EqualityFormTable) {
    struct Case {
        Ints first, second, adds, remove, updates;
    };
    // Results are distinct and in first-seen order. In the first row 1, 2, 2, 3 against 3, 4 gives
    // adds 1, 2 with the repeated 2 listed once, remove 4 and updates 3. In the last row updates
    // follows the order of first, giving 2, 1.
    const Case cases[] = {
        {{1, 2, 2, 3}, {3, 4}, {1, 2}, {4}, {3}},
        {{}, {5, 5, 6}, {}, {5, 6}, {}},
        {{1, 1}, {}, {1}, {}, {}},
        {{2, 1, 2}, {1, 2, 1}, {}, {}, {2, 1}},
    };
    for (const auto& c : cases) {
        auto r = CompareChanges(c.first, c.second);
        EXPECT_EQ(r.adds, c.adds);
        EXPECT_EQ(r.remove, c.remove);
        EXPECT_EQ(r.updates, c.updates);
    }
    // A single-pass sequence is copied once and read as often as needed.
    auto once = Enumerable<int>::SinglePass([]() -> Generator<int> {
        // The lambda captures nothing, so the generator does not depend on the closure object,
        // which is gone once this statement ends.
        co_yield 1;
        co_yield 3;
    }());
    auto r = CompareChanges(once, Ints{3, 4});
    EXPECT_EQ(r.adds, Ints{1});
    EXPECT_EQ(r.updates, Ints{3});
}

TEST(ChangeComparison, PlusPairsWithTheEarlierEqualElement) {
    struct Tagged {
        int id;
        int tag;
        bool operator==(const Tagged& o) const { return id == o.id; }
    };
    std::vector<Tagged> first{{1, 0}, {2, 0}};
    // Tags 7 and 8 both equal id 2, so the tag reveals which of them was paired.
    std::vector<Tagged> second{{2, 7}, {2, 8}, {3, 9}};
    auto ids = [](const Tagged& t) { return t.id; };
    auto r = CompareChangesPlus(first, second, ids);
    ASSERT_EQ(r.updates.size(), 1u);
    EXPECT_EQ(r.updates[0].second.tag, 7);
    Ints plain{1, 2};
    auto p = CompareChangesPlus(plain, Ints{2, 3});
    ASSERT_EQ(p.updates.size(), 1u);
    // The outer parentheses keep the comma in the template arguments from splitting the macro
    // argument.
    EXPECT_EQ(p.updates[0], (UpdatePair<int, int>{2, 2}));
    EXPECT_EQ(p.adds, Ints{1});
    EXPECT_EQ(p.remove, Ints{3});
}

TEST(ChangeComparison, KeyFormTable) {
    std::vector<Row> first{{"f1", "k1"}, {"f2", "k1"}, {"f3", "k2"}};
    std::vector<Row> second{{"s1", "k1"}, {"s2", "k3"}};
    auto key = [](const Row& r) { return r.key; };
    auto r = CompareChanges(first, second, key);
    EXPECT_EQ(names(r.adds), Names{"f3"});
    EXPECT_EQ(names(r.remove), Names{"s2"});
    // Unlike the equality form, the key form keeps both rows of first that share k1.
    EXPECT_EQ(names(r.updates), (Names{"f1", "f2"}));

    auto p = CompareChangesPlus(first, second, key);
    ASSERT_EQ(p.updates.size(), 1u);
    EXPECT_EQ(p.updates[0].first.name, "f1");
    EXPECT_EQ(p.updates[0].second.name, "s1");
    EXPECT_EQ(names(p.adds), Names{"f3"});  // f2 is in no list

    // Two element types, a selector per side; remove grouped by key.
    std::vector<int> ids{1, 2};
    std::vector<Row> old{{"a", "3"}, {"b", "2"}, {"c", "3"}};
    auto two = CompareChanges(
        ids, old, [](int i) { return std::to_string(i); }, [](const Row& r) { return r.key; });
    EXPECT_EQ(two.adds, Ints{1});
    EXPECT_EQ(names(two.remove), (Names{"a", "c"}));
    EXPECT_EQ(two.updates, Ints{2});
    auto none = CompareChanges(std::vector<Row>{}, std::vector<Row>{{"x", "k"}, {"y", "j"}, {"z", "k"}}, key);
    // Grouping places both k rows where k was first seen, so z moves ahead of y.
    EXPECT_EQ(names(none.remove), (Names{"x", "z", "y"}));
}

TEST(ChangeComparison, ConditionFormMatchesGreedily) {
    struct Case {
        std::vector<std::string> first, second;
        Names adds, remove, updates;
    };
    auto sameInitial = [](const std::string& a, const std::string& b) { return a[0] == b[0]; };
    const Case cases[] = {
        {{"a", "a2"}, {"a9"}, {"a2"}, {}, {"a"}},
        {{"b"}, {"s", "s"}, {"b"}, {"s"}, {}},
        {{"a", "b"}, {"b1", "a1"}, {}, {}, {"a", "b"}},
    };
    // A match uses up its element of second: "a" takes "a9", which leaves "a2" for adds. The two
    // unmatched "s" are reported once.
    for (const auto& c : cases) {
        auto r = CompareChanges(c.first, c.second, sameInitial);
        EXPECT_EQ(r.adds, c.adds);
        EXPECT_EQ(r.remove, c.remove);
        EXPECT_EQ(r.updates, c.updates);
    }
    auto p = CompareChangesPlus(Names{"a", "b"}, Names{"b1", "a1"}, sameInitial);
    ASSERT_EQ(p.updates.size(), 2u);
    // "a" passes over "b1" and pairs with "a1", so position does not matter.
    EXPECT_EQ(p.updates[0].second, "a1");
    try {
        // Both lists are empty, so the condition would never be called; the exception has to come
        // from a check made up front.
        CompareChanges(Names{}, Names{}, std::function<bool(const std::string&, const std::string&)>());
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "condition");
    }
    // A failing condition passes through unchanged.
    EXPECT_THROW(
        CompareChanges(Names{"a"}, Names{"b"},
                       [](const std::string&, const std::string&) -> bool { throw std::range_error("c"); }),
        std::range_error);
}

TEST(ChangeComparison, ResultsAreNewLists) {
    Ints first{1, 2}, second{2, 3};
    auto r = CompareChanges(first, second);
    // Changing the result lists must leave the inputs alone, which shows that they share no
    // storage.
    r.adds.push_back(9);
    r.updates.clear();
    EXPECT_EQ(first, (Ints{1, 2}));
    EXPECT_EQ(second, (Ints{2, 3}));
}

}  // namespace
