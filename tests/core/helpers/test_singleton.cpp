/*
 * Pins down the life cycle of two single-instance holders, one for plain objects and one for
 * components. The plain holder creates on demand and makes a fresh instance at the next access
 * after a destroy. The component holder also creates on demand, but after a release it hands out
 * null until a new component registers itself. Static counters record releases and inits; they
 * outlive a test, so the tests that read them set them to zero first.
 */
#include <gtest/gtest.h>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Player.h"

namespace ROZazuvi {

struct PlainManager : Singleton<PlainManager> {
    static inline int released = 0;
    int value = 0;
    void OnRelease() override { ++released; }
};

struct PanelManager : MonoSingleton<PanelManager> {
    static inline int inits = 0;
    void Init() override { ++inits; }
};

// Has its own type because the holder's static state exists once per template argument: releasing
// PanelManager in another test cannot affect this one.
struct FoundManager : MonoSingleton<FoundManager> {};

class SingletonTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
};

TEST_F(SingletonTest, PlainHolderCreatesOnceAndDisposesOnce) {
    PlainManager::released = 0;
    PlainManager::Instance().value = 7;
    EXPECT_EQ(&PlainManager::Instance(), &PlainManager::GetInstance());
    // Keeps the first instance alive past DestroyInstance, so that disposing it again can be
    // tried.
    auto held = PlainManager::InstancePtr();
    PlainManager::DestroyInstance();
    EXPECT_EQ(PlainManager::released, 1);
    EXPECT_FALSE(PlainManager::HasInstance());
    EXPECT_EQ(PlainManager::Instance().value, 0);  // fresh state
    held->Dispose();
    held->Dispose();
    EXPECT_EQ(PlainManager::released, 1);  // the old instance was already disposed
    // The access to Instance above created a second object; destroying that one brings the count
    // to 2.
    PlainManager::DestroyInstance();
    PlainManager::DestroyInstance();  // nothing registered: no effect
    EXPECT_EQ(PlainManager::released, 2);
}

TEST_F(SingletonTest, ComponentHolderCreatesNamedObjectAndInitsOnce) {
    PanelManager::inits = 0;
    PanelManager* p = PanelManager::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->gameObject()->name(), "Singleton of ROZazuvi.PanelManager");
    EXPECT_EQ(PanelManager::inits, 1);
    EXPECT_EQ(PanelManager::Instance(), p);

    // A second component keeps running but is not the instance and gets no Init.
    auto* other = engine::GameObject::Create("other")->AddComponent<PanelManager>();
    EXPECT_NE(PanelManager::Instance(), other);
    EXPECT_EQ(PanelManager::inits, 1);
    // Destroying the extra component must not clear the registered instance.
    engine::Object::DestroyImmediate(other->gameObject());
    EXPECT_EQ(PanelManager::Instance(), p);

    PanelManager::ReleaseInstance();
    EXPECT_EQ(PanelManager::Instance(), nullptr);
    // The instance is null straight after the release; the scene object is looked up only after a
    // frame has run.
    player.tick();
    EXPECT_EQ(engine::GameObject::Find("Singleton of ROZazuvi.PanelManager"), nullptr);
    EXPECT_EQ(PanelManager::Instance(), nullptr);  // no new object after a release
    EXPECT_EQ(PanelManager::inits, 1);

    // A new component registers itself again.
    auto* fresh = engine::GameObject::Create("fresh")->AddComponent<PanelManager>();
    EXPECT_EQ(PanelManager::Instance(), fresh);
    EXPECT_EQ(PanelManager::inits, 2);
}

TEST_F(SingletonTest, ComponentHolderFindsExistingComponentAndForgetsDestroyedOne) {
    auto* go = engine::GameObject::Create("holder");
    go->SetActive(false);
    auto* c = go->AddComponent<FoundManager>();  // inactive: no awake, not registered
    go->SetActive(true);                         // awake registers it
    EXPECT_EQ(FoundManager::Instance(), c);
    engine::Object::Destroy(go);
    player.tick();
    // Unlike ReleaseInstance, destroying the object does not block later creation, so this access
    // builds a new holder.
    FoundManager* next = FoundManager::Instance();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->gameObject()->name(), "holder");
}

}  // namespace ROZazuvi
