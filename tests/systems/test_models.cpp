/*
 * Checks a set of small model types: page arithmetic, tree nodes and their concepts, nearest-rank
 * percentiles, a dispose-once base class and a wrapper that lets null serve as a map key. The
 * tests do not depend on one another. Several of them check what is shared or changed as well as
 * what is returned, such as the list a page holds or the order of a vector after a percentile.
 */
#include <gtest/gtest.h>

#include <any>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/Disposable.h"
#include "utility/systems/NullObject.h"
#include "utility/systems/PagedList.h"
#include "utility/systems/PercentileSelector.h"
#include "utility/systems/Tree.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Maths::PercentileSelector;
using Models::PagedList;
using Models::Tree;
using Systems::Disposable;
using Systems::NullObject;

// The page count is rounded up: 25 items at 10 a page make 3 pages, and 30 make exactly 3. A size
// of zero or less gives 0 pages and no division by zero, and then there is no next page either.
TEST(PagedList, PageFigures) {
    struct Case {
        int page, size, count;
        int pages;
        bool prev, next;
    };
    for (const Case c :
         {Case{1, 10, 25, 3, false, true}, Case{3, 10, 25, 3, true, false}, Case{2, 10, 25, 3, true, true},
          Case{1, 10, 0, 0, false, false}, Case{1, 0, 25, 0, false, false}, Case{1, -5, 25, 0, false, false},
          Case{1, 10, 30, 3, false, true}}) {
        const PagedList<int> p(std::vector<int>{1, 2}, c.page, c.size, c.count);
        EXPECT_EQ(p.TotalPages(), c.pages) << c.count << "/" << c.size;
        EXPECT_EQ(p.HasPrev(), c.prev) << c.page;
        EXPECT_EQ(p.HasNext(), c.next) << c.page;
        EXPECT_EQ(p.CurrentCount(), 2);  // what was given, not the page size
    }
    auto items = std::make_shared<std::vector<int>>(std::vector<int>{1, 2, 3});
    PagedList<int> p(items, 1, 3, 9);
    // 9 items at 3 a page make 3 pages, so page 3 is the last.
    p.SetCurrentPage(3);
    // Compares the shared pointers, not the contents, so a copied list would fail here.
    EXPECT_EQ(p.Data(), items);  // the list itself, unchanged by paging
    EXPECT_FALSE(p.HasNext());
    const PagedList<int> none;
    EXPECT_EQ(none.TotalPages(), 0);
    EXPECT_EQ(none.CurrentCount(), 0);
    EXPECT_EQ(none.Data(), nullptr);
}

// A vector may be named while its element type is still incomplete, which lets Category contain
// itself; an optional<Category> would not compile.
struct Category {
    std::string Id;
    std::optional<std::string> ParentId;
    std::optional<std::vector<Category>> Children;
};
struct Named {
    std::string Name;
    std::string Parent;
    std::vector<std::string> Children;
};

TEST(Tree, NodesAndShapes) {
    Tree<std::string> root("root");
    EXPECT_EQ(root.Parent, "");
    EXPECT_FALSE(root.Children.has_value());
    // emplace engages the optional with an empty vector and returns it; a new node has no child
    // list at all, which is different from an empty one.
    root.Children.emplace().push_back(Tree<std::string>("leaf"));
    root.Children->front().Parent = root.Value;
    EXPECT_EQ(root.Children->front().Parent, "root");
    // Checked at compile time: Tree<int> meets the parent and children concepts singly but not
    // ITree, while Named, whose Parent and Children hold plain strings, does.
    static_assert(Models::ITreeParent<Tree<int>, int> && Models::ITreeChildren<Tree<int>, int>);
    static_assert(Models::ITree<Named, std::string>);
    static_assert(Models::ITreeEntity<Category, Category, std::string>);
    static_assert(!Models::ITree<Tree<int>, int>);
}

// The rank is p percent of the size, rounded up and counted from 1 in sorted order. Of 5 values,
// 20 gives rank 1 and 21 gives 1.05, so rank 2. An empty list returns 0 even for p = -3, so
// emptiness is settled before the range check.
TEST(Percentile, NearestRank) {
    struct Case {
        std::vector<int> list;
        double p;
        int expected;
    };
    for (const Case& c :
         {Case{{5, 1, 4, 2, 3}, 50, 3}, Case{{5, 1, 4, 2, 3}, 20, 1}, Case{{5, 1, 4, 2, 3}, 21, 2},
          Case{{5, 1, 4, 2, 3}, 100, 5}, Case{{2, 2, 2}, 50, 2}, Case{{4, 3, 2, 1}, 50, 2}, Case{{7}, 0.5, 7},
          Case{{7}, 100, 7}, Case{{}, 50, 0}, Case{{}, -3, 0}, Case{{1, 2, 3, 4, 5, 6, 7, 8}, 75, 6}}) {
        // A vector that is not const may be reordered by the call, so the row is copied first.
        std::vector<int> copy = c.list;
        EXPECT_EQ(PercentileSelector::Percentile(copy, c.p), c.expected) << c.p;
    }
}

TEST(Percentile, OutOfRangeAndWhatIsReordered) {
    // NaN compares false with everything, so testing only for too low and too high would let it
    // through.
    for (double bad : {0.0, -1.0, 100.5, std::nan("")}) {
        std::vector<int> v{1, 2, 3};
        try {
            PercentileSelector::Percentile(v, bad);
            // ADD_FAILURE lets the loop go on to the remaining values, where FAIL would leave the
            // test.
            ADD_FAILURE() << bad;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "percentile");
        }
    }
    const std::list<int> seq{5, 1, 4, 2, 3};
    EXPECT_EQ(PercentileSelector::Percentile(seq, 50), 3);
    EXPECT_EQ(seq, (std::list<int>{5, 1, 4, 2, 3}));  // a sequence is copied
    const std::vector<int> fixed{5, 1, 4, 2, 3};
    EXPECT_EQ(PercentileSelector::Percentile(fixed, 50), 3);
    std::vector<int> list{5, 1, 4, 2, 3};
    PercentileSelector::Percentile(list, 50);
    // Only the fact of a change is checked; the resulting order is left open.
    EXPECT_NE(list, (std::vector<int>{5, 1, 4, 2, 3}));  // a list is reordered in place
    EXPECT_DOUBLE_EQ(PercentileSelector::Percentile(std::vector<double>{0.5, -1.5, 2.5}, 34), 0.5);
}

// Logs the flag of each completed Dispose(bool), and can fail the first attempt. The using line is
// needed because the override hides the inherited Dispose without arguments.
class Resource final : public Disposable {
public:
    using Disposable::Dispose;
    explicit Resource(std::vector<bool>& log, bool failFirst = false) : log_(log), fail_(failFirst) {}
    // Finalize must be called here: once the base destructor runs, a virtual call no longer
    // reaches this class's Dispose(bool). The class is final, so no further override can be
    // missed.
    ~Resource() override { Finalize(); }

protected:
    void Dispose(bool disposing) override {
        if (fail_) {
            // Cleared before the throw, so that the second attempt succeeds.
            fail_ = false;
            throw std::runtime_error("busy");
        }
        log_.push_back(disposing);
    }

private:
    // Held by reference so the log can be read after the object is gone; it must outlive the
    // object.
    std::vector<bool>& log_;
    bool fail_;
};

// true in the log stands for an explicit Dispose, false for clean-up at destruction. The inner
// blocks end the object's life before the log is checked.
TEST(Disposable, OnceByDisposeOrOnceAtDestruction) {
    std::vector<bool> log;
    {
        Resource r(log);
        r.Dispose();
        r.Dispose();
        EXPECT_TRUE(r.IsDisposed());
    }
    EXPECT_EQ(log, std::vector<bool>{true});  // not again at destruction
    log.clear();
    { Resource r(log); }
    EXPECT_EQ(log, std::vector<bool>{false});
    log.clear();
    {
        Resource r(log, true);
        EXPECT_THROW(r.Dispose(), std::runtime_error);
        EXPECT_FALSE(r.IsDisposed());  // a failed dispose is tried again
        r.Dispose();
    }
    // One entry: the failed attempt threw before logging, and destruction found the object already
    // disposed.
    EXPECT_EQ(log, std::vector<bool>{true});
}

TEST(NullObject, NullEqualityHashTextAndOrder) {
    // For int the default 0 counts as null, while an optional is null only when it is empty, so ""
    // stays a value.
    EXPECT_TRUE(NullObject<int>(0).IsNull());
    EXPECT_EQ(NullObject<int>(0), NullObject<int>::Null());
    EXPECT_FALSE(NullObject<int>(4).IsNull());
    using Text = std::optional<std::string>;
    EXPECT_FALSE(NullObject<Text>(std::string("")).IsNull());
    EXPECT_TRUE(NullObject<Text>::Null().IsNull());
    EXPECT_EQ(NullObject<Text>::Null().ToString(), "NULL");
    EXPECT_EQ(NullObject<Text>(std::string("a")).ToString(), "a");
    EXPECT_EQ(NullObject<int>(42).ToString(), "42");
    // Equal keys must hash alike, or the map below would store the null key twice.
    EXPECT_EQ(NullObject<Text>().GetHashCode(), NullObject<Text>(Text()).GetHashCode());

    std::unordered_map<NullObject<Text>, int> byKey;
    byKey[NullObject<Text>()] = 1;
    byKey[NullObject<Text>(Text())] = 2;
    byKey[NullObject<Text>(std::string(""))] = 3;
    EXPECT_EQ(byKey.size(), 2u);  // one entry for the absent key, one for the empty text
    EXPECT_EQ(byKey[NullObject<Text>()], 2);

    EXPECT_EQ(NullObject<int>(3).CompareTo(std::any(5)), 1);  // not wrapped: always 1
    EXPECT_EQ(NullObject<int>(3).CompareTo(std::any()), 1);
    EXPECT_EQ(NullObject<int>(3).CompareTo(std::any(NullObject<int>(5))), -1);
    EXPECT_EQ(NullObject<int>(3).CompareTo(3), 0);
    // Null sorts before a present value.
    EXPECT_EQ(NullObject<Text>().CompareTo(Text("a")), -1);
    EXPECT_LT(NullObject<int>(1), NullObject<int>(2));
    // The conversions are implicit both ways, into the wrapper here and out of it on the next
    // line.
    const NullObject<int> wrapped = 8;
    const int item = wrapped;
    EXPECT_EQ(item, 8);
}

}  // namespace
