/*
 * Checks deep copying of object graphs through the member lists that the describe macros attach to
 * the test types. One test builds a small graph with shared children and cycles and compares the
 * copy's pointers with the source's, another copies a million-node chain, and the last copies
 * through JSON and reads the same members as text and as a dictionary. The graphs use owning
 * pointers, so the first two tests take them apart by hand before they end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utility/systems/ObjectExtensions.h"

namespace clonetest {

struct Child {
    std::string name;
};
ORBIT_DESCRIBE(Child, ORBIT_FIELD(Child, name))

struct Node;
using NodePtr = std::shared_ptr<Node>;
struct Node {
    int id = 0;
    NodePtr next;
    NodePtr self;
    std::shared_ptr<Child> left, right;
    std::shared_ptr<Child> pinned;  // read-only: the copy shares it
    std::function<int()> callback;
    std::shared_ptr<std::vector<NodePtr>> bag;
    std::vector<std::shared_ptr<Child>> children;
};
ORBIT_DESCRIBE(Node, ORBIT_FIELD(Node, id), ORBIT_FIELD(Node, next), ORBIT_FIELD(Node, self),
               ORBIT_FIELD(Node, left), ORBIT_FIELD(Node, right),
               ORBIT_FIELD(Node, pinned, RAZoro::Orbit::Tools::MemberFlags::ReadOnly),
               ORBIT_FIELD(Node, callback), ORBIT_FIELD(Node, bag), ORBIT_FIELD(Node, children))

class Account {
public:
    Account() = default;
    Account(std::string owner, int balance) : owner_(std::move(owner)), balance_(balance) {}
    const std::string& Owner() const { return owner_; }
    int Balance() const { return balance_; }
    void SetBalance(int v) { balance_ = v; }

private:
    // The name is listed twice, as a private field and as a property, so JSON carries it under
    // both names while the public dictionary shows Owner alone. The property has no setter, so a
    // copy through JSON needs the field entry to write the name back.
    std::string owner_;
    int balance_ = 0;
    ORBIT_DESCRIBE_FRIEND(Account, ORBIT_FIELD(Account, owner_, RAZoro::Orbit::Tools::MemberFlags::Private),
                          ORBIT_PROPERTY(Account, "Owner", &Account::Owner),
                          ORBIT_PROPERTY(Account, "Balance", &Account::Balance, &Account::SetBalance))
};

}  // namespace clonetest

namespace {

using namespace RAZoro::Orbit::Tools;
using clonetest::Child;
using clonetest::Node;
using clonetest::NodePtr;

TEST(DeepClone, SharedChildrenStaySharedAndCyclesEnd) {
    auto shared = std::make_shared<Child>(Child{"kid"});
    auto pinned = std::make_shared<Child>(Child{"pin"});
    auto n = std::make_shared<Node>();
    n->id = 7;
    n->left = n->right = shared;
    n->pinned = pinned;
    n->self = n;
    n->callback = [] { return 1; };
    n->children = {shared, std::make_shared<Child>(Child{"other"})};
    // An array that holds a node that holds the array.
    n->bag = std::make_shared<std::vector<NodePtr>>();
    // The node now owns itself twice, through self and through the array, so a copier that did not
    // remember the objects it had started would never end.
    n->bag->push_back(n);

    const NodePtr c = DeepClone(n);
    ASSERT_NE(c, n);
    EXPECT_EQ(c->id, 7);
    EXPECT_NE(c->left, shared);
    EXPECT_EQ(c->left, c->right);        // one new child for the two references
    EXPECT_EQ(c->children[0], c->left);  // and for the list entry too
    EXPECT_EQ(c->children[1]->name, "other");
    EXPECT_NE(c->children[1], n->children[1]);
    EXPECT_EQ(c->left->name, "kid");
    EXPECT_EQ(c->self, c);         // points to its own copy
    EXPECT_EQ(c->pinned, pinned);  // read-only members keep the shallow copy
    EXPECT_FALSE(c->callback);     // behaviour is not copied
    ASSERT_NE(c->bag, n->bag);
    EXPECT_EQ((*c->bag)[0], c);
    c->left->name = "changed";
    EXPECT_EQ(shared->name, "kid");

    // Break the cycles so both graphs are released.
    for (const NodePtr& g : {n, c}) {
        // The array and self both keep their node alive; both references have to go before the
        // local pointers can free it.
        g->bag->clear();
        g->self.reset();
    }
}

TEST(DeepClone, AMillionNodeChainCopiesWithoutDeepRecursion) {
    constexpr int kLength = 1'000'000;
    auto head = std::make_shared<Node>();
    Node* tail = head.get();
    for (int i = 1; i < kLength; ++i) {
        tail->next = std::make_shared<Node>();
        // The head keeps id 0 and node i gets id i, so the running count in the check below is
        // also the expected id.
        tail->next->id = i;
        tail = tail->next.get();
    }
    NodePtr copy = DeepClone(head);
    int count = 0;
    for (const Node* p = copy.get(); p; p = p->next.get()) {
        EXPECT_EQ(p->id, count);
        ++count;
    }
    EXPECT_EQ(count, kLength);
    EXPECT_NE(copy->next, head->next);
    // Unlink iteratively: releasing a long chain by its head would recurse once per node.
    for (NodePtr* list : {&head, &copy}) {
        // Moving next out empties it before the old node is destroyed, so a step frees one node
        // and its destructor finds no chain left to follow.
        NodePtr p = std::move(*list);
        while (p) p = std::move(p->next);
    }
}

TEST(DeepClone, ByJsonKeepsOnlyWhatJsonHolds) {
    const clonetest::Account a("ann", 5);
    const auto viaJson = DeepClone(a, true);
    EXPECT_EQ(viaJson.Owner(), "ann");  // through the private field
    EXPECT_EQ(viaJson.Balance(), 5);
    EXPECT_EQ(ToJsonString(a), R"({"owner_":"ann","Owner":"ann","Balance":5})");

    const ValueDictionary d = ToDictionary(a);  // public members only, in listed order
    std::vector<std::string> keys;
    for (const auto& [k, v] : d) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Owner", "Balance"}));
    EXPECT_EQ(d.at("Balance"), Value(int32_t(5)));
}

}  // namespace
