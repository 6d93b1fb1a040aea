/*
 * Runs the object, transform, component and behaviour helpers against a real engine player and
 * checks the scene they leave behind. Tests build small hierarchies of named objects, call a
 * helper and compare parents, poses, layers and components; where destruction is involved they
 * advance the player by frames, as removal normally waits for the end of one. One fixture uses
 * fixed time steps on the default platform, the other poses as the Windows editor, where
 * destruction can be immediate. Much of the checking concerns null arguments: some give a neutral
 * result, others throw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/helpers/GameObjectExtention.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace object_ext_test {

using engine::Component;
using engine::ComponentType;
using engine::GameObject;
using engine::LogCapture;
using engine::LogSeverity;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
using ROZazuvi::BehaviourExtention;
using ROZazuvi::ComponentExtention;
using ROZazuvi::EngineObjectExtension;
using ROZazuvi::GameObjectExtention;
using ROZazuvi::MonoTools;
using ROZazuvi::TransformExtention;

// A plain component without an enabled state, used to tell what happens to components from what
// happens to behaviours.
struct Part : Component {
    ENGINE_CLONEABLE(Part)
};
// The tests look Part up by its full name, which needs the type to be registered.
ENGINE_REGISTER_COMPONENT(Part);

// A behaviour, so it can be enabled and disabled, unlike Part.
struct Switch : engine::Behaviour {
    ENGINE_CLONEABLE(Switch)
};

// No factory: adding one fails.
struct Unmakeable : Component {
    // The pure virtual method makes the type abstract, so no instance of it can be built.
    virtual void mustOverride() = 0;
};

class ObjectExtentionTest : public ::testing::Test {
protected:
    // Every tick advances the game by exactly 0.02 s, so delays can be measured by counting
    // frames.
    engine::Player player{engine::Player::Options::fixed(0.02)};

    // Creates an object in the running player's scene, or below a parent with its local values
    // kept. The returned pointer does not own the object; a test that looks at it after
    // destruction must hold a Ref instead.
    static GameObject* make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    static const ComponentType& partType() { return ComponentType::of<Part>(); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
};

// Allows 1e-4 per axis, for poses that have gone through world and local conversion and may carry
// rounding.
void expectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Leaving the target out gives no list at all when nothing is found below it, instead of an empty
// one. The single query has to agree with the list, returning its first entry or null.
TEST_F(ObjectExtentionTest, ComponentsInChildrenWithoutSelf) {
    // Each case builds target / first / firstChild, target / second and says who holds a Part.
    struct Case {
        const char* name;
        int onTarget, onFirst, onFirstChild, onSecond;
        std::vector<const char*> expected;  // holders in result order; empty: null result
    };
    // The last case would give three parts with the target counted. Just the one on first must
    // come back, which shows that the target's own parts are filtered out and not merely moved.
    const Case cases[] = {
        {"only the target", 1, 0, 0, 0, {}},
        {"nobody", 0, 0, 0, 0, {}},
        {"two descendants, subtree order", 0, 0, 1, 1, {"firstChild", "second"}},
        {"target two, descendant one", 2, 1, 0, 0, {"first"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Objects from earlier cases stay in the scene under the same names. That does no harm, as
        // each query starts from its own target.
        GameObject* target = make("target");
        GameObject* first = make("first", target);
        GameObject* firstChild = make("firstChild", first);
        GameObject* second = make("second", target);
        auto give = [](GameObject* go, int n) {
            for (int i = 0; i < n; ++i) go->AddComponent<Part>();
        };
        give(target, c.onTarget);
        give(first, c.onFirst);
        give(firstChild, c.onFirstChild);
        give(second, c.onSecond);

        // The last false leaves out the target itself.
        auto list = GameObjectExtention::GetComponentsInChildren<Part>(target, false, false);
        Part* single = GameObjectExtention::GetComponentInChildren<Part>(target, false, false);
        if (c.expected.empty()) {
            EXPECT_FALSE(list.has_value());
            EXPECT_EQ(single, nullptr);
            continue;
        }
        // Fatal, because the list is dereferenced next.
        ASSERT_TRUE(list.has_value());
        std::vector<std::string> holders;
        // A component reports the name of its object, so names are enough to check who holds a
        // part and in which order.
        for (Part* p : *list) holders.push_back(p->name());
        EXPECT_EQ(holders, std::vector<std::string>(c.expected.begin(), c.expected.end()));
        // Compares pointers: both queries must find the same instance.
        EXPECT_EQ(single, list->front());
    }

    // With the target included the engine's query comes back unchanged, empty rather than null.
    GameObject* bare = make("bare");
    // The optional result separates two cases: an empty list means the search ran and found
    // nothing, while no value means there was no target to search.
    auto none = GameObjectExtention::GetComponentsInChildren(bare, partType());
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(GameObjectExtention::GetComponentsInChildren(nullptr, partType()).has_value());
}

TEST_F(ObjectExtentionTest, OwnComponentQueryHonoursActivity) {
    GameObject* parent = make("parent");
    GameObject* target = make("target", parent);
    Part* own = target->AddComponent<Part>();
    // A second part below the target, which a query for the target's own component must never
    // return.
    make("child", target)->AddComponent<Part>();

    EXPECT_EQ(GameObjectExtention::GetComponent<Part>(target), own);
    // Turning off the parent makes the target inactive in the hierarchy although its own flag is
    // still on. The plain query then finds nothing, and passing true finds the part again.
    parent->SetActive(false);
    EXPECT_EQ(GameObjectExtention::GetComponent<Part>(target), nullptr);
    EXPECT_EQ(GameObjectExtention::GetComponent<Part>(target, true), own);
    EXPECT_EQ(ComponentExtention::GetComponent<Part>(target->transform(), true), own);
    EXPECT_EQ(GameObjectExtention::GetComponent<Part>(make("empty"), true), nullptr);
}

TEST_F(ObjectExtentionTest, GetChildFindChildAndParents) {
    GameObject* root = make("root");
    GameObject* hiddenParent = make("hp", root);
    GameObject* deep = make("deep", hiddenParent);
    // Switched off before the lookups, so that they are shown to reach inactive objects too.
    hiddenParent->SetActive(false);

    // The search by name begins with the object itself, so root finds root.
    EXPECT_EQ(GameObjectExtention::GetChild(root, "root"), root);
    EXPECT_EQ(GameObjectExtention::GetChild(root, "deep"), deep);
    EXPECT_EQ(GameObjectExtention::GetChild(root, ""), nullptr);
    // FindChild takes a path relative to the object, whereas GetChild searches every depth for a
    // bare name.
    EXPECT_EQ(GameObjectExtention::FindChild(root, "hp/deep"), deep);
    EXPECT_EQ(GameObjectExtention::FindChild(root, "nope"), nullptr);
    EXPECT_EQ(GameObjectExtention::GetFirstChild(root), hiddenParent);
    EXPECT_EQ(GameObjectExtention::GetLastChild(deep), nullptr);
    EXPECT_EQ(GameObjectExtention::GetParent(deep), hiddenParent->transform());
    EXPECT_EQ(ComponentExtention::GetParent(deep->transform()), hiddenParent->transform());

    // The search leaves out the object itself, and root has no parent, so there is nothing to look
    // through.
    EXPECT_EQ(GameObjectExtention::GetComponentInParent(root, partType(), false, false), nullptr);

    // An object counts as its own parent unless the third argument is false.
    EXPECT_TRUE(GameObjectExtention::IsParent(root, root));
    EXPECT_FALSE(GameObjectExtention::IsParent(root, root, false));
    EXPECT_TRUE(GameObjectExtention::IsParent(root, deep));
    EXPECT_FALSE(GameObjectExtention::IsParent(deep, root));
    // The two null cases differ: a null parent answers false, but a null child throws.
    EXPECT_FALSE(GameObjectExtention::IsParent(nullptr, root));
    EXPECT_THROW(GameObjectExtention::IsParent(root, nullptr), std::invalid_argument);
}

TEST_F(ObjectExtentionTest, ParentingKeepsTheWorldPose) {
    GameObject* parent = make("parent");
    parent->transform()->setPosition({10, 0, 0});
    GameObject* target = make("target");
    target->transform()->setPosition({1, 2, 3});

    // The default keeps the world pose. The parent stands at x = 10 and the target at x = 1, so
    // its local x becomes 1 - 10 = -9, as checked after the last attachment below.
    GameObjectExtention::SetParent(target, parent);
    EXPECT_EQ(target->transform()->parent(), parent->transform());
    expectNear(target->transform()->position(), {1, 2, 3});
    GameObjectExtention::SetRoot(target);
    EXPECT_EQ(target->transform()->parent(), nullptr);
    expectNear(target->transform()->position(), {1, 2, 3});
    GameObjectExtention::SetParent(target, parent->transform());
    expectNear(target->transform()->localPosition(), {-9, 2, 3});

    // The cast picks the GameObject overload, as a bare nullptr would fit the Transform one
    // equally well. A missing parent is an error here and does not mean the scene root; SetRoot is
    // the call for that.
    EXPECT_THROW(GameObjectExtention::SetParent(target, static_cast<GameObject*>(nullptr)),
                 std::invalid_argument);
    EXPECT_THROW(GameObjectExtention::SetActiveSelf(nullptr), std::invalid_argument);
    GameObjectExtention::SetActiveSelf(target, false);
    EXPECT_FALSE(target->activeSelf());
    // GetActive follows the flag that SetActiveSelf has just cleared.
    EXPECT_FALSE(GameObjectExtention::GetActive(target));
}

// The result says whether the parent changed, not whether anything was done. A child that is
// already attached gives false, yet its pose and layer are still reset, so callers must not read
// false as nothing happened.
TEST_F(ObjectExtentionTest, SetChildResetsPoseAndLayerEvenWhenAlreadyAttached) {
    GameObject* target = make("target");
    target->setLayer(6);
    target->transform()->setPosition({10, 0, 0});
    GameObject* child = make("child");
    GameObject* grandchild = make("grandchild", child);
    child->transform()->setLocalPosition({1, 2, 3});

    // Without identity the child keeps its local values, now relative to the target.
    EXPECT_TRUE(GameObjectExtention::SetChild(target, child, false, false));
    EXPECT_EQ(child->transform()->parent(), target->transform());
    EXPECT_EQ(child->transform()->localPosition(), Vector3(1, 2, 3));
    // The second false leaves the layer alone: the child stays on 0 while the target is on 6.
    EXPECT_EQ(child->layer(), 0);

    // The pose is spoilt on purpose, so that the reset in the next call can be seen.
    child->transform()->setLocalScale({3, 3, 3});
    child->transform()->setLocalEulerAngles({0, 45, 0});
    EXPECT_FALSE(GameObjectExtention::SetChild(target, child));
    EXPECT_EQ(child->transform()->localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(child->transform()->localScale(), Vector3(1, 1, 1));
    EXPECT_NEAR(child->transform()->localEulerAngles().y, 0, 1e-4);
    EXPECT_EQ(child->layer(), 6);
    // The layer is passed down the whole subtree, not just to the child.
    EXPECT_EQ(grandchild->layer(), 6);

    // A parent inside the child's own subtree is refused by the engine: nothing was re-parented.
    {
        LogCapture capture;
        // The target is an ancestor of grandchild, so attaching it there would close a loop. The
        // capture keeps the engine's complaint out of the test output.
        EXPECT_FALSE(GameObjectExtention::SetChild(grandchild, target->transform(), false, false));
        EXPECT_EQ(target->transform()->parent(), nullptr);
    }

    // A null target or a null transform answers false, while a null child object throws, so the
    // overload chosen decides how a missing child is treated.
    EXPECT_FALSE(GameObjectExtention::SetChild(nullptr, child));
    EXPECT_FALSE(GameObjectExtention::SetChild(target, static_cast<Transform*>(nullptr)));
    EXPECT_THROW(GameObjectExtention::SetChild(target, static_cast<GameObject*>(nullptr)),
                 std::invalid_argument);
}

TEST_F(ObjectExtentionTest, CreateChildFromNothingATemplateOrAComponent) {
    GameObject* target = make("target");
    target->setLayer(4);
    GameObject* prefab = make("prefab");
    prefab->transform()->setLocalPosition({5, 5, 5});
    prefab->AddComponent<Part>();
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    // Root counts show whether a refused call has left a stray object in the scene.
    const int roots = scene->rootCount();

    // Without a target this form makes nothing, unlike the MonoTools one, which makes a root.
    EXPECT_EQ(GameObjectExtention::CreateChild(nullptr, nullptr), nullptr);
    // The same arguments give different results: MonoTools with a live target still creates the
    // child, while the direct call further down returns null.
    GameObject* viaTools = MonoTools::CreateChild(target, prefab, true, true, true);
    ASSERT_NE(viaTools, nullptr) << "a live target ignores MonoTools' editor mode";
    EXPECT_EQ(viaTools->transform()->parent(), target->transform());
    EXPECT_EQ(GameObjectExtention::CreateChild(target, prefab, true, true, true), nullptr);
    // The refused call must not leave a clone behind at the top of the scene.
    EXPECT_EQ(scene->rootCount(), roots);

    // No template means a new empty object with the engine's default name, placed on the target's
    // layer, 4.
    GameObject* empty = TransformExtention::CreateChild(target->transform(), nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name(), GameObject::kDefaultName);
    EXPECT_EQ(empty->transform()->parent(), target->transform());
    EXPECT_EQ(empty->layer(), 4);

    GameObject* clone = GameObjectExtention::CreateChild(target, prefab);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name(), "prefab(Clone)");
    EXPECT_EQ(clone->transform()->parent(), target->transform());
    // The template stands at (5, 5, 5), so a zero here shows that the pose was reset after
    // cloning.
    EXPECT_EQ(clone->transform()->localPosition(), Vector3(0, 0, 0));
    EXPECT_NE(clone->GetComponent<Part>(), nullptr);

    // With both flags off the clone keeps the template's local position and its layer, 0.
    GameObject* kept = GameObjectExtention::CreateChild(target, prefab, false, false);
    EXPECT_EQ(kept->transform()->localPosition(), Vector3(5, 5, 5));
    EXPECT_EQ(kept->layer(), 0);

    // Cloning a component clones its object, which is no scene object to attach: it stays a root.
    const int before = scene->rootCount();
    EXPECT_EQ(GameObjectExtention::CreateChild(target, prefab->GetComponent<Part>()), nullptr);
    // The clone of the component's object exists even though the call returned null, hence one
    // root more than before.
    EXPECT_EQ(scene->rootCount(), before + 1);
    // Four children: viaTools, empty, clone and kept. The refused call and the component's clone
    // add none.
    EXPECT_EQ(target->transform()->childCount(), 4);
}

// Here a null target stands for the scene root, so creating and re-parenting still work where the
// GameObject helpers would decline.
TEST_F(ObjectExtentionTest, MonoToolsWithoutTargetMakesRootsAtTheOrigin) {
    GameObject* made = MonoTools::CreateChild(nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->transform()->parent(), nullptr);
    EXPECT_EQ(made->transform()->position(), Vector3(0, 0, 0));
    EXPECT_EQ(made->transform()->localScale(), Vector3(1, 1, 1));

    GameObject* prefab = make("prefab");
    prefab->transform()->setLocalPosition({5, 5, 5});
    prefab->transform()->setLocalScale({2, 2, 2});
    GameObject* clone = MonoTools::CreateChild(nullptr, prefab);
    ASSERT_NE(clone, nullptr);
    // The template has position 5 and scale 2 on each axis. Both are reset on the clone.
    EXPECT_EQ(clone->transform()->position(), Vector3(0, 0, 0));
    EXPECT_EQ(clone->transform()->localScale(), Vector3(1, 1, 1));
    // With no target, the last flag does count and nothing is made.
    EXPECT_EQ(MonoTools::CreateChild(nullptr, prefab, true, true, true), nullptr);

    GameObject* parent = make("parent");
    parent->transform()->setPosition({3, 0, 0});
    parent->setLayer(8);
    GameObject* child = make("child", parent);
    child->transform()->setLocalPosition({1, 0, 0});
    // Moving to the root counts as a change of parent. The child stood at 3 + 1 = 4 and stays
    // there because the pose reset is off.
    EXPECT_TRUE(MonoTools::SetChild(nullptr, child, false));
    expectNear(child->transform()->position(), {4, 0, 0});  // world pose kept
    // Returns false since no parent changed, but the pose reset still runs, as the zero position
    // on the next line shows.
    EXPECT_FALSE(MonoTools::SetChild(nullptr, child));      // already a root
    EXPECT_EQ(child->transform()->position(), Vector3(0, 0, 0));
    EXPECT_FALSE(MonoTools::SetChild(parent, nullptr));
    EXPECT_TRUE(MonoTools::SetChild(parent, child));
    // The child takes layer 8 from its new parent.
    EXPECT_EQ(child->layer(), 8);
}

TEST_F(ObjectExtentionTest, DestroyAllChildrenDetachesEachAtOnce) {
    GameObject* target = make("target");
    // Held as Ref, because a plain pointer could not be tested once the engine has removed the
    // object.
    std::vector<Ref<GameObject>> children;
    for (int i = 0; i < 4; ++i) children.emplace_back(make("c" + std::to_string(i), target));
    // Gives one child a subtree of its own, so that the call is tried on more than bare leaves.
    make("grandchild", children[1].get());

    GameObjectExtention::DestroyAllChildren(target);
    // All four are gone from the list in the same call. A loop that moved forward by index while
    // children were being detached would skip some of them.
    EXPECT_EQ(target->transform()->childCount(), 0);
    for (auto& c : children) {
        ASSERT_TRUE(c);  // removed by the engine at the end of the frame
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->transform()->parent(), nullptr);
    }
    player.tick();
    // The references turn false after the frame, while the target itself has survived.
    for (auto& c : children) EXPECT_FALSE(c);
    EXPECT_TRUE(Ref<GameObject>(target));

    make("last", target);
    Ref<GameObject> self(target);
    // Passing true destroys the target along with its children, and it too lasts until the next
    // tick.
    TransformExtention::DestroyAllChildren(target->transform(), true);
    EXPECT_EQ(target->transform()->childCount(), 0);
    player.tick();
    EXPECT_FALSE(self);
}

// Destroy works in two stages: the object is switched off and detached inside the call, so the
// scene looks right at once, and the engine removes it at the end of the frame or after the delay.
TEST_F(ObjectExtentionTest, DestroyDeactivatesDetachesAndWaitsForTheDelay) {
    GameObject* parent = make("parent");
    parent->transform()->setPosition({5, 0, 0});

    GameObject* inactive = make("inactive", parent);
    // Already inactive, to show that detaching does not depend on the object having been active.
    inactive->SetActive(false);
    Ref<GameObject> inactiveRef(inactive);
    EngineObjectExtension::Destroy(inactive);
    EXPECT_FALSE(inactive->activeSelf());
    EXPECT_EQ(inactive->transform()->parent(), nullptr);
    EXPECT_TRUE(inactiveRef);

    GameObject* later = make("later", parent);
    later->transform()->setLocalPosition({1, 0, 0});
    Ref<GameObject> laterRef(later);
    // The delay puts off the removal but not the preparation: the object is inactive and without a
    // parent straight away.
    EngineObjectExtension::Destroy(later, 2.0f);
    EXPECT_FALSE(later->activeSelf());
    // The parent's 5 plus the local 1 gives 6, which must stay the same without the parent.
    expectNear(later->transform()->position(), {6, 0, 0});  // detached with its world pose
    EXPECT_EQ(parent->transform()->childCount(), 0);

    player.tick();
    EXPECT_FALSE(inactiveRef);
    // With the tick above this makes 95 frames of 0.02 s. The checks at 1.9 s and 2.1 s lie on
    // both sides of the 2 s delay, so the test does not hang on the exact frame.
    ticks(94);  // 1.9 s of game time
    EXPECT_TRUE(laterRef);
    ticks(10);  // 2.1 s
    EXPECT_FALSE(laterRef);

    // A transform stands for its object's preparation; a plain component gets none.
    GameObject* holder = make("holder", parent);
    Part* p = holder->AddComponent<Part>();
    Ref<Part> partRef(p);
    // The object goes on as before, active and under its parent, and loses just this component
    // after the tick.
    EngineObjectExtension::Destroy(p);
    EXPECT_TRUE(holder->activeSelf());
    EXPECT_EQ(holder->transform()->parent(), parent->transform());
    player.tick();
    EXPECT_FALSE(partRef);
    {
        LogCapture capture;  // the engine refuses to destroy a transform on its own
        // The object is prepared as if it were being destroyed, so it ends up inactive and without
        // a parent although the engine keeps the transform.
        EngineObjectExtension::Destroy(holder->transform());
        EXPECT_FALSE(holder->activeSelf());
        EXPECT_EQ(holder->transform()->parent(), nullptr);
        // The tick stays inside the scope so that messages from the end of the frame are captured
        // as well.
        player.tick();
    }
    EngineObjectExtension::Destroy(nullptr);
}

// This player is not set up as the editor, so the immediate form behaves like the deferred one and
// the reference holds until the tick.
TEST_F(ObjectExtentionTest, DestroyImmediateIsDeferredOnTheDevice) {
    Ref<GameObject> go(make("go"));
    EngineObjectExtension::DestroyImmediate(go.get());
    EXPECT_TRUE(go);
    player.tick();
    EXPECT_FALSE(go);
    EngineObjectExtension::DestroyImmediate(nullptr);
}

// The same kind of player with the platform set to the Windows editor, the condition under which
// the helpers destroy at once. The options are built by a static function because the player needs
// them in its member initializer.
class EditorObjectExtentionTest : public ::testing::Test {
protected:
    static engine::Player::Options editor() {
        auto options = engine::Player::Options::fixed(0.02);
        options.platform = engine::RuntimePlatform::WindowsEditor;
        return options;
    }
    engine::Player player{editor()};
};

TEST_F(EditorObjectExtentionTest, ImmediateDestructionSparesAssetsUnlessAllowed) {
    Ref<GameObject> now(GameObject::Create("now"));
    // The third argument asks for immediate destruction. There is no tick before the check, so the
    // object must be gone when the call returns.
    EngineObjectExtension::Destroy(now.get(), 0, true);
    EXPECT_FALSE(now);

    Ref<GameObject> scene(GameObject::Create("scene"));
    EngineObjectExtension::DestroyImmediate(scene.get());
    EXPECT_FALSE(scene);

    // Created outside any scene, which makes the engine treat it as an asset and not as a scene
    // object.
    Ref<GameObject> asset(GameObject::CreateIn(nullptr, "template"));
    LogCapture capture;
    EngineObjectExtension::DestroyImmediate(asset.get());
    // The refusal leaves the asset intact and logs one error that names it. Passing true
    // afterwards allows the same call to succeed.
    EXPECT_TRUE(asset);
    EXPECT_EQ(capture.count(LogSeverity::Error, "template"), 1u);
    EngineObjectExtension::DestroyImmediate(asset.get(), true);
    EXPECT_FALSE(asset);
}

TEST_F(ObjectExtentionTest, GetOrAddComponentAddsOnlyWhenMissing) {
    GameObject* go = make("obj");
    Part* first = GameObjectExtention::GetOrAddComponent<Part>(go);
    ASSERT_NE(first, nullptr);
    // Taken after the first add, so the comparisons below catch a second instance being added by
    // any of the lookups.
    const auto count = go->components().size();
    EXPECT_EQ(GameObjectExtention::GetOrAddComponent(go, partType()), first);
    // The text form has to resolve to the same type and so return the existing instance.
    EXPECT_EQ(GameObjectExtention::GetOrAddComponent(go, "object_ext_test.Part"), first);
    EXPECT_EQ(ComponentExtention::GetOrAddComponent(go->transform(), "object_ext_test.Part"), first);
    // Every object already has a transform, so asking for one returns it and adds nothing.
    EXPECT_EQ(GameObjectExtention::GetOrAddComponent<Transform>(go), go->transform());
    EXPECT_EQ(go->components().size(), count);

    // Unknown and empty type names return null and leave the component list as it was.
    EXPECT_EQ(GameObjectExtention::GetOrAddComponent(go, "no.Such.Type"), nullptr);
    EXPECT_EQ(GameObjectExtention::GetOrAddComponent(go, ""), nullptr);
    EXPECT_EQ(GameObjectExtention::GetOrAddComponent<Part>(nullptr), nullptr);
    EXPECT_EQ(ComponentExtention::GetOrAddComponent(nullptr, partType()), nullptr);
    EXPECT_EQ(go->components().size(), count);

    LogCapture capture;
    // Adding fails because the type cannot be built. The caller gets null, and the log names both
    // the object and the type. Comparing the whole list also proves that no other error was
    // logged.
    EXPECT_EQ(GameObjectExtention::GetOrAddComponent<Unmakeable>(go), nullptr);
    EXPECT_EQ(capture.texts(LogSeverity::Error),
              std::vector<std::string>{"Failed to add component on \"obj\" : object_ext_test.Unmakeable"});
}

TEST_F(ObjectExtentionTest, EnableAndToggleBehaviours) {
    GameObject* go = make("obj");
    Switch* added = GameObjectExtention::GetOrAddComponent<Switch>(go);
    // Switched off first, so that Enable has to turn on the existing behaviour; the count of one
    // below shows that it did not add another.
    added->setEnabled(false);
    GameObjectExtention::Enable<Switch>(go);
    EXPECT_TRUE(added->enabled());
    EXPECT_EQ(go->GetComponents<Switch>().size(), 1u);
    GameObjectExtention::Enable<Part>(go);  // not a behaviour: only added
    EXPECT_NE(go->GetComponent<Part>(), nullptr);

    GameObject* other = make("other");
    // The first toggle finds no behaviour, adds one and leaves it enabled. Flipping it straight
    // after adding would leave it off. Later toggles switch that same instance off and on again.
    MonoTools::ToggleEnableBehaviour<Switch>(other);
    Switch* toggled = other->GetComponent<Switch>();
    ASSERT_NE(toggled, nullptr);
    EXPECT_TRUE(toggled->enabled());
    MonoTools::ToggleEnableBehaviour<Switch>(other);
    EXPECT_FALSE(toggled->enabled());
    MonoTools::ToggleEnableBehaviour<Switch>(other);
    EXPECT_TRUE(toggled->enabled());
    EXPECT_EQ(other->GetComponents<Switch>().size(), 1u);
    MonoTools::ToggleEnableBehaviour<Switch>(nullptr);
}

TEST_F(ObjectExtentionTest, RemoveComponentsNeverRemovesTransforms) {
    GameObject* target = make("target");
    GameObject* child = make("child", target);
    target->AddComponent<Part>();
    target->AddComponent<Part>();
    Ref<Part> childPart(child->AddComponent<Part>());

    GameObjectExtention::RemoveComponents<Transform>(target);
    // Component is the base of every type, so this matches all that the child has. One component
    // is left afterwards: its transform.
    GameObjectExtention::RemoveComponents<Component>(child);  // every kind, the transform spared
    player.tick();
    EXPECT_TRUE(Ref<Transform>(target->transform()));
    EXPECT_FALSE(childPart);
    EXPECT_EQ(child->components().size(), 1u);

    // The reference is used again for a new part, which must outlive the next call because
    // RemoveComponents does not go into children.
    childPart = child->AddComponent<Part>();
    GameObjectExtention::RemoveComponents<Part>(target);
    player.tick();
    EXPECT_EQ(target->GetComponents<Part>().size(), 0u);
    EXPECT_TRUE(childPart);

    // Both levels now hold a part. The call with the two false flags takes the child's and leaves
    // the target's single one, and the default form that follows takes that as well.
    target->AddComponent<Part>();
    GameObjectExtention::RemoveComponentsInChildren<Part>(target, false, false);
    player.tick();
    EXPECT_FALSE(childPart);
    EXPECT_EQ(target->GetComponents<Part>().size(), 1u);
    ComponentExtention::RemoveComponentsInChildren<Part>(target->transform());
    player.tick();
    EXPECT_EQ(target->GetComponents<Part>().size(), 0u);
    GameObjectExtention::RemoveComponentsInChildren<Part>(nullptr);
}

TEST_F(ObjectExtentionTest, TypeLookupAndConstructors) {
    // Compares addresses: a name must lead to the one shared type object, not to a copy.
    EXPECT_EQ(MonoTools::GetType("object_ext_test.Part"), &partType());
    EXPECT_EQ(MonoTools::GetType("object_ext_test.Missing"), nullptr);
    EXPECT_EQ(MonoTools::GetType(""), nullptr);
    EXPECT_TRUE(MonoTools::ContainDefaultPublicCtor(partType()));
    // An abstract type has no constructor that could be used to create it.
    EXPECT_FALSE(MonoTools::ContainDefaultPublicCtor(ComponentType::of<Unmakeable>()));
}

// A behaviour counts as active when it is enabled and its object is active in the hierarchy.
// Turning off the parent is enough to make the enabled one inactive.
TEST_F(ObjectExtentionTest, BehaviourActivity) {
    GameObject* parent = make("parent");
    Switch* on = make("on", parent)->AddComponent<Switch>();
    Switch* off = make("off", parent)->AddComponent<Switch>();
    off->setEnabled(false);
    EXPECT_TRUE(BehaviourExtention::IsActive(on));
    EXPECT_FALSE(BehaviourExtention::IsActive(off));
    EXPECT_FALSE(BehaviourExtention::IsActive(nullptr));
    parent->SetActive(false);
    EXPECT_FALSE(BehaviourExtention::IsActive(on));
}

// A component passed to these forms merely stands for its object: the searches start from that
// object and not from the component itself.
TEST_F(ObjectExtentionTest, ComponentFormsActOnTheComponentsObject) {
    GameObject* go = make("go");
    GameObject* child = make("child", go);
    Part* own = go->AddComponent<Part>();
    Part* below = child->AddComponent<Part>();

    auto list = ComponentExtention::GetComponentsInChildren<Part>(own, false, false);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, std::vector<Part*>{below});
    // By default the object itself is searched first, so own is found before the part on the
    // child.
    EXPECT_EQ(ComponentExtention::GetComponentInChildren<Part>(own), own);
    // Leaving out the start object skips below itself and gives the part one level up.
    EXPECT_EQ(ComponentExtention::GetComponentInParent<Part>(below, false, false), own);
    EXPECT_EQ(ComponentExtention::GetComponentInChildrenByName<Part>(own, "child"), below);

    // Switches off the whole child object, not just the part on it. The parent stays active.
    ComponentExtention::SetActive(below, false);
    EXPECT_FALSE(child->activeSelf());
    EXPECT_FALSE(ComponentExtention::GetActive(below));
    EXPECT_TRUE(ComponentExtention::GetActive(own));

    std::vector<Part*> comps;
    ComponentExtention::GetComponentsInChildrenExclude<Part>(own, comps, false, false);
    // The child was switched off above and is still found, while the start object's own part is
    // left out.
    EXPECT_EQ(comps, std::vector<Part*>{below});  // the exclusion walk takes inactive objects

    ComponentExtention::SetActive(nullptr, true);
    EXPECT_FALSE(ComponentExtention::GetActive(nullptr));
    EXPECT_EQ(ComponentExtention::GetComponent(nullptr, partType()), nullptr);
    EXPECT_FALSE(ComponentExtention::GetComponentsInChildren(nullptr, partType()).has_value());
}

TEST_F(ObjectExtentionTest, InstantiateAndKeepAcrossLoads) {
    GameObject* prefab = make("prefab");
    GameObject* parent = make("parent");
    parent->transform()->setPosition({1, 0, 0});

    // The casts choose between overloads that a bare nullptr would leave ambiguous.
    EXPECT_EQ(EngineObjectExtension::Instantiate(static_cast<const engine::Object*>(nullptr)), nullptr);
    EXPECT_EQ(
        EngineObjectExtension::Instantiate(static_cast<const GameObject*>(nullptr), parent->transform()),
        nullptr);
    GameObject* plain = EngineObjectExtension::Instantiate(prefab);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name(), "prefab(Clone)");
    GameObject* under = EngineObjectExtension::Instantiate(prefab, parent->transform());
    EXPECT_EQ(under->transform()->parent(), parent->transform());
    // The position is a world position: the parent stands at x = 1, yet the clone ends up at x =
    // 0.
    GameObject* posed = EngineObjectExtension::Instantiate(prefab, Vector3(0, 3, 0),
                                                           engine::identityQuaternion(), parent->transform());
    expectNear(posed->transform()->position(), {0, 3, 0});
    // Cloning a component copies its whole object and returns the matching component on the copy,
    // so its object must not be the template.
    Part* part = EngineObjectExtension::Instantiate(prefab->AddComponent<Part>());
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part->gameObject(), prefab);

    EXPECT_TRUE(EngineObjectExtension::IsNull(nullptr));
    EXPECT_FALSE(EngineObjectExtension::IsNull(prefab));

    EngineObjectExtension::DontDestroyOnLoad(nullptr);
    EngineObjectExtension::DontDestroyOnLoad(plain);
    // Keeping an object across loads moves it into a persistent scene, which is how the effect can
    // be checked without loading anything.
    EXPECT_TRUE(plain->scene()->isPersistent());
}

// Queries on a null target return false, null or an empty text, and actions do nothing, so callers
// may pass on a failed lookup without testing it first.
TEST_F(ObjectExtentionTest, NullTargetsGiveNeutralResults) {
    EXPECT_FALSE(GameObjectExtention::GetActive(nullptr));
    EXPECT_EQ(GameObjectExtention::GetParent(nullptr), nullptr);
    EXPECT_EQ(GameObjectExtention::FindChild(nullptr, "a"), nullptr);
    EXPECT_EQ(GameObjectExtention::GetChild(nullptr, "a"), nullptr);
    EXPECT_EQ(GameObjectExtention::GetFirstChild(nullptr), nullptr);
    EXPECT_EQ(GameObjectExtention::GetComponent(nullptr, partType(), true), nullptr);
    EXPECT_EQ(GameObjectExtention::GetComponentInChildren(nullptr, partType()), nullptr);
    EXPECT_EQ(GameObjectExtention::GetComponentInParent(nullptr, partType(), true, false), nullptr);
    EXPECT_EQ(GameObjectExtention::GetHierarchy(nullptr), "");
    GameObjectExtention::SetLayer(nullptr, 3);
    GameObjectExtention::SetRoot(nullptr);
    // The target is checked before the parent, so a null target returns quietly even with a null
    // parent, which throws when the target is alive.
    GameObjectExtention::SetParent(nullptr, static_cast<GameObject*>(nullptr));
    GameObjectExtention::Enable<Part>(nullptr);
    GameObjectExtention::RemoveComponents<Part>(nullptr);
    // Asking to destroy the target as well makes no difference when there is none.
    GameObjectExtention::DestroyAllChildren(nullptr, true);
}

}  // namespace object_ext_test
