/*
 * Checks the single-threaded dictionary that treats an absent key as an ordinary key and returns a
 * fallback on a miss without storing it. The tests go from plain reads and writes to reads and
 * writes by condition, then to conversions and custom comparers. Many of them check the count
 * afterwards, because a read or a conditional write must not add entries.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "utility/collections/NullableDictionary.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using namespace RAZoro::Orbit::Tools::Systems;
using Name = std::optional<std::string>;
using Dict = NullableDictionary<Name, int>;

TEST(NullableDictionary, MissesGiveTheFallbackAndNeverInsert) {
    Dict plain;
    EXPECT_EQ(plain.Get(Name("x")), 0);
    EXPECT_EQ(plain.Get(NullObject<Name>(Name("x"))), 0);
    EXPECT_EQ(plain.GetWhereKey([](const Name&) { return true; }), 0);

    Dict seven(Fallback(7));
    EXPECT_EQ(seven.Get(Name("x")), 7);
    EXPECT_EQ(seven.Count(), 0);
    int value = -1;
    EXPECT_FALSE(seven.TryGetValue(Name("x"), value));
    // The output becomes int's default 0, even though this dictionary's fallback is 7.
    EXPECT_EQ(value, 0);

    // A shared fallback object is the same on every miss.
    NullableDictionary<int, std::shared_ptr<std::vector<int>>> lists(
        Fallback(std::make_shared<std::vector<int>>()));
    // The miss hands out the fallback pointer itself, so the 5 pushed through key 1 shows up under
    // key 2, while the dictionary stays empty.
    lists.Get(1)->push_back(5);
    EXPECT_EQ(lists.Get(2)->size(), 1u);
    EXPECT_EQ(lists.Count(), 0);
}

TEST(NullableDictionary, TheAbsentKeyIsAKey) {
    Dict d;
    d.Add(std::nullopt, 1);
    EXPECT_TRUE(d.ContainsKey(std::nullopt));
    EXPECT_EQ(d.Get(std::nullopt), 1);
    // Add refuses a key that is present and leaves its value at 1, whereas Set below overwrites
    // it.
    EXPECT_THROW(d.Add(std::nullopt, 2), ArgumentException);
    EXPECT_EQ(d.Get(std::nullopt), 1);
    d.Set(std::nullopt, 3);  // the write replaces
    EXPECT_EQ(d.Get(std::nullopt), 3);
    d.Add(Name("a"), 4);
    EXPECT_THROW(d.Add(Name("a"), 5), ArgumentException);

    Name seenKey = "unset";
    // The key is recorded only when it is the absent one, and the comma makes the condition true.
    // Starting from "unset" means the check below fails if the condition did not meet that key.
    d.GetWhereKey([&](const Name& k) { return !k && (seenKey = k, true); });
    EXPECT_EQ(seenKey, std::nullopt);  // conditions see the key unwrapped
    std::pair<Name, int> seenPair;
    d.GetWhere([&](const std::pair<Name, int>& p) { return p.first == Name("a") && (seenPair = p, true); });
    EXPECT_EQ(seenPair, (std::pair<Name, int>(Name("a"), 4)));

    EXPECT_TRUE(d.Remove(std::nullopt));
    EXPECT_FALSE(d.Remove(std::nullopt));
    using IntDict = NullableDictionary<int, int>;
    // A bare int is range-checked instead of being taken as the miss value, which is why the
    // fallbacks above are wrapped in Fallback.
    EXPECT_THROW(IntDict(-1), ArgumentOutOfRangeException);
}

TEST(NullableDictionary, ConditionReadsStopAtTheFirstMatchAndWritesNeverAdd) {
    NullableDictionary<std::string, int> d(Fallback(-1));
    int tested = 0;
    EXPECT_EQ(d.GetWhere([&](const std::string&, int) { return ++tested, true; }), -1);
    EXPECT_EQ(tested, 0);  // empty: never called

    for (int i = 0; i < 6; ++i) d.Set("k" + std::to_string(i), i);
    // The walk order is not known in advance, so it is recorded first and the expected value is
    // taken from its third key.
    std::vector<std::string> order;
    for (const auto& [k, v] : d) order.push_back(k.Item());
    const int third = d.Get(order[2]);
    tested = 0;
    // Both the third and the fifth entry pass. A count of 3 shows that the read stopped at the
    // first match.
    EXPECT_EQ(d.GetWhereValue([&](int v) { return ++tested, v == third || v == d.Get(order[4]); }), third);
    EXPECT_EQ(tested, 3);

    d.SetWhere([](const std::string&, int v) { return v > 100; }, 0);  // none passes
    EXPECT_EQ(d.Count(), 6);
    // The values 0, 2 and 4 become 50 each, which gives the sum 150 below; the entry count does
    // not move.
    d.SetWhereValue([](int v) { return v % 2 == 0; }, 50);
    EXPECT_EQ(d.Count(), 6);
    EXPECT_EQ(d.Get("k0") + d.Get("k2") + d.Get("k4"), 150);
    EXPECT_EQ(d.Get("k1"), 1);
    d.SetWhereKey([](const std::string& k) { return k == "k1"; }, 9);
    EXPECT_EQ(d.Get("k1"), 9);

    // A failing condition ends the write; what it changed stays changed.
    int n = 0;
    // The condition accepts two keys and throws on the third. No value was 7 before, so exactly
    // two sevens remain afterwards.
    EXPECT_THROW(d.SetWhereKey(
                     [&](const std::string&) -> bool {
                         if (++n == 3) throw std::runtime_error("x");
                         return true;
                     },
                     7),
                 std::runtime_error);
    int sevens = 0;
    for (const auto& [k, v] : d) sevens += v == 7;
    EXPECT_EQ(sevens, 2);
}

TEST(NullableDictionary, ConversionsAndComparers) {
    // Lowercasing before hashing gives "Key" and "KEY" the same hash, which an unordered lookup
    // needs for keys that compare equal. The cast to unsigned char matters because std::tolower is
    // undefined for negative values other than EOF.
    struct Caseless {
        std::size_t operator()(const NullObject<std::string>& k) const {
            std::string l = k.Item();
            for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return std::hash<std::string>{}(l);
        }
    };
    struct CaselessEq {
        bool operator()(const NullObject<std::string>& a, const NullObject<std::string>& b) const {
            return Caseless{}(a) == Caseless{}(b);
        }
    };
    NullableDictionary<std::string, int, Caseless, CaselessEq> caseless(
        EqualityComparer<NullObject<std::string>, Caseless, CaselessEq>{});
    caseless.Set("Key", 1);
    EXPECT_EQ(caseless.Get("KEY"), 1);
    // The comparer is not carried over by a conversion.
    std::unordered_map<std::string, int> plainMap;
    // Walking the dictionary yields wrapped keys, so Item() is needed to get the plain string
    // back.
    for (const auto& [k, v] : caseless) plainMap[k.Item()] = v;
    auto converted = NullableDictionary<std::string, int>::FromDictionary(plainMap);
    // The converted dictionary compares exactly, so "KEY" misses and gives the default fallback 0.
    EXPECT_EQ(converted.Get("KEY"), 0);
    EXPECT_EQ(converted.Get("Key"), 1);

    ConcurrentDictionary<std::string, int> shared;
    shared.TryAdd("a", 1);
    using TextDict = NullableDictionary<std::string, int>;
    EXPECT_EQ(TextDict::FromDictionary(shared).Get("a"), 1);

    Dict withNull;
    withNull.Set(std::nullopt, 1);
    // An absent key cannot go into the plain dictionary, so the conversion throws instead of
    // dropping the entry.
    EXPECT_THROW(withNull.ToDictionary(), ArgumentNullException);
    NullableDictionary<int, int> zero;
    // Zero is a real key, not an absent one, so it survives the conversion that failed above.
    zero.Set(0, 5);
    EXPECT_EQ(zero.ToDictionary().at(0), 5);

    // A map whose keys are already wrapped can be passed straight to the constructor, and its
    // entry is then found by the plain key 1.
    std::map<NullObject<int>, int> wrapped{{NullObject<int>(1), 10}};
    NullableDictionary<int, int> copied(wrapped);
    EXPECT_EQ(copied.Get(1), 10);
    EXPECT_EQ(copied.base().size(), 1u);
}

}  // namespace
