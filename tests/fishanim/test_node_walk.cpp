// The node-graph walk that turns a root into a director's playlist.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/fishanim/AnimData.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;
using Names = std::vector<std::string>;

// Checks how AnimData flattens a node graph into an ordered list of stage names. The helpers build
// nodes by hand, Walk hangs them under a new root and asks the data for the names of the root at
// an index, and the tests compare that list with the expected one. Integer lists stored in the
// data can steer select nodes, so a test adds them before it walks. The last test uses the
// selectors directly, with no graph around them.
std::shared_ptr<NGIntDataParam> Times(int n) {
    auto p = std::make_shared<NGIntDataParam>();
    p->value = n;
    return p;
}

// The selector is built on the node's own stages pointer, so node and selector see one list. A
// selecter that is neither Sequence nor Random gets no selector at all, which the boolean case
// below relies on.
std::shared_ptr<NGStageNode> StageNode(Names names, int repeat, int selecter = SelecterType::Sequence,
                                       bool reverse = false) {
    auto n = std::make_shared<NGStageNode>();
    n->nodeType = NGNodeType::StageNode;
    n->repeatTimes = Times(repeat);
    n->selecterType = selecter;
    *n->stages = std::move(names);
    if (selecter == SelecterType::Sequence)
        n->selector = std::make_shared<SelectorSequence<std::string>>(n->stages, reverse);
    else if (selecter == SelecterType::Random)
        n->selector = std::make_shared<SelectorRandom<std::string>>(n->stages);
    return n;
}

// When dataName names an integer list, the list supplies the child indexes and value plays no
// part: the tests that pass "pick" leave value at 0.
std::shared_ptr<NGSelectNode> SelectNode(std::string dataName, int value, std::vector<NGNodePtr> children) {
    auto n = std::make_shared<NGSelectNode>();
    n->nodeType = NGNodeType::NodeSelecter;
    n->repeatTimes = Times(1);
    n->value = std::make_shared<NGIntAllDataParam>();
    n->value->dataName = std::move(dataName);
    n->value->value = value;
    n->nodes = std::move(children);
    return n;
}

// The entry is registered under its name before the setter is called, because the setter is given
// only that name. The items go in last, after the selector has been attached to the list.
void AddIntList(AnimData& data, const std::string& name, std::vector<int> items) {
    auto e = std::make_shared<DataIntList>();
    e->name = name;
    e->type = DataType::IntList;
    e->selector = std::make_shared<SelectorSequence<DataInt>>(e->list, false);
    data.datas.push_back(e);
    data.datasDic[name] = e;
    data.SetDataValueIntList(name, items);
}

// The root is appended, not swapped in, so index 0 means these children only when the data had no
// roots before. Each test therefore walks a fresh AnimData.
Names Walk(AnimData& data, std::vector<NGNodePtr> children, int index = 0) {
    auto root = std::make_shared<NGRoot>();
    root->nodes = std::move(children);
    data.roots.push_back(root);
    return data.GetStageNames(index);
}

// The repeat count applies to the whole selection, not to each name: A and B repeated twice give
// A, B, A, B rather than A, A, B, B.
TEST(NodeWalk, StageNodeRepeatsItsSelection) {
    struct Case {
        int repeat;
        int selecter;
        bool reverse;
        Names want;
    } cases[] = {
        {2, SelecterType::Sequence, false, {"A", "B", "A", "B"}},
        {2, SelecterType::Sequence, true, {"B", "A", "B", "A"}},
        {1, SelecterType::Random, false, {"A", "B"}},
        {0, SelecterType::Sequence, false, {}},
        // No selector for a boolean stage node: its stages in stored order.
        {1, SelecterType::Boolean, false, {"A", "B"}},
    };
    for (const auto& c : cases) {
        AnimData data;
        EXPECT_EQ(Walk(data, {StageNode({"A", "B"}, c.repeat, c.selecter, c.reverse)}), c.want) << c.repeat;
    }
}

TEST(NodeWalk, ReversedSelectionLeavesTheStoredListAlone) {
    auto node = StageNode({"A", "B", "C"}, 1, SelecterType::Sequence, true);
    AnimData data;
    EXPECT_EQ(Walk(data, {node}), (Names{"C", "B", "A"}));
    // The reversed order has to be made on a copy. Reversing the shared list in place would make a
    // second walk come out forwards again.
    EXPECT_EQ(*node->stages, (Names{"A", "B", "C"}));
}

// The parent's own "A" is dropped by its zero count, yet its child still adds "C". "X" stays out
// because the walk does not enter the random selecter, and "D" shows that the walk carries on with
// the siblings after such nodes.
TEST(NodeWalk, ZeroRepeatStillWalksChildrenAndOtherKindsAddNothing) {
    auto parent = StageNode({"A"}, 0);
    parent->nodes.push_back(StageNode({"C"}, 1));
    auto randomSel = std::make_shared<NGRandomSelecter>();
    randomSel->nodeType = NGNodeType::RandomSelecter;
    randomSel->nodes.push_back(StageNode({"X"}, 1));
    auto boolean = std::make_shared<NGBooleanSelecter>();
    boolean->nodeType = NGNodeType::BooleanSelecter;
    AnimData data;
    EXPECT_EQ(Walk(data, {parent, randomSel, boolean, StageNode({"D"}, 1)}), (Names{"C", "D"}));
}

TEST(NodeWalk, RootIndexOutsideTheRootsGivesNothing) {
    AnimData data;
    // Walk adds a single root, so index 1 is one past the end. The two calls below reuse that same
    // root.
    EXPECT_TRUE(Walk(data, {StageNode({"A"}, 1)}, 1).empty());
    EXPECT_TRUE(data.GetStageNames(-1).empty());
    EXPECT_EQ(data.GetStageNames(0), Names{"A"});
}

// With two children the usable values are 0 and 1. Both 3 and -1 select nothing and log no error,
// unlike an index out of range that comes from a list.
TEST(NodeWalk, SelectNodeFollowsLiteralIndex) {
    for (auto [value, want] : std::vector<std::pair<int, Names>>{{1, {"B"}}, {0, {"A"}}, {3, {}}, {-1, {}}}) {
        AnimData data;
        engine::LogCapture log;
        EXPECT_EQ(Walk(data, {SelectNode("", value, {StageNode({"A"}, 1), StageNode({"B"}, 1)})}), want)
            << value;
        EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
    }
}

TEST(NodeWalk, SelectNodeFollowsIntegerListAndStopsAtOutOfRange) {
    auto children = [] {
        return std::vector<NGNodePtr>{StageNode({"A"}, 1), StageNode({"B"}, 1), StageNode({"C"}, 1)};
    };
    {
        AnimData data;
        AddIntList(data, "pick", {2, 0});
        // Every list entry is an index in its own right, taken in list order: 2 gives "C", then 0
        // gives "A".
        EXPECT_EQ(Walk(data, {SelectNode("pick", 0, children())}), (Names{"C", "A"}));
    }
    {
        AnimData data;
        engine::LogCapture log;
        AddIntList(data, "pick", {0, 5, 1});
        // Entry 0 gives "A". Entry 5 is past the three children, so it is logged once and ends the
        // selection; the valid 1 behind it never adds "B".
        EXPECT_EQ(Walk(data, {SelectNode("pick", 0, children())}), Names{"A"});
        EXPECT_EQ(log.count(engine::LogSeverity::Error, "xxxxxxx越界xxxxxx 播放5 共3"), 1u);
    }
    {
        // Empty list, missing name, and an entry of another kind contribute nothing, silently.
        AnimData data;
        engine::LogCapture log;
        AddIntList(data, "empty", {});
        auto text = std::make_shared<DataString>();
        text->name = "label";
        text->type = DataType::String;
        data.datasDic["label"] = text;
        EXPECT_TRUE(Walk(data, {SelectNode("empty", 0, children()), SelectNode("missing", 0, children()),
                                SelectNode("label", 0, children())})
                        .empty());
        EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
    }
}

TEST(NodeWalk, PlaylistSeesDataSetBeforeTheWalk) {
    AnimData data;
    AddIntList(data, "pick", {0});
    auto root = std::make_shared<NGRoot>();
    root->nodes = {SelectNode("pick", 0, {StageNode({"A"}, 1), StageNode({"B"}, 1)})};
    data.roots.push_back(root);
    EXPECT_EQ(data.GetStageNames(0), Names{"A"});
    data.SetDataValueIntList("pick", {1, 1});
    // The list is read anew at each call, so a change shows up without rebuilding the graph.
    // Duplicates are kept: index 1 twice gives "B" twice.
    EXPECT_EQ(data.GetStageNames(0), (Names{"B", "B"}));
}

TEST(Selectors, SequenceSelectCyclesAndResetRewinds) {
    auto list = std::make_shared<Names>(Names{"A", "B"});
    SelectorSequence<std::string> s(list, false);
    EXPECT_EQ(s.Select(), "A");
    EXPECT_EQ(s.Select(), "B");
    EXPECT_EQ(s.Select(), "A");
    s.Reset();
    EXPECT_EQ(s.Select(), "A");
    // Comparing two shared pointers compares addresses, so this fails for a copy with equal
    // contents.
    EXPECT_EQ(s.Selects(), list);  // the stored list itself
    SelectorSequence<std::string> one(std::make_shared<Names>(Names{"A"}), true);
    EXPECT_EQ(*one.Selects(), Names{"A"});
    SelectorSequence<std::string> empty(std::make_shared<Names>(), false);
    EXPECT_EQ(empty.Select(), "");
    SelectorRandom<std::string> r(list);
    EXPECT_EQ(r.Select(), "");
    EXPECT_EQ(r.Selects(), list);
}

}  // namespace
}  // namespace fishanim_test
