/*
 * Exercises a locked hash set and two bounded queues, first on one thread and then under
 * contention. The set tests cover membership, set algebra, custom hashing, disposal and walks made
 * during changes, and they use the hash function as a hook to run code in the middle of a set
 * operation. The queue tests contrast a queue that drops one item per Enqueue with one that trims
 * until there is room. Set contents are compared after sorting or through SetEquals, since a hash
 * set promises no order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "utility/collections/ConcurrentHashSet.h"
#include "utility/collections/LimitedQueue.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using namespace RAZoro::Orbit::Tools::Systems;
using Ints = std::vector<int>;

Ints sorted(Ints v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ConcurrentHashSet, MembersAndSetAlgebra) {
    // The repeated 3 is stored once, so four inputs give a count of 3.
    ConcurrentHashSet<int> set(Ints{3, 1, 3, 2});
    EXPECT_EQ(set.Count(), 3);
    EXPECT_TRUE(set.TryAdd(4));
    EXPECT_FALSE(set.TryAdd(4));
    EXPECT_FALSE(set.Add(1));
    EXPECT_EQ(set.Count(), 4);
    EXPECT_TRUE(set.Contains(2));
    EXPECT_TRUE(set.Remove(2));
    EXPECT_FALSE(set.Remove(2));
    EXPECT_FALSE(set.IsReadOnly());

    Ints array(6, 0);
    // The set now holds 1, 3 and 4, which fill slots 2 to 4; slots 0, 1 and 5 must keep their
    // zeros.
    set.CopyTo(array, 2);
    EXPECT_EQ(array[0] + array[1] + array[5], 0);
    EXPECT_EQ(sorted(Ints(array.begin() + 2, array.begin() + 5)), (Ints{1, 3, 4}));
    // Three items starting at index 4 would need slots 4 to 6, but the last slot is 5.
    EXPECT_THROW(set.CopyTo(array, 4), ArgumentException);
    EXPECT_THROW(set.CopyTo(array, -1), ArgumentOutOfRangeException);

    struct Case {
        const char* name;
        bool got, expected;
    };
    ConcurrentHashSet<int> s(Ints{1, 2, 3});
    // The calls run while this table is built, before the changes further down, so each row sees
    // 1, 2, 3. Rows with repeats check that distinct items are counted: 1, 1, 2, 2 has four
    // entries but two distinct values, so the set is still a proper superset.
    const Case tests[] = {
        {"subset of superset", s.IsSubsetOf(Ints{1, 2, 3, 4}), true},
        {"subset of itself", s.IsSubsetOf(Ints{3, 2, 1, 1}), true},
        {"proper subset of itself", s.IsProperSubsetOf(Ints{1, 2, 3, 3}), false},
        {"proper subset", s.IsProperSubsetOf(Ints{1, 2, 3, 4}), true},
        {"superset", s.IsSupersetOf(Ints{1, 1, 2}), true},
        {"proper superset with repeats", s.IsProperSupersetOf(Ints{1, 1, 2, 2}), true},
        {"proper superset of equal", s.IsProperSupersetOf(Ints{1, 2, 3}), false},
        {"overlaps", s.Overlaps(Ints{9, 3}), true},
        {"no overlap", s.Overlaps(Ints{9}), false},
        {"set equals with repeats", s.SetEquals(Ints{3, 3, 2, 1}), true},
        {"set differs", s.SetEquals(Ints{1, 2}), false},
    };
    for (const auto& t : tests) EXPECT_EQ(t.got, t.expected) << t.name;

    // These steps build on each other, so their order matters: each expected list is the starting
    // point of the next call.
    s.UnionWith(Ints{3, 4});
    EXPECT_EQ(sorted(s.ToArray()), (Ints{1, 2, 3, 4}));
    s.IntersectWith(Ints{2, 3, 4, 5});
    EXPECT_EQ(sorted(s.ToArray()), (Ints{2, 3, 4}));
    s.ExceptWith(Ints{4});
    EXPECT_EQ(sorted(s.ToArray()), (Ints{2, 3}));
    // 3 is in both and goes away, while 5 is new and is added. The second 5 must not toggle it out
    // again, which would leave just 2.
    s.SymmetricExceptWith(Ints{3, 5, 5});
    EXPECT_EQ(sorted(s.ToArray()), (Ints{2, 5}));
    s.Clear();
    EXPECT_EQ(s.Count(), 0);

    // Round trip through JSON; the set still holds 1, 3 and 4 from the first part of the test.
    nlohmann::json j = set;
    ConcurrentHashSet<int> back;
    from_json(j, back);
    EXPECT_TRUE(back.SetEquals(set.ToArray()));
}

TEST(ConcurrentHashSet, ComparerRulesAndReentry) {
    struct Fold {
        std::size_t operator()(const std::string& s) const {
            std::string l = s;
            // The cast to unsigned char is needed because tolower is undefined for negative char
            // values other than EOF.
            for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return std::hash<std::string>{}(l);
        }
    };
    struct FoldEq {
        // Equality is derived from the same folded hash, so items that compare equal also hash
        // alike, as a hash table requires.
        bool operator()(const std::string& a, const std::string& b) const { return Fold{}(a) == Fold{}(b); }
    };
    ConcurrentHashSet<std::string, Fold, FoldEq> set(std::vector<std::string>{"a", "A", "b"});
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.Contains("B"));

    // A comparer that asks the same set on the same thread does not deadlock.
    ConcurrentHashSet<int, std::function<std::size_t(int)>, std::equal_to<int>>* self = nullptr;
    int reentered = 0;
    std::function<std::size_t(int)> hash = [&](int v) {
        // The null check covers hash calls made before self is set. Count is never negative here,
        // so the comparison adds one for each nested call.
        if (self) reentered += self->Count() >= 0;
        return std::hash<int>{}(v);
    };
    ConcurrentHashSet<int, std::function<std::size_t(int)>, std::equal_to<int>> watched({hash, {}});
    self = &watched;
    watched.Add(1);
    EXPECT_TRUE(watched.Contains(1));
    // Add and Contains each hash the value at least once; the lower bound leaves room for further
    // hash calls.
    EXPECT_GE(reentered, 2);
}

TEST(ConcurrentHashSet, QueriesWaitForAChangeInProgress) {
    std::atomic<bool> inside{false}, release{false}, done{false};
    std::function<std::size_t(int)> hash = [&](int v) {
        // Only 42 blocks, so the reader's query for 1 can be held up by the lock alone and not by
        // this loop.
        if (v == 42) {
            inside = true;
            while (!release) std::this_thread::yield();
        }
        return std::hash<int>{}(v);
    };
    ConcurrentHashSet<int, std::function<std::size_t(int)>, std::equal_to<int>> set({hash, {}});
    std::thread writer([&] { set.Add(42); });
    while (!inside) std::this_thread::yield();
    std::thread reader([&] {
        // done becomes true only if Count sees the finished addition of 42.
        set.IsSubsetOf(Ints{1});
        done = set.Count() == 1;
    });
    // Gives the reader time to run into the lock. A reader that starts late also leaves done
    // false, so a slow machine does not fail the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());  // still waiting for the writer's lock
    // The release has to come before the joins, since the writer spins until it is set.
    release = true;
    writer.join();
    reader.join();
    EXPECT_TRUE(done.load());
}

TEST(ConcurrentHashSet, DisposeFailsLockedOperationsButKeepsTheWalk) {
    ConcurrentHashSet<int> set(Ints{1, 2});
    set.Dispose();
    // A second Dispose is allowed and does nothing visible.
    set.Dispose();
    EXPECT_THROW(set.Add(3), ObjectDisposedException);
    EXPECT_THROW(set.Count(), ObjectDisposedException);
    EXPECT_THROW(set.IsSubsetOf(Ints{}), ObjectDisposedException);
    EXPECT_FALSE(set.IsReadOnly());
    Ints seen;
    // Walking does not fail after disposal, unlike Count or Add, and still yields the items held
    // at that time.
    for (int v : set) seen.push_back(v);
    EXPECT_EQ(sorted(seen), (Ints{1, 2}));
}

TEST(ConcurrentHashSet, ContentionKeepsEveryDistinctItem) {
    ConcurrentHashSet<int> set;
    std::atomic<int> added{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (set.TryAdd(i)) ++added;  // every thread adds the same items
                if (i % 7 == t) set.Contains(i);
                if (i % 100 == 0) {
                    // n counts the items seen, as all of them are at least 0. This thread has
                    // already tried to add 0 and nothing is removed, so a walk finds at least one
                    // item.
                    int n = 0;
                    for (int v : set) n += v >= 0;  // walks during changes never fail
                    EXPECT_GT(n, 0);
                }
            }
        });
    for (auto& th : threads) th.join();
    // Four threads make 8000 attempts on 2000 distinct values; exactly one attempt per value may
    // report success.
    EXPECT_EQ(added.load(), 2000);
    EXPECT_EQ(set.Count(), 2000);
}

TEST(LimitedQueues, LimitedQueueDropsOneOldestPerEnqueue) {
    LimitedQueue<int> q(3);
    for (int i = 1; i <= 5; ++i) q.Enqueue(i);
    EXPECT_EQ(q.ToArray(), (Ints{3, 4, 5}));
    q.Limit(1);  // lowered below the count: the count stays
    // Three items are held against a limit of 1, yet one Enqueue drops just the 3 and adds 6, so
    // the count stays at 3.
    q.Enqueue(6);
    EXPECT_EQ(q.ToArray(), (Ints{4, 5, 6}));
    EXPECT_EQ(q.Dequeue(), 4);
    EXPECT_EQ(q.Peek(), 5);

    LimitedQueue<int> zero(0);
    EXPECT_THROW(zero.Enqueue(1), InvalidOperationException);  // empty, nothing to drop
    EXPECT_EQ(zero.Count(), 0);
    LimitedQueue<int> lowered(2);
    lowered.Enqueue(1);
    lowered.Limit(0);
    lowered.Enqueue(2);  // a non-empty queue drops one and adds
    EXPECT_EQ(lowered.ToArray(), Ints{2});
    EXPECT_THROW(LimitedQueue<int>(-1), ArgumentOutOfRangeException);
}

TEST(LimitedQueues, ConcurrentLimitedQueueTrimsBelowTheLimit) {
    auto q = ConcurrentLimitedQueue<int>::FromList(Ints{1, 2, 3});
    EXPECT_EQ(q.Limit(), 3);
    q.Enqueue(4);
    EXPECT_EQ(q.ToArray(), (Ints{2, 3, 4}));
    q.Limit(1);
    // Here the limit is enforced in one call: 2, 3 and 4 are all removed before 5 goes in.
    q.Enqueue(5);
    EXPECT_EQ(q.ToArray(), Ints{5});

    // No room at all is refused, not spun on, and changes nothing.
    auto empty = ConcurrentLimitedQueue<int>::FromList(Ints{});
    EXPECT_EQ(empty.Limit(), 0);
    EXPECT_THROW(empty.Enqueue(1), InvalidOperationException);
    ConcurrentLimitedQueue<int> full(Ints{7, 8});
    full.Limit(-1);
    EXPECT_THROW(full.Enqueue(9), InvalidOperationException);
    EXPECT_EQ(full.ToArray(), (Ints{7, 8}));

    // Producers and consumers together: the count ends within the bound once they stop.
    ConcurrentLimitedQueue<int> shared(16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                shared.Enqueue(i);
                int v;
                if (i % 3 == 0) shared.TryDequeue(v);
            }
        });
    for (auto& th : threads) th.join();
    // The slack is one item per thread, as trimming and adding by different threads can
    // interleave. The single Enqueue that follows runs alone and must bring the count back within
    // 16.
    EXPECT_LE(shared.Count(), 16 + 4);
    shared.Enqueue(0);
    EXPECT_LE(shared.Count(), 16);
}

}  // namespace
