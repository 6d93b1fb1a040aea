/*
 * Checks dictionaries that dispose their values, and a lookup that presents a caller's dictionary
 * of lists as groups. The disposal tests count Dispose calls on shared objects that outlive the
 * dictionary, so the effect of its destructor can be read afterwards. The lookup tests alternate
 * between changing the source and changing lists through the view, and expect each side to see the
 * other's changes.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "utility/collections/DisposableDictionary.h"
#include "utility/collections/Lookup.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using namespace RAZoro::Orbit::Tools::Systems;

struct Resource {
    explicit Resource(std::string n, bool fail = false) : name(std::move(n)), fails(fail) {}
    void Dispose() {
        // Counted before the throw, so a failed disposal is recorded as well.
        ++disposals;
        if (fails) throw std::runtime_error(name + " failed");
    }
    std::string name;
    bool fails;
    int disposals = 0;
};
using Ptr = std::shared_ptr<Resource>;

TEST(DisposableDictionary, DisposesPresentValuesOnceAndKeepsTheEntries) {
    auto a = std::make_shared<Resource>("a"), b = std::make_shared<Resource>("b");
    DisposableDictionary<std::string, Ptr> d;
    d.Set("a", a);
    // A null value is a legal entry: disposal skips it, and it still counts towards the 3 entries.
    d.Set("none", nullptr);
    d.Set("b", b);
    d.Dispose();
    d.Dispose();
    EXPECT_EQ(a->disposals, 1);
    EXPECT_EQ(b->disposals, 1);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_TRUE(d.IsDisposed());
    d.Dispose(true);  // the direct form disposes again every time
    EXPECT_EQ(a->disposals, 2);

    auto fallback = std::make_shared<Resource>("fallback");
    DisposableDictionary<int, Ptr> withFallback{Fallback(fallback)};
    // Key 5 was never set, so Get returns the fallback object itself.
    EXPECT_EQ(withFallback.Get(5), fallback);
}

TEST(DisposableDictionary, DestructionDisposesWhatDisposeDidNot) {
    auto a = std::make_shared<Resource>("a");
    { DisposableDictionary<int, Ptr>(4).Set(1, a); }
    // The temporary dictionary is destroyed at the end of its own statement, right after Set, and
    // that disposes a.
    EXPECT_EQ(a->disposals, 1);
    a = std::make_shared<Resource>("a2");
    auto temp = std::make_shared<Resource>("t");
    {
        DisposableDictionary<int, Ptr> d;
        d.Set(1, temp);
    }
    EXPECT_EQ(temp->disposals, 1);
    {
        DisposableDictionary<int, Ptr> d;
        d.Set(1, a);
        d.Dispose();
    }
    EXPECT_EQ(a->disposals, 1);  // not twice
}

TEST(DisposableDictionary, AFailingValueStopsNeitherTheOthersNorTheMark) {
    struct Case {
        std::vector<bool> fails;
        bool aggregate;
    };
    // One failure reaches the caller as the original exception; two failures arrive together in an
    // AggregateException.
    const Case cases[] = {{{false, true, false}, false}, {{true, false, true}, true}};
    for (const auto& c : cases) {
        // Declared outside the inner scope so that the counters can still be read after the
        // dictionary is destroyed.
        std::vector<Ptr> values;
        {
            DisposableDictionary<int, Ptr> d;
            for (std::size_t i = 0; i < c.fails.size(); ++i) {
                values.push_back(std::make_shared<Resource>("v" + std::to_string(i), c.fails[i]));
                d.Set(static_cast<int>(i), values.back());
            }
            if (c.aggregate) {
                try {
                    d.Dispose();
                    FAIL();
                } catch (const AggregateException& e) {
                    EXPECT_EQ(e.InnerExceptions().size(), 2u);
                }
            } else {
                EXPECT_THROW(d.Dispose(), std::runtime_error);
            }
            // The mark is set even though Dispose threw. Without it the next Dispose and the
            // destructor would dispose the values again, and the final count would exceed 1.
            EXPECT_TRUE(d.IsDisposed());
            d.Dispose();  // marked: nothing again
        }
        for (const auto& v : values) EXPECT_EQ(v->disposals, 1) << v->name;  // also after destruction
    }
}

TEST(DisposableDictionary, ADisposalThatChangesTheDictionaryDisturbsNothing) {
    struct Remover {
        std::function<void()> onDispose;
        int disposals = 0;
        void Dispose() {
            ++disposals;
            if (onDispose) onDispose();
        }
    };
    // These local pointers keep both objects alive while a callback removes the entry that holds
    // its own object.
    auto first = std::make_shared<Remover>(), second = std::make_shared<Remover>();
    DisposableDictionary<int, std::shared_ptr<Remover>> d;
    d.Set(1, first);
    d.Set(2, second);
    // Either callback empties the dictionary and then adds one new entry, so the checks below hold
    // whichever value is disposed first.
    first->onDispose = [&] { d.Remove(2), d.Remove(1), d.Set(3, std::make_shared<Remover>()); };
    second->onDispose = [&] { d.Remove(1), d.Remove(2), d.Set(4, std::make_shared<Remover>()); };
    d.Dispose();
    EXPECT_EQ(first->disposals + second->disposals, 1);  // the other was removed before its turn
    // What remains is the entry added by the callback that ran, under key 3 or 4.
    EXPECT_EQ(d.Count(), 1);
}

TEST(DisposableConcurrentDictionary, DisposesACopyOfTheValues) {
    auto a = std::make_shared<Resource>("a"), bad = std::make_shared<Resource>("bad", true);
    {
        DisposableConcurrentDictionary<std::string, Ptr> d;
        d.TryAdd("a", a);
        d.TryAdd(std::string("bad"), bad);
        d.TryAdd("none", nullptr);
        // The failure of bad is reported without stopping a from being disposed, and the entries
        // stay in place.
        EXPECT_THROW(d.Dispose(), std::runtime_error);
        EXPECT_EQ(d.Count(), 3);
    }
    // Still 1 after the scope has ended, so the destructor did not repeat the disposal that threw.
    EXPECT_EQ(a->disposals, 1);
    EXPECT_EQ(bad->disposals, 1);
    auto f = std::make_shared<Resource>("f");
    DisposableConcurrentDictionary<int, Ptr> withFallback{Fallback(f)};
    EXPECT_EQ(withFallback.Get(1), f);
}

TEST(LookupX, AViewOverTheCallersLists) {
    std::map<std::string, std::vector<int>> groups{{"a", {1, 2}}, {"b", {3}}};
    // The lookup refers to groups rather than copying it, so groups has to outlive it.
    LookupX lookup(groups);
    EXPECT_EQ(lookup.Count(), 2);
    EXPECT_TRUE(lookup.Contains("a"));

    auto missing = lookup["z"];
    // A missing key yields an empty list that is not stored, so filling it creates no group.
    missing->push_back(9);
    EXPECT_FALSE(lookup.Contains("z"));
    EXPECT_EQ(lookup.Count(), 2);
    lookup["a"]->push_back(4);  // the stored list itself
    EXPECT_EQ(groups["a"], (std::vector<int>{1, 2, 4}));

    // Added to the source after the lookup was built, yet the walk finds it; the keys come in the
    // sorted order of std::map.
    groups["c"] = {5};
    std::vector<std::string> keys;
    for (const auto& g : lookup) keys.push_back(g.Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));

    const std::vector<int>* firstWalk = nullptr;
    for (const auto& g : lookup) {
        auto& [key, elements] = g;
        // The address stays valid after the loop because it points at the list inside groups, not
        // at the temporary group.
        if (key == "b") firstWalk = &elements;
    }
    for (const auto& g : lookup) {
        // This copies the group, but elements still names the caller's list, which is why the push
        // below reaches groups.
        auto [key, elements] = g;
        if (key == "b") {
            EXPECT_EQ(&elements, firstWalk);  // new groups, the same lists
            EXPECT_EQ(&elements, &groups["b"]);
            // Growing a list during the walk is fine, as the map being iterated is not changed.
            elements.push_back(6);
        }
    }
    EXPECT_EQ(groups["b"], (std::vector<int>{3, 6}));
    std::vector<int> walked;
    for (const auto& g : lookup)
        for (int v : g) walked.push_back(v);
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 4, 3, 6, 5}));
}

TEST(LookupX, OverAConcurrentDictionary) {
    ConcurrentDictionary<int, std::vector<std::string>> shared;
    shared.TryAdd(1, {"x"});
    LookupX lookup(shared);
    // Added after the lookup was created, so a count of 2 shows that it reads the live dictionary.
    shared.TryAdd(2, {"y", "z"});
    EXPECT_EQ(lookup.Count(), 2);
    EXPECT_TRUE(lookup.Contains(2));
    lookup[2]->push_back("w");
    std::vector<std::string> all;
    // Reads the list back from the dictionary itself: y, z and the w pushed through the lookup
    // make 3.
    shared.TryGetValue(2, all);
    EXPECT_EQ(all.size(), 3u);
    int groups = 0;
    // Both keys are positive, so each group adds one.
    for (const auto& g : lookup) groups += g.Key() > 0;
    EXPECT_EQ(groups, 2);
    EXPECT_TRUE(lookup[7]->empty());
}

}  // namespace
