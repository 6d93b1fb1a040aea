/*
 * Checks the helpers that add to, filter, reorder and convert containers and lazy sequences. A
 * counting sequence and one that throws when read show when a source is walked, which separates
 * work done at the call from work done on each walk. Container forms change their argument in
 * place and return it, while sequence forms leave the source alone. The last test covers iterators
 * that outlive the temporary sequence they came from.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/collections/Concurrent.h"
#include "utility/collections/SequenceExtensions.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Strings = std::vector<std::string>;

// A sequence that counts its walks and the items it hands out.
struct Counted {
    // The generator copies these pointers, so its counts can be read here, and they stay valid
    // even if a sequence outlives this object.
    std::shared_ptr<int> walks = std::make_shared<int>(0);
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    Enumerable<int> seq(std::vector<int> items) const {
        return Enumerable<int>([w = walks, r = reads, items]() -> Generator<int> {
            // This runs when a walk begins, not when the sequence is built, so a count of 0 proves
            // that a call was lazy.
            ++*w;
            for (int v : items) {
                ++*r;
                co_yield v;
            }
        });
    }
};

// A sequence that fails as soon as it is read, so passing it proves that a helper left its values
// alone. The unreachable co_return makes the lambda a coroutine; without it the lambda would be an
// ordinary function that throws when called.
Enumerable<int> explodes() {
    return Enumerable<int>([]() -> Generator<int> {
        throw std::logic_error("values read");
        co_return;
    });
}

TEST(AddingExtensions, ConditionFormsNeverReadValuesWhenFalse) {
    std::vector<int> list{1};
    int asked = 0;
    // The condition is asked once even though nothing is added, and the result refers to the same
    // list.
    auto& same = AddRangeIf(
        list, [&] { return ++asked, false; }, explodes());
    EXPECT_EQ(&same, &list);
    EXPECT_EQ(asked, 1);
    AddRangeIf(list, false, explodes());
    ConcurrentBag<int> bag;
    AddRangeIf(bag, false, explodes());
    ConcurrentQueue<int> queue;
    AddRangeIf(
        queue, [] { return false; }, explodes());
    EXPECT_EQ(list, std::vector<int>{1});
    EXPECT_EQ(bag.Count() + queue.Count(), 0);

    Counted c;
    AddRangeIf(list, true, c.seq({2, 3}));
    AddRangeIf(
        queue, [] { return true; }, c.seq({4}));
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.ToArray(), std::vector<int>{4});
    // One walk comes from the list call and one from the queue call, so each source was read
    // exactly once.
    EXPECT_EQ(*c.walks, 2);
}

TEST(AddingExtensions, PerItemPredicateAndTargets) {
    std::vector<std::string> calls;
    std::vector<int> list;
    // A condition that takes an item is tested on each value, unlike the conditions without
    // parameters above, which decide for the whole call.
    AddRangeIf(list, [&](int v) { return v % 2 == 1; }, {1, 2, 3, 4, 5});
    EXPECT_EQ(list, (std::vector<int>{1, 3, 5}));

    ConcurrentBag<int> bag;
    ConcurrentQueue<int> queue;
    AddRange(bag, {1, 2});
    AddRange(queue, std::vector<int>{3, 4});
    AddRangeIf(queue, [](int v) { return v > 5; }, {5, 6});
    EXPECT_EQ(bag.Count(), 2);
    EXPECT_EQ(queue.ToArray(), (std::vector<int>{3, 4, 6}));

    std::list<std::string> names{"b"};
    // The target is looked up again for each item: the first "a" goes in, and the second is then
    // found there and skipped, as is "b".
    AddRangeIfNotContains(names, {"a", "a", "b"});
    EXPECT_EQ(names, (std::list<std::string>{"b", "a"}));
    std::set<int> set{1};
    AddRange(set, {2, 1});
    EXPECT_EQ(set, (std::set<int>{1, 2}));
}

TEST(AddingExtensions, AppendIfInPlaceAndOnSequences) {
    std::vector<int> list{1};
    // On a container the value is added in place and the same object comes back. The sequence form
    // further down returns a new sequence instead.
    EXPECT_EQ(&AppendIf(list, true, 2), &list);
    AppendIf(
        list, [] { return false; }, 3);
    EXPECT_EQ(list, (std::vector<int>{1, 2}));

    Counted c;
    auto source = c.seq({1, 2});
    int asked = 0;
    auto same = AppendIf(
        source, [&] { return ++asked, false; }, 9);
    auto more = AppendIf(source, true, 9);
    EXPECT_EQ(asked, 1);  // at call, not per walk
    EXPECT_EQ(*c.walks, 0);
    EXPECT_EQ(same.ToList(), (std::vector<int>{1, 2}));
    EXPECT_EQ(*c.walks, 1);  // the source itself, walked
    EXPECT_EQ(more.ToList(), (std::vector<int>{1, 2, 9}));
    // The extra 9 belongs to the new sequence only; the source still yields its own two items.
    EXPECT_EQ(source.ToList(), (std::vector<int>{1, 2}));
}

TEST(FilteringExtensions, WhereIfRemoveWhereForEachAsNotNull) {
    Counted c;
    auto source = c.seq({1, 2, 3, 4});
    int asked = 0;
    // With a false condition the filter is not applied, so all four items come through although
    // the predicate rejects each one.
    auto all = WhereIf(
        source, [&] { return ++asked, false; }, [](int) { return false; });
    auto even = WhereIf(source, true, [](int v) { return v % 2 == 0; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(*c.walks, 0);
    EXPECT_EQ(all.ToList(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(even.ToList(), (std::vector<int>{2, 4}));
    // Walking again gives the same items, because the filter reads the source afresh.
    EXPECT_EQ(even.ToList(), (std::vector<int>{2, 4}));
    EXPECT_EQ(WhereIf(std::vector<int>{5, 6}, true, [](int v) { return v > 5; }).ToList(),
              std::vector<int>{6});

    Strings items{"a", "b", "a", "c"};
    RemoveWhere(items, [](const std::string& s) { return s == "a"; });
    EXPECT_EQ(items, (Strings{"b", "c"}));
    std::vector<int> bad{1, 2, 3};
    // The predicate accepts 1 before it throws on 2, so removing items during the walk would
    // already have lost the 1.
    EXPECT_THROW(RemoveWhere(bad,
                             [](int v) -> bool {
                                 if (v == 2) throw std::runtime_error("x");
                                 return true;
                             }),
                 std::runtime_error);
    EXPECT_EQ(bad, (std::vector<int>{1, 2, 3}));  // nothing removed before the walk ended

    int sum = 0;
    ForEach(source, [&](int v) { sum += v; });
    EXPECT_EQ(sum, 10);

    std::shared_ptr<std::vector<int>> none;
    auto present = std::make_shared<std::vector<int>>(std::vector<int>{1});
    // A null pointer becomes an empty container that can be used at once. A pointer that is set
    // comes back as the same pointer, not as a copy of its contents.
    EXPECT_TRUE(AsNotNull(none)->empty());
    EXPECT_EQ(AsNotNull(present), present);
    EXPECT_TRUE(AsNotNull(std::optional<Enumerable<int>>()).ToList().empty());
}

TEST(PositionExtensions, ChangeIndexVectors) {
    struct Case {
        Strings list;
        std::string item;
        int index;
        Strings expected;
    };
    // The index is clamped to the existing positions, so 10 moves "x" last and -5 moves "z" first.
    // An item not in the list is inserted under the same clamp: "w" with index 10 lands at
    // position 2, before "z".
    const Case cases[] = {
        {{"x", "y", "z"}, "x", 10, {"y", "z", "x"}},
        {{"x", "y", "z"}, "z", -5, {"z", "x", "y"}},
        {{"x", "y", "z"}, "y", 1, {"x", "y", "z"}},
        {{"x", "y", "z"}, "w", 10, {"x", "y", "w", "z"}},  // never after the last old element
        {{"x"}, "x", 3, {"x"}},
    };
    for (const auto& c : cases) {
        auto list = c.list;
        EXPECT_EQ(&ChangeIndex(list, c.item, c.index), &list);
        EXPECT_EQ(list, c.expected) << c.item << " to " << c.index;
    }
    Strings list{"x", "y", "z"};
    // This form moves the element that passes the condition. When none passes, as in the next
    // call, the list stays as it is, since there is no item to insert.
    ChangeIndex(
        list, [](const std::string& s) { return s == "y"; }, 0);
    EXPECT_EQ(list, (Strings{"y", "x", "z"}));
    ChangeIndex(
        list, [](const std::string&) { return false; }, 0);
    EXPECT_EQ(list, (Strings{"y", "x", "z"}));

    Strings empty;
    // An empty list has no position to clamp to, so the call throws, and it does so before
    // inserting anything.
    EXPECT_THROW(ChangeIndex(empty, std::string("a"), 0), ArgumentOutOfRangeException);
    EXPECT_TRUE(empty.empty());
    std::vector<std::shared_ptr<int>> ptrs{std::make_shared<int>(1)};
    try {
        // A null item is refused under the name of its parameter. FAIL below ends the test if
        // nothing is thrown.
        ChangeIndex(ptrs, std::shared_ptr<int>(), 0);
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "item");
    }
}

TEST(PositionExtensions, InsertAfterVectors) {
    auto xz = [](const std::string& s) { return s == "x" || s == "z"; };
    Strings list{"x", "y", "z"};
    // The value goes in after each match, so "x" and "z" give two insertions.
    InsertAfter(list, xz, "v");
    EXPECT_EQ(list, (Strings{"x", "v", "y", "z", "v"}));
    Strings none{"y"};
    InsertAfter(none, xz, "v");
    EXPECT_EQ(none, Strings{"y"});  // never appended for lack of a match
    // Both elements match and the inserted value matches too, so testing the copies again would
    // keep adding more.
    Strings self{"v", "v"};
    InsertAfter(
        self, [](const std::string& s) { return s == "v"; }, "v");
    EXPECT_EQ(self.size(), 4u);  // inserted copies are not tested again

    struct Case {
        int index;
        Strings expected;
    };
    // Index 2 is the last element, so the value is appended after it. Indexes 3 and -1 lie outside
    // the list and change nothing; they are not clamped as in ChangeIndex.
    const Case cases[] = {
        {0, {"x", "v", "y", "z"}}, {2, {"x", "y", "z", "v"}}, {3, {"x", "y", "z"}}, {-1, {"x", "y", "z"}}};
    for (const auto& c : cases) {
        Strings l{"x", "y", "z"};
        InsertAfter(l, c.index, "v");
        EXPECT_EQ(l, c.expected) << c.index;
    }
}

TEST(ConversionExtensions, HashSetQueueSortedSet) {
    std::vector<std::string> words{"bb", "a", "cc", "a"};
    // The four words have lengths 2, 1, 2 and 1, so only two distinct values remain.
    auto lengths = ToHashSet(words, [](const std::string& s) { return s.size(); });
    EXPECT_EQ(lengths.size(), 2u);
    auto q = ToQueue(words);
    EXPECT_EQ(q.front(), "bb");
    EXPECT_EQ(q.size(), 4u);
    // The queue keeps order and duplicates, so its last entry is the length of the final "a".
    auto lq = ToQueue(words, [](const std::string& s) { return s.size(); });
    EXPECT_EQ(lq.back(), 1u);

    auto sorted = ToSortedSet(words);
    EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.end()), (Strings{"a", "bb", "cc"}));
    // The comparer also decides which elements count as equal: "cc" is as long as "bb", which came
    // first, so it is dropped.
    auto byLength =
        ToSortedSet(words, [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    EXPECT_EQ(std::vector<std::string>(byLength.begin(), byLength.end()), (Strings{"a", "bb"}));
    auto firstChars = ToSortedSet(
        words, [](const std::string& s) { return s[0]; }, std::greater<>());
    EXPECT_EQ(std::string(firstChars.begin(), firstChars.end()), "cba");
}

TEST(RandomOrder, EveryWalkIsAPermutationDrawnAfresh) {
    std::vector<int> items(50);
    for (int i = 0; i < 50; ++i) items[i] = i;
    // If this second ordering ruled, each walk would give the same descending list and the set of
    // orders would hold one entry.
    auto shuffled = OrderByRandom(items).ThenBy([](int v) { return -v; });
    std::set<std::vector<int>> orders;
    for (int walk = 0; walk < 5; ++walk) {
        auto order = shuffled.ToList();
        auto sorted = order;
        // Sorting a copy and comparing it with the input shows that no element was lost or
        // doubled.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, items);
        orders.insert(order);
    }
    // Two walks may draw the same order, so the test asks only that the five are not all alike.
    // With 50 elements such a repeat is practically impossible.
    EXPECT_GT(orders.size(), 1u);
    Enumerable<int> asSequence = shuffled;
    EXPECT_EQ(asSequence.ToList().size(), 50u);
}

}  // namespace

namespace {
using namespace RAZoro::Orbit::Tools;

// The walk of a temporary sequence outlives it: the iterator keeps what the generator refers to.
TEST(SequenceLifetime, IteratorOfATemporarySequenceStaysValid) {
    // The temporary is destroyed at the end of this statement, before the loop first reads through
    // the iterator.
    auto it = Enumerable<std::string>::From({"alpha", "beta"}).begin();
    std::vector<std::string> seen;
    for (; it != std::default_sentinel; ++it) seen.push_back(*it);
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "beta"}));
    // Here both the vector and the sequence built over it are temporaries, so the iterator has to
    // keep the vector's elements available as well.
    auto walked = WhereIf(std::vector<int>{1, 2, 3}, true, [](int v) { return v != 2; }).begin();
    EXPECT_EQ(*walked, 1);
    ++walked;
    EXPECT_EQ(*walked, 3);
}
}  // namespace
