// Object pools: the size limit, skipping objects destroyed while pooled, the active state on the way
// out, the host, and templates cloned through the resource API for a script.
#include <gtest/gtest.h>

#include "client/core/app/ClientServices.h"
#include "client/core/helpers/PoolManager.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "tests/lua/LuaTestSupport.h"

namespace ROZazuvi {
namespace {

class Pools : public luatest::LuaFixture {
protected:
    // The pool manager and the client services are reached through statics that outlive a test.
    // This body runs before the base fixture is torn down, so the pools are reset while the player
    // still exists.
    ~Pools() override {
        PoolManager::Reset();
        ClientServices::reset();
    }
    engine::GameObject* make(const std::string& name) { return engine::GameObject::Create(name); }
};

TEST_F(Pools, APoolKeepsItsLimitAndDestroysTheRest) {
    ObjectPool* pool = PoolManager::AddPool("bullets", 2);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->gameObject()->transform()->parent(), PoolManager::inst()->transform());
    EXPECT_EQ(PoolManager::inst()->transform()->position(), engine::Vector3(-9999, -9999, -9999));
    auto* a = make("a");
    auto* b = make("b");
    auto* c = make("c");
    // Objects go in by order: a and b fill the limit of 2, and c is the surplus one.
    for (auto* go : {a, b, c}) pool->Put(go);
    // Destroy takes effect with the frame, so the tick has to come before the lookup of c.
    player.tick();
    EXPECT_EQ(pool->Count(), 2);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->parent(), pool->transform());
    EXPECT_EQ(engine::GameObject::Find("c"), nullptr) << "the third did not fit";
    EXPECT_EQ(PoolManager::AddPool("bullets", 9), pool) << "the live pool of that name";
}

TEST_F(Pools, GetSkipsDestroyedObjectsAndSetsTheActiveState) {
    ObjectPool* pool = PoolManager::AddPool("fish", 5);
    auto* a = make("a");
    auto* b = make("b");
    auto* c = make("c");
    for (auto* go : {a, b, c}) pool->Put(go);
    // Destroys the object at the head of the pool while it is still stored there; Get must pass
    // over it and hand out b.
    engine::Object::Destroy(a);
    player.tick();
    EXPECT_EQ(PoolManager::Get("fish"), b);
    EXPECT_TRUE(b->activeSelf());
    // Passing false hands the object out still inactive; the call before it used the default and
    // got an active one.
    EXPECT_EQ(PoolManager::Get("fish", false), c);
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(PoolManager::Get("fish"), nullptr) << "the pool ran out";
    EXPECT_EQ(PoolManager::Get("nope"), nullptr);
}

TEST_F(Pools, PutDestroysAndBadPoolsAreNone) {
    // A limit of 0 or an empty name gives no pool, and the caller gets null.
    EXPECT_EQ(PoolManager::AddPool("zero", 0), nullptr);
    EXPECT_EQ(PoolManager::AddPool("", 3), nullptr);
    ObjectPool* pool = PoolManager::AddPool("p", 3);
    auto* go = make("loose");
    // Placing the object under the pool's host makes it look pooled. The static Put still destroys
    // it and leaves the count at 0.
    go->transform()->SetParent(pool->transform());
    PoolManager::Put(go);
    player.tick();
    EXPECT_EQ(engine::GameObject::Find("loose"), nullptr);
    EXPECT_EQ(pool->Count(), 0) << "Put never pools";
    // Clearing without a name removes the pool from the lookup and also destroys its host object.
    PoolManager::ClearPool();
    player.tick();
    EXPECT_EQ(PoolManager::GetPool("p"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("p"), nullptr);
}

TEST_F(Pools, EverythingStopsOnceTheApplicationQuits) {
    // Creates the manager first, so that the quit reaches a live one.
    PoolManager::inst();
    player.sendQuit();
    EXPECT_TRUE(PoolManager::IsAppQuit());
    EXPECT_EQ(PoolManager::AddPool("late", 3), nullptr);
    auto* go = make("kept");
    // After the quit Put leaves the object alone, so it is still found once a frame has passed.
    PoolManager::Put(go);
    player.tick();
    EXPECT_NE(engine::GameObject::Find("kept"), nullptr);
}

TEST_F(Pools, TemplatesReachTheScriptAsTheResourceAPIsClone) {
    std::vector<std::string> asked;
    auto* clone = make("Clown(Clone)");
    ClientServices::current().InstantiateRes = [&](const std::string& name,
                                                   std::function<void(engine::Object*)> done) {
        asked.push_back(name);
        done(name == "Clown.prefab" ? clone : nullptr);
    };
    // A null object arrives in the script as nil, which the and/or expression turns into 'none'.
    lua.DoString("got = {}; function take(go) got[#got + 1] = go and go.name or 'none' end");
    PoolManager::LoadTemplate("Clown", lua.GetFunction("take"));
    PoolManager::LoadTemplate("Gone", lua.GetFunction("take"));
    // The suffix .prefab is added to the template name before the loader is asked, for the missing
    // template too.
    EXPECT_EQ(asked, (std::vector<std::string>{"Clown.prefab", "Gone.prefab"}));
    EXPECT_EQ(eval("table.concat(got, ',')"), "Clown(Clone),none");
}

}  // namespace
}  // namespace ROZazuvi
