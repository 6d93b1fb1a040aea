/*
 * Checks a concurrent dictionary that accepts an absent key and answers a miss with a fallback
 * value. The first two tests run on one thread and fix the results of single operations, writes by
 * condition and conversions. The last two start threads, one to show that compare-and-set loses no
 * update, the other to show that writes by condition work while other keys come and go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "utility/collections/NullableConcurrentDictionary.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using namespace RAZoro::Orbit::Tools::Systems;
using Name = std::optional<std::string>;

TEST(NullableConcurrentDictionary, SingleKeyOperations) {
    NullableConcurrentDictionary<Name, int> d(Fallback(7));
    EXPECT_EQ(d.Get(Name("x")), 7);
    int v = -1;
    EXPECT_FALSE(d.TryGetValue(Name("x"), v));
    // A failed TryGetValue overwrites the output with int's default 0, not with the fallback 7
    // that Get returns.
    EXPECT_EQ(v, 0);

    EXPECT_TRUE(d.TryAdd(std::nullopt, 1));
    EXPECT_FALSE(d.TryAdd(std::nullopt, 2));
    EXPECT_EQ(d.Get(std::nullopt), 1);
    d.Set(std::nullopt, 3);
    EXPECT_EQ(d.Get(std::nullopt), 3);

    struct Case {
        Name key;
        int value, comparison;
        bool result;
        std::optional<int> after;
    };
    d.Set(Name("a"), 10);
    // The rows run in order on one dictionary: 99 does not match the stored 10, so nothing
    // changes, then 10 matches and becomes 11. The missing key fails even with comparison 0, the
    // value a failed read hands out, and is not inserted.
    const Case updates[] = {
        {Name("a"), 11, 99, false, 10},
        {Name("a"), 11, 10, true, 11},
        {Name("missing"), 1, 0, false, std::nullopt},
    };
    for (const auto& c : updates) {
        EXPECT_EQ(d.TryUpdate(c.key, c.value, c.comparison), c.result);
        int now = 0;
        EXPECT_EQ(d.TryGetValue(c.key, now), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(now, *c.after);
        }
    }

    EXPECT_TRUE(d.TryRemove(std::nullopt, v));
    EXPECT_EQ(v, 3);
    // A removal that finds nothing also resets the output, here from 3 to 0.
    EXPECT_FALSE(d.TryRemove(std::nullopt, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(d.ContainsKey(std::nullopt));
    using Dict = NullableConcurrentDictionary<int, int>;
    EXPECT_THROW(Dict(0, 10), ArgumentOutOfRangeException);
    EXPECT_THROW(Dict(4, -1), ArgumentOutOfRangeException);
}

TEST(NullableConcurrentDictionary, ConditionFormsAndConversions) {
    NullableConcurrentDictionary<std::string, int> d(Fallback(-1));
    for (int i = 0; i < 5; ++i) d.Set("k" + std::to_string(i), i);
    EXPECT_EQ(d.GetWhereKey([](const std::string& k) { return k == "k3"; }), 3);
    EXPECT_EQ(d.GetWhere([](const std::string&, int v) { return v > 10; }), -1);
    // This changes k3 and k4, whose values 3 and 4 pass. The next write matches no key and adds
    // none, so the count stays 5.
    d.SetWhereValue([](int v) { return v >= 3; }, 0);
    d.SetWhereKey([](const std::string&) { return false; }, 9);
    EXPECT_EQ(d.Count(), 5);
    EXPECT_EQ(d.Get("k4"), 0);

    std::unordered_map<std::string, int> plain{{"a", 1}};
    using Dict = NullableConcurrentDictionary<std::string, int>;
    EXPECT_EQ(Dict::FromDictionary(plain).Get("a"), 1);
    EXPECT_EQ(d.ToConcurrentDictionary().Count(), 5);
    NullableConcurrentDictionary<Name, int> withNull;
    withNull.Set(std::nullopt, 1);
    EXPECT_THROW(withNull.ToConcurrentDictionary(), ArgumentNullException);
}

TEST(NullableConcurrentDictionary, CompareAndSetUnderContention) {
    // Four threads raise one counter by TryUpdate loops: no increment is lost.
    NullableConcurrentDictionary<std::string, int> d;
    // The key must exist before the threads start: TryUpdate fails on a missing key, so the loops
    // below could not end without it.
    d.TryAdd("n", 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // A thread that loses the race gets false from TryUpdate and reads the counter
                // again, so each of its 1000 rounds adds exactly one.
                int seen = 0;
                do {
                    d.TryGetValue("n", seen);
                } while (!d.TryUpdate("n", seen + 1, seen));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(d.Get("n"), 4000);
}

TEST(NullableConcurrentDictionary, WriteByConditionWhileOthersWrite) {
    NullableConcurrentDictionary<int, int> d;
    for (int i = 0; i < 200; ++i) d.Set(i, i);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&, t] {
            int i = 0;
            while (!stop) {
                // Adding t to a multiple of 3 gives each writer its own keys, from 1000 to 1899.
                // The removal takes the key added ten rounds earlier, so the keys 0 to 199 checked
                // at the end are not touched.
                const int key = 1000 + (i++ % 300) * 3 + t;
                d.TryAdd(key, key);
                int gone;
                d.TryRemove(key - 30, gone);
            }
        });
    for (int round = 0; round < 50; ++round) {
        d.SetWhereValue([](int v) { return v % 2 == 0; }, 1);
        // No key is negative, so the condition finds no match to stop at while the writers change
        // the dictionary.
        d.GetWhereKey([](int k) { return k < 0; });
    }
    // The flag must be set before the joins, since the writers loop until they see it.
    stop = true;
    for (auto& th : writers) th.join();
    for (int i = 0; i < 200; i += 2) EXPECT_EQ(d.Get(i), 1);
}

}  // namespace
