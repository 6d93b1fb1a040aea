/*
 * Covers helpers that work on scene transforms: lookups by name, path and component, hierarchy
 * paths, layers, parent tests, and setters for position, scale and rotation. The helpers take the
 * transform as an argument and keep the path cache, the position callbacks and the trace switch
 * outside it, so this state lasts from call to call. The tests build small trees through the
 * fixture, and many run a table of cases in one loop. Null input is tested as well, because some
 * helpers ignore it and others throw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/helpers/TransformExtention.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"

namespace transform_ext_test {

using engine::GameObject;
using engine::LogCapture;
using engine::LogSeverity;
using engine::Transform;
using engine::Vector3;
using ROZazuvi::TransformExtention;

// Carries no data. It only marks objects, so a test can tell by the pointer which component a
// query returned.
struct Part : engine::Component {
    ENGINE_CLONEABLE(Part)
};

class TransformExtentionTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};

    // Attaching with false keeps the local values instead of the world position, so a new child
    // sits at its parent's origin.
    static Transform* make(const std::string& name, Transform* parent = nullptr) {
        Transform* t = GameObject::Create(name)->transform();
        if (parent) t->SetParent(parent, false);
        return t;
    }
    // Each call adds another component, so one object can hold several.
    static Part* part(Transform* t) { return t->gameObject()->AddComponent<Part>(); }
};

// Restores the trace switch however a test ends.
struct TraceOn {
    TraceOn() { TransformExtention::IS_SHOW_LOG = true; }
    ~TraceOn() { TransformExtention::IS_SHOW_LOG = false; }
};

// Allows a small tolerance per axis, because converting between world and local space rounds the
// floats.
void expectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(TransformExtentionTest, FindChildByPathMatchesNameAndAncestorChain) {
    // World / R / { P / Q / B#1,  A / B#2,  B#3,  "" / B#4 }
    Transform* world = make("World");
    Transform* r = make("R", world);
    Transform* p = make("P", r);
    Transform* q = make("Q", p);
    Transform* b1 = make("B", q);
    Transform* a = make("A", r);
    Transform* b2 = make("B", a);
    // This B is expected by no case, so its pointer is not kept; it only adds a wrong candidate.
    make("B", r);
    Transform* unnamed = make("", r);
    Transform* b4 = make("B", unnamed);

    struct Case {
        const char* path;
        Transform* expected;
    };
    // The last part names the wanted object, and the parts before it must match its ancestors one
    // by one going up, beyond the searched transform if need be. For World/R/A/B the walk from b2
    // meets A, R and World. A/Q fails because the parent of Q is P, and B/ fails because the
    // object with the empty name sits under R.
    const Case cases[] = {
        {"B", b1},                 // depth first: a child's subtree before the next sibling
        {"A/B", b2},               // any depth, parent named A
        {"Q/B", b1},               //
        {"R/A", a},                // may start with the name of the searched transform
        {"World/R/A/B", b2},       // or of its own ancestors
        {"Z/World/R/A", nullptr},  // more parts than ancestors
        {"/B", b4},                // empty first part needs an ancestor with an empty name
        {"B/", nullptr},           // wanted name empty, parent named B
        {"R", nullptr},            // only descendants are candidates
        {"A/Q", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransformExtention::FindChildByPath(r, c.path), c.expected) << c.path;

    // A missing transform gives null, while a missing path is rejected with an exception.
    EXPECT_EQ(TransformExtention::FindChildByPath(nullptr, "B"), nullptr);
    EXPECT_THROW(TransformExtention::FindChildByPath(r, static_cast<const char*>(nullptr)),
                 std::invalid_argument);
}

TEST_F(TransformExtentionTest, GetChildSearchesSelfFirstAndInactiveDescendants) {
    Transform* root = make("root");
    Transform* mid = make("mid", root);
    Transform* hidden = make("hidden", mid);
    Transform* unnamed = make("", mid);
    // Switching off mid makes everything below it inactive in the hierarchy, and the lookups must
    // still find it.
    mid->gameObject()->SetActive(false);

    EXPECT_EQ(TransformExtention::GetChild(root, "root"), root);
    EXPECT_EQ(TransformExtention::GetChild(root, "hidden"), hidden);
    EXPECT_EQ(TransformExtention::GetChild(root, "nothing"), nullptr);
    // The empty name is refused here although an object with an empty name exists in the tree.
    EXPECT_EQ(TransformExtention::GetChild(root, ""), nullptr);
    EXPECT_EQ(TransformExtention::GetChild(nullptr, "root"), nullptr);
    // The unchecked form has no empty-name test and needs a transform.
    EXPECT_EQ(TransformExtention::GetChildTransformByName(root, ""), unnamed);
    EXPECT_THROW(TransformExtention::GetChildTransformByName(nullptr, "root"), std::invalid_argument);
}

TEST_F(TransformExtentionTest, BonesGiveOneSlotPerNameAndReportEachMissingOne) {
    Transform* root = make("root");
    Transform* a1 = make("a", root);
    Transform* b = make("b", a1);
    Transform* a2 = make("a", root);  // later in subtree order: wins
    LogCapture capture;

    // One slot per name, in the order of the list. The name a matches a1 first and then a2, which
    // overwrites it; zz matches nothing, so its slot stays null and one error is logged.
    auto bones = TransformExtention::GetChildTransformByBones(root, "a;b;zz");
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(bones[0], a2);
    EXPECT_EQ(bones[1], b);
    EXPECT_EQ(bones[2], nullptr);
    // Counting the bare prefix proves that zz is the only name reported; the next check looks at
    // the full text.
    EXPECT_EQ(capture.count(LogSeverity::Error, "[Collision][Bones]"), 1u);
    EXPECT_EQ(capture.count(LogSeverity::Error, "[Collision][Bones]:骨骼未找到：root-zz"), 1u);

    capture.clear();
    // The searched transform itself is a candidate, so root is found. The gap between the two
    // semicolons keeps its slot, which holds the results in step with the names.
    auto withGap = TransformExtention::GetChildTransformByBones(root, "root;;b");
    EXPECT_EQ(withGap, (std::vector<Transform*>{root, nullptr, b}));
    // The missing name is empty, so nothing follows the dash in the message.
    EXPECT_EQ(capture.count(LogSeverity::Error, "骨骼未找到：root-"), 1u);
    EXPECT_THROW(TransformExtention::GetChildTransformByBones(nullptr, "a"), std::invalid_argument);
}

TEST_F(TransformExtentionTest, HierarchyPathIsCachedOnceAndNeverRefreshed) {
    Transform* a = make("A");
    Transform* b = make("B", a);
    Transform* c = make("C", b);

    // This first call stores the path; later cached calls for the same transform return it
    // unchanged, even after a rename.
    EXPECT_EQ(TransformExtention::GetHierarchy(c), "A\\B\\C");
    b->gameObject()->setName("B2");
    EXPECT_EQ(TransformExtention::GetHierarchy(c), "A\\B\\C");
    // The separator has no effect on a path that is already cached: the stored backslashes come
    // back.
    EXPECT_EQ(TransformExtention::GetHierarchy(c, true, "/"), "A\\B\\C");
    // Passing false ignores the stored path and builds a new one from the current names.
    EXPECT_EQ(TransformExtention::GetHierarchy(c, false), "A\\B2\\C");
    EXPECT_EQ(TransformExtention::GetHierarchy(c, false, "/"), "A/B2/C");
    EXPECT_EQ(TransformExtention::GetHierarchy(a, false), "A");

    // Uncached calls do not store; double quotes are dropped.
    Transform* quoted = make("say \"hi\"", a);
    EXPECT_EQ(TransformExtention::GetHierarchy(quoted, false), "A\\say hi");
    quoted->gameObject()->setName("other");
    // The first cached call for this transform. The uncached call before the rename left nothing
    // behind, so the new name shows up.
    EXPECT_EQ(TransformExtention::GetHierarchy(quoted), "A\\other");
    EXPECT_EQ(TransformExtention::GetHierarchy(nullptr), "");
}

TEST_F(TransformExtentionTest, CachedPathsOfLiveTransformsSurviveChurnOfDestroyedOnes) {
    Transform* keep = make("keep");
    EXPECT_EQ(TransformExtention::GetHierarchy(keep), "keep");
    // Stores 500 paths whose transforms are destroyed at once, which gives any clean-up of dead
    // entries the chance to run.
    for (int i = 0; i < 500; ++i) {
        Transform* t = make("tmp" + std::to_string(i));
        TransformExtention::GetHierarchy(t);
        engine::Object::DestroyImmediate(t->gameObject());
    }
    keep->gameObject()->setName("renamed");
    // The old name proves that the entry was kept, since a path built anew would read renamed.
    EXPECT_EQ(TransformExtention::GetHierarchy(keep), "keep");
}

TEST_F(TransformExtentionTest, SetLayerCoversTheSubtreeAndIgnoresUnknownLayers) {
    // Gives layer 9 a name, so that the case that passes "Fish" has something to resolve.
    engine::LayerMask::setLayerName(9, "Fish");
    struct Case {
        const char* name;
        std::function<void(Transform*)> apply;
        int expected;  // every object of the tree
    };
    // The objects start on layer 3, so an expected 3 means that the call changed nothing: a
    // negative number or an unknown name is ignored, not applied.
    const Case cases[] = {
        {"number", [](Transform* t) { TransformExtention::SetLayer(t, 7); }, 7},
        {"name", [](Transform* t) { TransformExtention::SetLayer(t, std::string("Fish")); }, 9},
        {"negative", [](Transform* t) { TransformExtention::SetLayer(t, -1); }, 3},
        {"unknown name", [](Transform* t) { TransformExtention::SetLayer(t, std::string("NoSuchLayer")); },
         3},
    };
    for (const auto& c : cases) {
        Transform* root = make("root");
        Transform* child = make("child", root);
        Transform* grandchild = make("grandchild", child);
        for (Transform* t : {root, child, grandchild}) t->gameObject()->setLayer(3);
        c.apply(root);
        for (Transform* t : {root, child, grandchild})
            EXPECT_EQ(t->gameObject()->layer(), c.expected) << c.name;
    }

    // A root already on the layer still brings every descendant over.
    Transform* root = make("root");
    Transform* child = make("child", root);
    Transform* grandchild = make("grandchild", child);
    root->gameObject()->setLayer(5);
    // The child keeps its default layer and the grandchild gets 2, so neither matches the root.
    // Stopping early because the root is already on layer 5 would leave both behind.
    grandchild->gameObject()->setLayer(2);
    TransformExtention::SetLayer(root, 5);
    EXPECT_EQ(child->gameObject()->layer(), 5);
    EXPECT_EQ(grandchild->gameObject()->layer(), 5);
    // A null transform is ignored; the line passes if nothing throws.
    TransformExtention::SetLayer(nullptr, 5);
}

TEST_F(TransformExtentionTest, IsParentWithAndWithoutDescendants) {
    Transform* grandparent = make("gp");
    Transform* parent = make("p", grandparent);
    Transform* child = make("c", parent);
    struct Case {
        Transform* trans;
        Transform* child;
        bool checkDescendants;
        bool expected;
    };
    // With true, a transform counts as its own parent and the relation may span several levels.
    // With false, only the direct parent counts, so both parent with itself and grandparent with
    // child fail. Null on either side gives false.
    const Case cases[] = {
        {parent, parent, true, true},       {parent, parent, false, false}, {parent, child, true, true},
        {parent, child, false, true},       {child, parent, true, false},   {grandparent, child, true, true},
        {grandparent, child, false, false}, {nullptr, child, true, false},  {parent, nullptr, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransformExtention::IsParent(c.trans, c.child, c.checkDescendants), c.expected)
            << (c.trans ? c.trans->name() : "null") << " / " << (c.child ? c.child->name() : "null") << " "
            << c.checkDescendants;
}

TEST_F(TransformExtentionTest, ComponentInParentTestsOnlyEachObjectsOwnFlag) {
    Transform* grandparent = make("gp");
    Transform* parent = make("p", grandparent);
    Transform* child = make("c", parent);
    Part* top = part(grandparent);
    // The parent is now inactive and holds no component, so the search has to go past it to reach
    // the grandparent.
    parent->gameObject()->SetActive(false);
    const auto& type = engine::ComponentType::of<Part>();

    // The grandparent holds a component itself, yet the answer is null: this form starts at the
    // parent, and a root has none.
    EXPECT_EQ(TransformExtention::GetComponentInParent(grandparent, type, false, false), nullptr);  // a root
    EXPECT_EQ(TransformExtention::GetComponentInParent(child, type, false, false), top);
    EXPECT_EQ(TransformExtention::GetComponentInParent<Part>(child, true, true), top);

    // Grandparent switched off, parent holding one: the parent's own flag counts, not its hierarchy.
    Part* mid = part(parent);
    parent->gameObject()->SetActive(true);
    grandparent->gameObject()->SetActive(false);
    EXPECT_EQ(TransformExtention::GetComponentInParent(child, type, false, false), mid);
    // The engine's own query (the defaults) wants objects active in hierarchy.
    EXPECT_EQ(TransformExtention::GetComponentInParent(child, type), nullptr);
    grandparent->gameObject()->SetActive(true);
    // With the whole chain active, the engine's query finds the same component as the search above
    // did.
    EXPECT_EQ(TransformExtention::GetComponentInParent(child, type), mid);
    EXPECT_EQ(TransformExtention::GetComponentInParent(nullptr, type), nullptr);
}

TEST_F(TransformExtentionTest, ExcludeListSkipsNamedObjectsButVisitsTheirChildren) {
    // root{1} / skip{1} / under{1},  root / off{1} (inactive),  root / two{2}
    Transform* root = make("root");
    Transform* skip = make("skip", root);
    Transform* under = make("under", skip);
    Transform* off = make("off", root);
    Transform* two = make("two", root);
    Part* rootPart = part(root);
    part(skip);
    Part* underPart = part(under);
    Part* offPart = part(off);
    Part* twoFirst = part(two);
    Part* twoSecond = part(two);
    // Inactive by its own flag, which separates the form that takes a list from the engine's
    // subtree query further down.
    off->gameObject()->SetActive(false);

    // Already in the list before the call, to show that results are appended and the list is not
    // cleared.
    Part* already = part(make("elsewhere"));
    std::vector<Part*> comps{already};
    // The object named skip is left out, but the walk goes on below it and finds under. The object
    // two holds two components and gives only the first.
    TransformExtention::GetComponentsInChildrenExclude<Part>(root, comps, false, true,
                                                             std::vector<std::string>{"skip"});
    // Appended, one per object, inactive ones included whatever includeInactive says.
    EXPECT_EQ(comps, (std::vector<Part*>{already, rootPart, underPart, offPart, twoFirst}));

    comps.clear();
    // No names are excluded and the root is left out: skip, under, off and two give one component
    // each, so 4. The walk is depth first, so skip comes first.
    TransformExtention::GetComponentsInChildrenExclude<Part>(root, comps, false, false);
    EXPECT_EQ(comps.size(), 4u);
    EXPECT_EQ(comps.front(), skip->gameObject()->GetComponent<Part>());

    // No list at all: the subtree query with every component of each object.
    comps.clear();
    // Root, skip and under give one each and two gives both of its own, so 5; off is inactive and
    // adds none.
    TransformExtention::GetComponentsInChildrenExclude<Part>(root, comps, false, true, std::nullopt);
    EXPECT_EQ(comps.size(), 5u);  // the inactive one is skipped
    EXPECT_EQ(comps.back(), twoSecond);
    comps.clear();
    // Skip, under and off give one each and two gives two, so again 5, this time with off in place
    // of the root.
    TransformExtention::GetComponentsInChildrenExclude<Part>(root, comps, true, false, std::nullopt);
    EXPECT_EQ(comps.size(), 5u);  // inactive in, root out

    // A null root adds nothing and leaves the list as it was.
    TransformExtention::GetComponentsInChildrenExclude<Part>(nullptr, comps);
    EXPECT_EQ(comps.size(), 5u);
}

TEST_F(TransformExtentionTest, ComponentByNamePrefersTheDirectLookup) {
    Transform* root = make("root");
    Transform* a = make("A", root);
    Transform* ab = make("B", a);
    Transform* deep = make("deep", ab);
    Transform* inactiveDeep = make("hidden", ab);
    Part* abPart = part(ab);
    Part* deepPart = part(deep);
    part(inactiveDeep);
    // The root holds a component too, so a lookup by its own name would succeed if the root were
    // part of the searched list.
    part(root);
    inactiveDeep->gameObject()->SetActive(false);
    const auto& type = engine::ComponentType::of<Part>();

    // The name may be a path from the root; A/B leads straight to the object.
    EXPECT_EQ(TransformExtention::GetComponentInChildrenByName(root, type, "A/B"), abPart);
    // Found directly without the component: nothing else is searched.
    EXPECT_EQ(TransformExtention::GetComponentInChildrenByName(root, type, "A"), nullptr);
    // Not a direct child: the subtree list (without the root itself).
    EXPECT_EQ(TransformExtention::GetComponentInChildrenByName<Part>(root, "deep"), deepPart);
    // Fails because the root is not part of its own subtree list.
    EXPECT_EQ(TransformExtention::GetComponentInChildrenByName(root, type, "root"), nullptr);
    // An inactive object in the subtree is found only when the extra argument asks for inactive
    // ones, as the next line does.
    EXPECT_EQ(TransformExtention::GetComponentInChildrenByName(root, type, "hidden"), nullptr);
    EXPECT_NE(TransformExtention::GetComponentInChildrenByName(root, type, "hidden", true), nullptr);
    EXPECT_EQ(TransformExtention::GetComponentInChildrenByName(root, type, ""), nullptr);
}

TEST_F(TransformExtentionTest, PositionSettersWorkInTheirOwnSpace) {
    // World and local values are both listed, because a setter changes one and the other follows
    // from the parent's offset: local is world minus (10, 0, 0). The child starts at world (11, 1,
    // 1), so AddPosition with (1, 0, 0) gives world (12, 1, 1) and local (2, 1, 1).
    struct Case {
        const char* name;
        std::function<void(Transform*)> apply;
        Vector3 world;
        Vector3 local;
    };
    // The child starts at local (1, 1, 1) under a parent at (10, 0, 0).
    const Case cases[] = {
        {"SetPosition",
         [](Transform* t) { TransformExtention::SetPosition(t, 1, 2, 3); },
         {1, 2, 3},
         {-9, 2, 3}},
        {"AddPosition",
         [](Transform* t) { TransformExtention::AddPosition(t, Vector3(1, 0, 0)); },
         {12, 1, 1},
         {2, 1, 1}},
        {"SubPosition",
         [](Transform* t) { TransformExtention::SubPosition(t, 11, 1, 1); },
         {0, 0, 0},
         {-10, 0, 0}},
        {"SetLocalPosition",
         [](Transform* t) { TransformExtention::SetLocalPosition(t, Vector3(0, 5, 0)); },
         {10, 5, 0},
         {0, 5, 0}},
        {"AddLocalPosition",
         [](Transform* t) { TransformExtention::AddLocalPosition(t, 1, 2, 3); },
         {12, 3, 4},
         {2, 3, 4}},
        {"SubLocalPosition",
         [](Transform* t) { TransformExtention::SubLocalPosition(t, Vector3(1, 1, 1)); },
         {10, 0, 0},
         {0, 0, 0}},
        {"SetPositionRotation",
         [](Transform* t) {
             // The rotation turns the object in place, so the position ends up as if only the
             // origin had been set. The angle itself is not compared here.
             TransformExtention::SetPositionRotation(t, Vector3(0, 0, 0),
                                                     engine::eulerToQuaternion({0, 90, 0}));
         },
         {0, 0, 0},
         {-10, 0, 0}},
    };
    for (const auto& c : cases) {
        // The checks in expectNear do not know the case, so the trace adds its name to their
        // failure messages.
        SCOPED_TRACE(c.name);
        // Each case gets a new parent and child, so no move carries over to the next one.
        Transform* parent = make("parent");
        parent->setPosition({10, 0, 0});
        Transform* t = make("t", parent);
        t->setLocalPosition({1, 1, 1});
        c.apply(t);
        expectNear(t->position(), c.world);
        expectNear(t->localPosition(), c.local);
    }
}

TEST_F(TransformExtentionTest, NotifyingSettersCallTheRegisteredCallbackOnce) {
    struct Case {
        const char* name;
        std::function<void(Transform*)> apply;
        bool notifies;
    };
    // The setters notify only if the last argument is true. SetPositionRotation and
    // ResetLocalIdentity change more than one property and still call back once. The scale calls
    // have no such argument here and do not call the position callback.
    const Case cases[] = {
        {"SetPosition", [](Transform* t) { TransformExtention::SetPosition(t, 1, 2, 3, true); }, true},
        {"AddPosition", [](Transform* t) { TransformExtention::AddPosition(t, Vector3(1, 0, 0), true); },
         true},
        {"SubPosition", [](Transform* t) { TransformExtention::SubPosition(t, 1, 0, 0, true); }, true},
        {"SetLocalPosition", [](Transform* t) { TransformExtention::SetLocalPosition(t, 1, 0, 0, true); },
         true},
        {"AddLocalPosition", [](Transform* t) { TransformExtention::AddLocalPosition(t, 1, 0, 0, true); },
         true},
        {"SubLocalPosition", [](Transform* t) { TransformExtention::SubLocalPosition(t, 1, 0, 0, true); },
         true},
        {"SetPositionRotation",
         [](Transform* t) {
             TransformExtention::SetPositionRotation(t, Vector3(1, 0, 0), engine::identityQuaternion(), true);
         },
         true},
        {"ResetLocalIdentity", [](Transform* t) { TransformExtention::ResetLocalIdentity(t, true); }, true},
        {"without sendMessage", [](Transform* t) { TransformExtention::SetPosition(t, 1, 2, 3); }, false},
        {"SetLocalScale", [](Transform* t) { TransformExtention::SetLocalScale(t, 2, 2, 2); }, false},
        {"MulLocalScale", [](Transform* t) { TransformExtention::MulLocalScale(t, 2); }, false},
    };
    for (const auto& c : cases) {
        Transform* t = make("t");
        // None of the cases ends at this position, so a callback that never stored its value
        // cannot pass the comparison below.
        Vector3 seen{-1, -1, -1};
        int calls = 0;
        // The callback reads the transform itself, which shows whether the move had already
        // happened when it was called.
        TransformExtention::SetOnPositionChanged(t, [&] {
            ++calls;
            seen = t->localPosition();
        });
        c.apply(t);
        EXPECT_EQ(calls, c.notifies ? 1 : 0) << c.name;
        if (c.notifies) {
            EXPECT_EQ(seen, t->localPosition()) << c.name << ": called after the change";
        }
    }
}

TEST_F(TransformExtentionTest, CallbackRegistryReplacesClearsAndSurvivesSelfRemoval) {
    Transform* t = make("t");
    TransformExtention::SetLocalPosition(t, 1, 0, 0, true);  // nothing registered: only moves
    EXPECT_EQ(t->localPosition(), Vector3(1, 0, 0));

    int first = 0, second = 0;
    TransformExtention::SetOnPositionChanged(t, [&] { ++first; });
    // A transform has one callback: the second registration replaces the first, so only the second
    // counter goes up.
    TransformExtention::SetOnPositionChanged(t, [&] { ++second; });
    TransformExtention::SetLocalPosition(t, 2, 0, 0, true);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    TransformExtention::ClearPositionChangedCallback(t);
    // The transform still moves after the clear, but the counter stays at 1.
    TransformExtention::SetLocalPosition(t, 3, 0, 0, true);
    EXPECT_EQ(second, 1);

    TransformExtention::SetOnPositionChanged(t, nullptr);  // stored, skipped
    TransformExtention::SetLocalPosition(t, 4, 0, 0, true);

    // A callback that clears itself keeps its captures until it returns.
    auto token = std::make_shared<int>(7);
    int seen = 0;
    TransformExtention::SetOnPositionChanged(t, [t, token, &seen] {
        TransformExtention::ClearPositionChangedCallback(t);
        seen = *token;
    });
    // Drops the test's own reference, so the callback's capture is the last owner. Reading the
    // token after the callback has cleared its registration works only if the running callback is
    // kept alive until it returns.
    token.reset();
    TransformExtention::SetLocalPosition(t, 5, 0, 0, true);
    EXPECT_EQ(seen, 7);

    // Registering and clearing both need a transform and throw on null, unlike the position
    // setters, which ignore it.
    EXPECT_THROW(TransformExtention::SetOnPositionChanged(nullptr, [] {}), std::invalid_argument);
    EXPECT_THROW(TransformExtention::ClearPositionChangedCallback(nullptr), std::invalid_argument);
}

TEST_F(TransformExtentionTest, CallbacksOfDestroyedTransformsAreReleased) {
    // Weak pointers show which callbacks still exist without keeping their captures alive.
    std::vector<std::weak_ptr<int>> tokens;
    for (int i = 0; i < 1000; ++i) {
        Transform* t = make("t" + std::to_string(i));
        auto token = std::make_shared<int>(i);
        tokens.push_back(token);
        // Capturing by value makes the stored callback the only owner once this round of the loop
        // ends, so the token expires exactly when the callback is released.
        TransformExtention::SetOnPositionChanged(t, [token] {});
        engine::Object::DestroyImmediate(t->gameObject());
    }
    std::size_t held = 0;
    for (auto& w : tokens) held += !w.expired();
    // Entries need not vanish the moment their transform is destroyed. The limit leaves room for
    // clean-up in batches, but it fails if most of the 1000 callbacks stay.
    EXPECT_LT(held, 200u) << "entries of destroyed transforms pile up";

    // A live transform keeps its callback through all that.
    Transform* live = make("live");
    int calls = 0;
    TransformExtention::SetOnPositionChanged(live, [&] { ++calls; });
    // Registers and destroys 300 more transforms while the live one waits, so a clean-up that
    // drops too much would lose its callback.
    for (int i = 0; i < 300; ++i) {
        Transform* t = make("x");
        TransformExtention::SetOnPositionChanged(t, [] {});
        engine::Object::DestroyImmediate(t->gameObject());
    }
    TransformExtention::SetPosition(live, 1, 1, 1, true);
    EXPECT_EQ(calls, 1);
}

TEST_F(TransformExtentionTest, TracedSettersWriteOneLineEach) {
    // The object has no parent, so world and local positions are the same and the traced values
    // can be followed through both kinds of setter.
    Transform* t = make("obj");
    t->setLocalPosition({1, 0.5f, -2});
    struct Case {
        std::function<void()> apply;
        std::vector<std::string> lines;
    };
    // The cases run in order on one object, and each line shows the value before the change.
    // AddLocalPosition leaves (1, 2, 3), SubPosition reports that and leaves (0, 1, 2), which the
    // next line reports in turn. The reset writes three lines, its own and one each for position
    // and scale.
    const Case cases[] = {
        {[&] { TransformExtention::SetPosition(t, 0, 0, 0); },
         {"obj : (1.00, 0.50, -2.00) position = (0.00, 0.00, 0.00)"}},
        {[&] { TransformExtention::AddLocalPosition(t, Vector3(1, 2, 3)); },
         {"obj : (0.00, 0.00, 0.00) localPosition += (1.00, 2.00, 3.00)"}},
        {[&] { TransformExtention::SubPosition(t, 1, 1, 1); },
         {"obj : (1.00, 2.00, 3.00) position -= (1.00, 1.00, 1.00)"}},
        {[&] { TransformExtention::SetPositionRotation(t, Vector3(5, 0, 0), engine::identityQuaternion()); },
         {"obj : (0.00, 1.00, 2.00) position = (5.00, 0.00, 0.00)"}},
        {[&] { TransformExtention::SetScale(t, 2); },
         {"obj : (1.00, 1.00, 1.00) localScale = (2.00, 2.00, 2.00)"}},
        {[&] { TransformExtention::MulLocalScale(t, 0.5f); }, {"obj : (2.00, 2.00, 2.00) localScale *= 0.5"}},
        {[&] { TransformExtention::SubLocalScale(t, 0.5f, 0, 0); },
         {"obj : (1.00, 1.00, 1.00) localScale -= (0.50, 0.00, 0.00)"}},
        {[&] { TransformExtention::ResetLocalIdentity(t); },
         {"obj : reset transform local identity .",
          "obj : (5.00, 0.00, 0.00) localPosition = (0.00, 0.00, 0.00)",
          "obj : (0.50, 1.00, 1.00) localScale = (1.00, 1.00, 1.00)"}},
    };
    // Declared ahead of the loop, so tracing is on for all the cases.
    TraceOn on;
    for (const auto& c : cases) {
        // A capture per case holds only the lines of that case. The trace is written with error
        // severity, hence the query below.
        LogCapture capture;
        c.apply();
        EXPECT_EQ(capture.texts(LogSeverity::Error), c.lines);
    }
    // Switches tracing off while the guard still exists, to show that a setter then logs nothing.
    TransformExtention::IS_SHOW_LOG = false;
    LogCapture quiet;
    TransformExtention::SetPosition(t, 1, 1, 1);
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(TransformExtentionTest, ScaleAndAngleAccessors) {
    Transform* parent = make("parent");
    // The parent's turn of 90 degrees keeps world and local angles apart, so a helper that used
    // the wrong space would give a wrong number.
    parent->setLocalEulerAngles({0, 90, 0});
    Transform* t = make("t", parent);

    TransformExtention::SetLocalScale(t, 2, 4, 6);
    TransformExtention::MulLocalScale(t, 0.5f);
    float x, y, z;
    TransformExtention::GetLocalScale(t, x, y, z);
    EXPECT_EQ(Vector3(x, y, z), Vector3(1, 2, 3));
    // The scale is (1, 2, 3) at this point, and the single number returned equals its x.
    EXPECT_EQ(TransformExtention::GetScale(t), 1.0f);
    TransformExtention::AddLocalScale(t, 1, 1, 1);
    EXPECT_EQ(t->localScale(), Vector3(2, 3, 4));

    // The EulerAngles pair works in local space: the 30 set here is read back as a local angle,
    // with no trace of the parent's 90.
    TransformExtention::SetEulerAngles(t, 0, 30, 0);
    TransformExtention::GetLocalAngles(t, x, y, z);
    EXPECT_NEAR(y, 30, 1e-3);
    TransformExtention::SetLocalAngles(t, 0, 40, 0);
    TransformExtention::GetEulerAngles(t, x, y, z);
    EXPECT_NEAR(y, 40, 1e-3);
    // The Angles pair works in world space, unlike GetEulerAngles just above, which read 40 for
    // the same rotation.
    TransformExtention::GetAngles(t, x, y, z);
    EXPECT_NEAR(y, 130, 1e-3);  // world = parent's 90 + local 40
    TransformExtention::SetAngles(t, 0, 100, 0);
    EXPECT_NEAR(t->eulerAngles().y, 100, 1e-3);
    // World 100 minus the parent's 90 leaves 10.
    EXPECT_NEAR(t->localEulerAngles().y, 10, 1e-3);

    // The four numbers are the identity quaternion; with no local turn, only the parent's 90
    // degrees remain in the world angle.
    TransformExtention::SetLocalRotation(t, 0, 0, 0, 1);
    EXPECT_NEAR(t->eulerAngles().y, 90, 1e-3);
    TransformExtention::SetRotation(t, 0, 0, 0, 1);
    // To face the world's zero, the child must turn back by 90 degrees, and -90 is read as 270.
    EXPECT_NEAR(t->localEulerAngles().y, 270, 1e-3);

    TransformExtention::SetAngles(t, 0, 0, 0);
    // The last argument is the share of the way to the target: half of the turn from 0 to 90 gives
    // 45, and the next call with 1 reaches the target.
    TransformExtention::RotateSlerpTo(t, 0, 90, 0, 0.5f);
    EXPECT_NEAR(t->eulerAngles().y, 45, 1e-3);
    TransformExtention::RotateSlerpTo(t, 0, 90, 0, 1);
    EXPECT_NEAR(t->eulerAngles().y, 90, 1e-3);

    TransformExtention::SetPosition(t, 1, 2, 3);
    TransformExtention::GetPosition(t, x, y, z);
    expectNear({x, y, z}, {1, 2, 3});
    TransformExtention::GetLocalPosition(t, x, y, z);
    expectNear({x, y, z}, t->localPosition());
}

TEST_F(TransformExtentionTest, NullTransforms) {
    // Null-safe operations give their neutral result...
    TransformExtention::SetActive(nullptr, false);
    TransformExtention::SetRoot(nullptr);
    TransformExtention::DestroyAllChildren(nullptr, true);
    // The notify flag is set as well, so neither the move nor the callback step may touch the
    // missing transform.
    TransformExtention::SetPosition(nullptr, 1, 2, 3, true);
    TransformExtention::MulLocalScale(nullptr, 2);
    TransformExtention::ResetLocalIdentity(nullptr, true);
    EXPECT_EQ(TransformExtention::GetParent(nullptr), nullptr);
    EXPECT_EQ(TransformExtention::GetFirstChild(nullptr), nullptr);
    EXPECT_EQ(TransformExtention::GetLastChild(nullptr), nullptr);

    // ...the others reject them.
    float x, y, z;
    // Getters that fill output values or return a number reject null, and so do the rotation and
    // angle setters, RotateSlerpTo and CreateChild. The position and scale setters tried above
    // ignore it.
    const std::function<void()> rejecting[] = {
        [&] { TransformExtention::GetPosition(nullptr, x, y, z); },
        [&] { TransformExtention::GetLocalScale(nullptr, x, y, z); },
        [&] { TransformExtention::GetScale(nullptr); },
        [&] { TransformExtention::SetRotation(nullptr, 0, 0, 0, 1); },
        [&] { TransformExtention::SetEulerAngles(nullptr, 0, 0, 0); },
        [&] { TransformExtention::GetAngles(nullptr, x, y, z); },
        [&] { TransformExtention::RotateSlerpTo(nullptr, 0, 0, 0, 1); },
        [&] { TransformExtention::CreateChild(nullptr, nullptr); },
    };
    for (const auto& fn : rejecting) EXPECT_THROW(fn(), std::invalid_argument);
}

TEST_F(TransformExtentionTest, FirstAndLastChild) {
    Transform* root = make("root");
    // A transform without children gives null for both ends and does not throw.
    EXPECT_EQ(TransformExtention::GetFirstChild(root), nullptr);
    EXPECT_EQ(TransformExtention::GetLastChild(root), nullptr);
    // Children keep the order in which they were attached, so the first one made is the first
    // child.
    Transform* first = make("first", root);
    Transform* last = make("last", root);
    EXPECT_EQ(TransformExtention::GetFirstChild(root), first);
    EXPECT_EQ(TransformExtention::GetLastChild(root), last);
}

}  // namespace transform_ext_test
