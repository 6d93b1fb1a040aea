/*
 * Checks the distinct, intersect and except helpers that compare elements by key, by condition or
 * with a custom comparer. Most cases walk one result twice, because some forms use up their key
 * set on the first walk and others start afresh. Further cases fix what is evaluated at the call,
 * what waits for the walk, and in which order the results appear.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "utility/collections/SetOperations.h"

namespace {

using namespace RAZoro::Orbit::Tools;

// Equality covers both fields, so "a1" and "a2" with key "a" are different items, and they match
// each other only through a key selector or a condition.
struct Item {
    std::string name;
    std::string key;
    bool operator==(const Item&) const = default;
};
// Walks the sequence once and collects the names, so each call in the tests below counts as one
// walk.
std::vector<std::string> names(const Enumerable<Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.name);
    return out;
}
const auto byKey = [](const Item& i) { return i.key; };
using Names = std::vector<std::string>;

TEST(SetOperations, DistinctByIsSinglePass) {
    std::vector<Item> items{{"a", "1"}, {"b", "2"}, {"c", "1"}, {"d", "3"}};
    int calls = 0;
    auto distinct = DistinctBy(items, [&](const Item& i) { return ++calls, i.key; });
    EXPECT_EQ(calls, 0);  // lazy
    // "c" is dropped because "a" already used key "1".
    EXPECT_EQ(names(distinct), (Names{"a", "b", "d"}));
    EXPECT_EQ(names(distinct), Names{});  // the key set is already full
    try {
        // The result is discarded here, so the exception shows that an empty selector is refused
        // at the call, not on the first walk.
        DistinctBy(items, std::function<std::string(const Item&)>());
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "keySelector");
    }
}

TEST(SetOperations, IntersectByForms) {
    std::vector<Item> first{{"a1", "a"}, {"b1", "b"}, {"a2", "a"}};
    std::vector<Item> second{{"s", "a"}};
    // The selector is applied to both sides, and each shared key gives one element: "a1" takes key
    // "a", so "a2" is left out.
    auto elements = IntersectBy(first, second, byKey);
    EXPECT_EQ(names(elements), Names{"a1"});
    EXPECT_EQ(names(elements), Names{"a1"});  // a key set per walk

    // The second argument holds keys instead of elements. A match removes its key, so "a2" finds
    // nothing, and neither does the second walk.
    auto keys = IntersectBy(first, std::vector<std::string>{"a"}, byKey);
    EXPECT_EQ(names(keys), Names{"a1"});
    EXPECT_EQ(names(keys), Names{});  // the key was used up

    int tests = 0;
    // A condition with two parameters tests pairs and tracks no keys, so both elements with key
    // "a" pass on each walk.
    auto cond =
        IntersectBy(first, second, [&](const Item& f, const Item& s) { return ++tests, f.key == s.key; });
    EXPECT_EQ(tests, 0);
    EXPECT_EQ(names(cond), (Names{"a1", "a2"}));  // duplicates kept
    EXPECT_EQ(names(cond), (Names{"a1", "a2"}));
    // With no second elements there is no pair to test, so even a condition that is true for any
    // pair lets nothing through.
    EXPECT_TRUE(IntersectBy(first, std::vector<Item>{}, [](const Item&, const Item&) { return true; })
                    .ToList()
                    .empty());

    // Same key and element type: ByKeys selects the key form.
    std::vector<int> nums{1, 2, 3, 1};
    auto ident = [](int v) { return v; };
    EXPECT_EQ(IntersectBy(nums, std::vector<int>{1, 1}, ident).ToList(), std::vector<int>{1});
    auto usedUp = IntersectBy(nums, ByKeys(std::vector<int>{1}), ident);
    EXPECT_EQ(usedUp.ToList(), std::vector<int>{1});
    // The empty second walk shows that the key form ran; the element form would have given 1
    // again.
    EXPECT_TRUE(usedUp.ToList().empty());
    try {
        IntersectBy(first, second, std::function<std::string(const Item&)>());
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "keySelector");
    }
}

TEST(SetOperations, ExceptByForms) {
    std::vector<Item> first{{"x1", "x"}, {"y1", "y"}, {"x2", "x"}};
    // A yielded key joins the excluded ones. That drops "x2" after "x1" and leaves nothing for the
    // second walk.
    auto keys = ExceptBy(first, std::vector<std::string>{"y"}, byKey);
    EXPECT_EQ(names(keys), Names{"x1"});
    EXPECT_EQ(names(keys), Names{});

    std::vector<Item> second{{"s", "y"}};
    // With elements on the second side, duplicates are kept and the result can be walked again.
    auto lookup = ExceptBy(first, second, byKey);
    first.push_back({"x3", "x"});  // made at call: not seen
    EXPECT_EQ(names(lookup), (Names{"x1", "x2"}));
    EXPECT_EQ(names(lookup), (Names{"x1", "x2"}));

    std::vector<Item> grouped{{"a1", "a"}, {"b1", "b"}, {"a2", "a"}};
    // The lookup groups elements by key in order of first appearance, so "a2" moves ahead of "b1".
    // The condition form below keeps the source order.
    EXPECT_EQ(names(ExceptBy(grouped, std::vector<Item>{}, byKey)), (Names{"a1", "a2", "b1"}));

    auto cond = ExceptBy(grouped, second, [](const Item& f, const Item& s) { return f.key == s.key; });
    EXPECT_EQ(names(cond), (Names{"a1", "b1", "a2"}));
    EXPECT_EQ(names(ExceptBy(grouped, std::vector<Item>{}, [](const Item&, const Item&) { return true; })),
              (Names{"a1", "b1", "a2"}));
}

TEST(SetOperations, ComparerFormsMatchTheDefaultWhenGivenNone) {
    std::vector<std::string> first{"Apple", "apple", "Berry"};
    auto lower = [](const std::string& s) {
        std::string out = s;
        for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // The hash and the equality use the same folding, so strings that compare equal also hash
    // alike, as an unordered set requires.
    struct CaseHash {
        std::function<std::string(const std::string&)> fold;
        std::size_t operator()(const std::string& s) const { return std::hash<std::string>{}(fold(s)); }
    };
    struct CaseEq {
        std::function<std::string(const std::string&)> fold;
        bool operator()(const std::string& a, const std::string& b) const { return fold(a) == fold(b); }
    };
    EqualityComparer<std::string, CaseHash, CaseEq> caseless{{lower}, {lower}};
    auto ident = [](const std::string& s) { return s; };
    // "APPLE" matches "Apple" and is used up, so "apple" finds no key left.
    EXPECT_EQ(IntersectBy(first, ByKeys(std::vector<std::string>{"APPLE"}), ident, caseless).ToList(),
              std::vector<std::string>{"Apple"});
    EXPECT_TRUE(IntersectBy(first, ByKeys(std::vector<std::string>{"APPLE"}), ident).ToList().empty());
    // "Berry" is excluded by its folded key. "Apple" then adds its own key, which also drops
    // "apple".
    EXPECT_EQ(ExceptBy(first, ByKeys(std::vector<std::string>{"BERRY"}), ident, caseless).ToList(),
              std::vector<std::string>{"Apple"});
}

TEST(SetOperations, IntersectAllFolds) {
    using Seqs = std::vector<std::vector<int>>;
    struct Case {
        Seqs source;
        std::vector<int> expected;
    };
    // With two or more sequences, duplicates go and the order of the first sequence stays: {3, 1,
    // 2, 3} against {3, 2} and {2, 3, 4} gives {3, 2}.
    const Case cases[] = {
        {{{1, 1, 2}}, {1, 1, 2}},  // one inner sequence comes back untouched
        {{{1, 1, 2}, {2, 1}}, {1, 2}},
        {{{3, 1, 2, 3}, {3, 2}, {2, 3, 4}}, {3, 2}},
        {{{1, 2}, {}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(IntersectAll(c.source).ToList(), c.expected);
    // Without a first sequence the fold has nothing to start from, so the call itself throws.
    EXPECT_THROW(IntersectAll(Seqs{}), InvalidOperationException);

    std::vector<std::vector<Item>> items{{{"a1", "a"}, {"b1", "b"}, {"a2", "a"}}, {{"z", "a"}}};
    auto byKeyAll = IntersectAll(items, byKey);
    // The keys of "a1" and "z" match, and the element returned is the one from the first sequence.
    EXPECT_EQ(names(byKeyAll), Names{"a1"});
    EXPECT_EQ(names(byKeyAll), Names{"a1"});  // re-enumerable

    // Inner Enumerables are re-read on every walk.
    std::vector<int> live{1, 2};
    // From holds its own values, while Over refers to the vector, which is why the 3 pushed later
    // appears on the next walk.
    std::vector<Enumerable<int>> seqs{Enumerable<int>::From({1, 2, 3}), Enumerable<int>::Over(live)};
    auto folded = IntersectAll(seqs);
    EXPECT_EQ(folded.ToList(), (std::vector<int>{1, 2}));
    live.push_back(3);
    EXPECT_EQ(folded.ToList(), (std::vector<int>{1, 2, 3}));
}

}  // namespace
