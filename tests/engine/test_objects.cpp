#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

struct Recorder : Behaviour {
    std::vector<std::string>* log = nullptr;
    void say(const std::string& what) {
        if (log) log->push_back(what);
    }
    void awake() override { say("awake"); }
    void onEnable() override { say("enable"); }
    void start() override { say("start"); }
    void update() override { say("update"); }
    void lateUpdate() override { say("late"); }
    void onDisable() override { say("disable"); }
    void onDestroy() override { say("destroy"); }
    ENGINE_CLONEABLE(Recorder)
};

struct Tagged : Behaviour {
    int value = 0;
    ENGINE_CLONEABLE(Tagged)
};

class ObjectsTest : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the player, whose tear-down still reports
    Player player{Player::Options::fixed(0.1)};
};

TEST_F(ObjectsTest, DestroyIsDeferredToTheEndOfTheFrameAndKillsEveryHandle) {
    auto* go = GameObject::Create("a");
    auto* child = GameObject::Create("b");
    child->transform()->SetParent(go->transform());
    Ref<GameObject> h1(go), h2(child);
    Ref<Transform> ht(child->transform());
    Object::Destroy(go);
    EXPECT_TRUE(h1);  // still there until the frame ends
    player.tick();
    EXPECT_FALSE(h1);
    EXPECT_FALSE(h2);
    EXPECT_FALSE(ht);
    EXPECT_EQ(GameObject::Find("a"), nullptr);
}

TEST_F(ObjectsTest, DelayedDestroyWaitsForGameTime) {
    Ref<GameObject> h(GameObject::Create("late"));
    Object::Destroy(h.get(), 0.25f);
    player.tick();  // t = 0.1
    player.tick();  // t = 0.2
    EXPECT_TRUE(h);
    player.tick();  // t = 0.3
    EXPECT_FALSE(h);
}

TEST_F(ObjectsTest, InstanceIdsAreNeverReused) {
    std::set<int32_t> seen;
    for (int i = 0; i < 50; ++i) {
        auto* go = GameObject::Create("x");
        EXPECT_TRUE(seen.insert(go->GetInstanceID()).second);
        EXPECT_TRUE(seen.insert(go->transform()->GetInstanceID()).second);
        Object::DestroyImmediate(go);
    }
    EXPECT_GT(Object::peekNextInstanceId(), *seen.rbegin());
}

TEST_F(ObjectsTest, LifecycleOrderAcrossFramesActivationAndDestruction) {
    auto* go = GameObject::Create("r");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    r->log = &log;
    EXPECT_TRUE(log.empty());  // inactive: awake waits for activation
    go->SetActive(true);
    player.tick();
    go->SetActive(false);
    go->SetActive(true);
    Object::Destroy(go);
    player.tick();
    std::vector<std::string> want = {"awake", "enable",  "start",  "update",
                                     "late",  "disable", "enable", "start" /* not again */};
    want.pop_back();
    want.insert(want.end(), {"update", "late", "disable", "destroy"});
    EXPECT_EQ(log, want);
}

TEST_F(ObjectsTest, DisabledBehaviourGetsNoUpdates) {
    auto* r = GameObject::Create("r")->AddComponent<Recorder>();
    r->log = &log;
    r->setEnabled(false);
    player.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"disable"}));  // awake and enable ran before the log was set
}

TEST_F(ObjectsTest, InstantiateClonesTreeWithComponentsAndPlacement) {
    auto* src = GameObject::Create("src");
    src->AddComponent<Tagged>()->value = 5;
    src->setLayer(3);
    src->setTag("Fish");
    auto* kid = GameObject::Create("kid");
    kid->transform()->SetParent(src->transform(), false);
    kid->transform()->setLocalPosition({1, 2, 3});

    auto* clone = dynamic_cast<GameObject*>(Object::Instantiate(src));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name(), "src(Clone)");
    EXPECT_NE(clone->GetInstanceID(), src->GetInstanceID());
    EXPECT_EQ(clone->GetComponent<Tagged>()->value, 5);
    EXPECT_EQ(clone->layer(), 3);
    EXPECT_EQ(clone->tag(), "Fish");
    ASSERT_EQ(clone->transform()->childCount(), 1);
    EXPECT_EQ(clone->transform()->GetChild(0)->localPosition(), Vector3(1, 2, 3));

    auto* parent = GameObject::Create("parent");
    parent->transform()->setPosition({10, 0, 0});
    auto* c2 = dynamic_cast<Tagged*>(Object::Instantiate(src->GetComponent<Tagged>(), parent->transform()));
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->transform()->parent(), parent->transform());
    auto* c3 = dynamic_cast<GameObject*>(Object::Instantiate(src, Vector3(0, 5, 0), identityQuaternion()));
    EXPECT_EQ(c3->transform()->position(), Vector3(0, 5, 0));
    EXPECT_EQ(Object::Instantiate(nullptr), nullptr);
}

TEST_F(ObjectsTest, FindByNameTagAndTypeSkipInactive) {
    auto* a = GameObject::Create("A");
    a->setTag("Player");
    auto* b = GameObject::Create("B");
    b->AddComponent<Tagged>();
    b->SetActive(false);
    EXPECT_EQ(GameObject::Find("A"), a);
    EXPECT_EQ(GameObject::FindWithTag("Player"), a);
    EXPECT_EQ(GameObject::Find("B"), nullptr);
    EXPECT_EQ(GameObject::FindObjectOfType<Tagged>(), nullptr);
    EXPECT_NE(GameObject::FindObjectOfType<Tagged>(true), nullptr);
}

TEST_F(ObjectsTest, KeptObjectsSurviveASingleSceneLoad) {
    SceneManager::setBuildScenes({{"Splash", [](Scene&) { GameObject::Create("splash-thing"); }},
                                  {"Game", [](Scene&) { GameObject::Create("game-thing"); }}});
    ASSERT_TRUE(SceneManager::LoadScene(0));
    player.tick();
    auto* kept = GameObject::Create("kept");
    Object::DontDestroyOnLoad(kept);
    Ref<GameObject> splash(GameObject::Find("splash-thing"));
    ASSERT_TRUE(splash);
    SceneManager::LoadScene(1);
    player.tick();
    EXPECT_FALSE(splash);
    EXPECT_NE(GameObject::Find("kept"), nullptr);
    EXPECT_NE(GameObject::Find("game-thing"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 1);
    EXPECT_FALSE(SceneManager::LoadScene(7));
}

// Roots keep their order of arrival through removals anywhere in the list (and the compaction of
// the gaps they leave), re-parenting, moving to the kept scene and a teardown whose hooks add roots.
TEST_F(ObjectsTest, RootsKeepTheirOrderThroughRemovalsAndTeardown) {
    Scene* scene = SceneManager::CreateScene("roots");
    std::vector<GameObject*> expected;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "r%d", i);
        expected.push_back(GameObject::CreateIn(scene, name));
    }
    auto names = [](const std::vector<GameObject*>& v) {
        std::vector<std::string> out;
        for (auto* go : v) out.push_back(go->name());
        return out;
    };
    // Every third goes, then most of the rest (past the point where the gaps are closed).
    // Destroyed objects are freed: the list keeps the others by position.
    auto destroyWhere = [&](auto pick) {
        std::vector<GameObject*> kept;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (pick(i))
                Object::DestroyImmediate(expected[i]);
            else
                kept.push_back(expected[i]);
        expected = std::move(kept);
    };
    destroyWhere([](std::size_t i) { return i % 3 == 0; });
    EXPECT_EQ(names(scene->GetRootGameObjects()), names(expected));
    const std::size_t before = expected.size();
    destroyWhere([&](std::size_t i) { return i + 10 < before && i % 7 != 0; });
    EXPECT_EQ(names(scene->GetRootGameObjects()), names(expected));
    EXPECT_EQ(scene->rootCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i]->transform()->GetSiblingIndex(), static_cast<int>(i)) << expected[i]->name();

    // A root that becomes a child leaves the list; back at the root it goes to the end.
    GameObject* moved = expected[1];
    moved->transform()->SetParent(expected[0]->transform());
    EXPECT_EQ(scene->rootCount(), static_cast<int>(expected.size()) - 1);
    moved->transform()->SetParent(nullptr);
    expected.erase(expected.begin() + 1);
    expected.push_back(moved);
    EXPECT_EQ(names(scene->GetRootGameObjects()), names(expected));
    Object::DontDestroyOnLoad(expected[0]);
    expected.erase(expected.begin());
    EXPECT_EQ(names(scene->GetRootGameObjects()), names(expected));

    // The teardown goes front to back and also takes roots that its hooks make.
    struct Spawner : Behaviour {
        std::vector<std::string>* log = nullptr;
        Scene* into = nullptr;
        void onDestroy() override {
            log->push_back(gameObject()->name());
            if (gameObject()->name() == expected)
                GameObject::CreateIn(into, "late")->AddComponent<Spawner>()->log = log;
        }
        std::string expected;
        ENGINE_CLONEABLE(Spawner)
    };
    std::vector<std::string> order;
    for (auto* go : expected) {
        auto* s = go->AddComponent<Spawner>();
        s->log = &order;
        s->into = scene;
        s->expected = expected[2]->name();
    }
    std::vector<std::string> want = names(expected);
    want.push_back("late");
    ASSERT_TRUE(SceneManager::UnloadScene(scene));
    EXPECT_EQ(order, want);
}

TEST_F(ObjectsTest, LayerNamesAndTransformPoses) {
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::NameToLayer("nope"), -1);
    LayerMask::setLayerName(13, "Fish");
    EXPECT_EQ(LayerMask::LayerToName(13), "Fish");

    auto* p = GameObject::Create("p");
    auto* c = GameObject::Create("c");
    p->transform()->setPosition({1, 0, 0});
    p->transform()->setLocalScale({2, 2, 2});
    c->transform()->setPosition({3, 0, 0});
    c->transform()->SetParent(p->transform(), true);
    EXPECT_NEAR(c->transform()->position().x, 3.0f, 1e-5);
    EXPECT_NEAR(c->transform()->localPosition().x, 1.0f, 1e-5);
    c->transform()->setLocalEulerAngles({0, 90, 0});
    Vector3 e = c->transform()->localEulerAngles();
    EXPECT_NEAR(e.y, 90.0f, 1e-3);
    EXPECT_EQ(p->transform()->Find("c"), c->transform());
}

TEST_F(ObjectsTest, DestroyingTheTransformAloneIsRefused) {
    LogCapture cap;
    auto* go = GameObject::Create("g");
    Object::DestroyImmediate(go->transform());
    EXPECT_TRUE(Ref<Transform>(go->transform()));
    EXPECT_EQ(cap.count(LogSeverity::Error, "not permitted"), 1u);
}

// A hook of a destruction under way that destroys part of the tree at once (a component tearing
// down what it made below its object): the tree still goes, once, and every handle dies.
TEST_F(ObjectsTest, AHookDestroyingPartOfTheTreeBeingDestroyedAtOnceIsSafe) {
    struct Cleaner : Behaviour {
        Ref<GameObject> made;
        std::vector<std::string>* log = nullptr;
        void onDisable() override {
            Object::DestroyImmediate(made.get());
            log->push_back(made ? "kept for the tree" : "gone");
        }
    };
    for (bool onChild : {false, true}) {
        log.clear();
        auto* root = GameObject::Create("root");
        auto* middle = GameObject::Create("middle");
        middle->transform()->SetParent(root->transform());
        auto* leaf = GameObject::Create("leaf");
        leaf->transform()->SetParent(middle->transform());
        auto* cleaner = (onChild ? middle : root)->AddComponent<Cleaner>();
        cleaner->made = Ref<GameObject>(onChild ? leaf : middle);
        cleaner->log = &log;
        Ref<GameObject> r(root), m(middle), l(leaf);
        Object::DestroyImmediate(root);
        EXPECT_EQ(log, std::vector<std::string>{"kept for the tree"});
        EXPECT_FALSE(r);
        EXPECT_FALSE(m);
        EXPECT_FALSE(l);
    }
}

}  // namespace

namespace {
struct Throws : engine::Behaviour {
    int updates = 0;
    void update() override {
        ++updates;
        throw std::runtime_error("update failed");
    }
};
struct Counts : engine::Behaviour {
    int updates = 0;
    void update() override { ++updates; }
};

TEST(FrameLoop, FailingUpdateIsLoggedAndOthersStillRun) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture cap;
    auto* bad = engine::GameObject::Create("bad")->AddComponent<Throws>();
    auto* good = engine::GameObject::Create("good")->AddComponent<Counts>();
    player.tick();
    player.tick();
    EXPECT_EQ(bad->updates, 2);
    EXPECT_EQ(good->updates, 2);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "update failed"), 2u);
}

// One update spawns many behaviours (the walked list grows under the walk) and destroys one that
// comes later in the list: the new ones wait for the next frame, the destroyed one is never run.
struct Spawner : engine::Behaviour {
    std::vector<Counts*> spawned;
    Counts* victim = nullptr;
    void update() override {
        if (!spawned.empty()) return;
        for (int i = 0; i < 300; ++i)
            spawned.push_back(engine::GameObject::Create("spawned")->AddComponent<Counts>());
        engine::Object::DestroyImmediate(victim->gameObject());
        victim = nullptr;
    }
};

TEST(FrameLoop, BehavioursMadeDuringTheWalkWaitAndDestroyedOnesAreSkipped) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* before = engine::GameObject::Create("before")->AddComponent<Counts>();
    auto* spawner = engine::GameObject::Create("spawner")->AddComponent<Spawner>();
    engine::Ref<Counts> victim = engine::GameObject::Create("victim")->AddComponent<Counts>();
    spawner->victim = victim.get();
    player.tick();
    EXPECT_FALSE(victim);
    EXPECT_EQ(before->updates, 1);
    ASSERT_EQ(spawner->spawned.size(), 300u);
    EXPECT_EQ(spawner->spawned.front()->updates, 0);
    player.tick();
    EXPECT_EQ(before->updates, 2);
    for (Counts* c : spawner->spawned) EXPECT_EQ(c->updates, 1);

    // Most of the list dead: the survivors still run, in order, frame after frame.
    for (std::size_t i = 0; i + 1 < spawner->spawned.size(); ++i)
        engine::Object::DestroyImmediate(spawner->spawned[i]->gameObject());
    Counts* last = spawner->spawned.back();
    for (int i = 0; i < 3; ++i) player.tick();
    EXPECT_EQ(before->updates, 5);
    EXPECT_EQ(last->updates, 4);
}

// Behaviours that do work in only some hooks, mixed with ones that do none: each hook still reaches
// exactly the behaviours that have it, in creation order, however often the walks skip the others.
struct LateOnly : engine::Behaviour {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void lateUpdate() override { log->push_back("late " + tag); }
};
struct FixedOnly : engine::Behaviour {
    std::vector<std::string>* log = nullptr;
    void fixedUpdate() override { log->push_back("fixed"); }
};
struct StartOnly : engine::Behaviour {
    int starts = 0;
    void start() override { ++starts; }
};
struct Idle : engine::Behaviour {};
engine::Routine counting(int& steps) {
    for (;;) {
        ++steps;
        co_await engine::nextFrame();
    }
}
// Starts a routine from its update once asked: the first routine of a frame loop that had none.
struct LateRoutine : engine::Behaviour {
    bool begin = false;
    int steps = 0;
    void update() override {
        if (!std::exchange(begin, false)) return;
        StartCoroutine(counting(steps));
    }
};

TEST(FrameLoop, EachHookReachesTheBehavioursThatHaveItInCreationOrder) {
    engine::Player player{engine::Player::Options::fixed(0.02)};  // one fixed step a frame
    std::vector<std::string> log;
    auto* idle = engine::GameObject::Create("idle")->AddComponent<Idle>();
    auto* a = engine::GameObject::Create("a")->AddComponent<LateOnly>();
    a->log = &log;
    a->tag = "a";
    auto* fixed = engine::GameObject::Create("fixed")->AddComponent<FixedOnly>();
    fixed->log = &log;
    auto* b = engine::GameObject::Create("b")->AddComponent<LateOnly>();
    b->log = &log;
    b->tag = "b";
    // Inactive at first: its start waits for the frame after it is activated, and runs once.
    auto* sleeper = engine::GameObject::Create("sleeper");
    sleeper->SetActive(false);
    auto* starter = sleeper->AddComponent<StartOnly>();
    player.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"fixed", "late a", "late b"}));
    EXPECT_EQ(starter->starts, 0);
    sleeper->SetActive(true);
    log.clear();
    for (int i = 0; i < 3; ++i) player.tick();
    EXPECT_EQ(starter->starts, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"fixed", "late a", "late b", "fixed", "late a", "late b",
                                             "fixed", "late a", "late b"}));
    // A behaviour made now comes last in every walk.
    auto* c = engine::GameObject::Create("c")->AddComponent<LateOnly>();
    c->log = &log;
    c->tag = "c";
    log.clear();
    player.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"fixed", "late a", "late b", "late c"}));
    (void)idle;

    // Routines where none ran before: stepped from the next frame on, until their owner dies.
    auto* r = engine::GameObject::Create("routine")->AddComponent<LateRoutine>();
    player.tick();
    r->begin = true;
    player.tick();
    EXPECT_EQ(r->steps, 1);  // its first step runs at once
    player.tick();
    player.tick();
    EXPECT_EQ(r->steps, 3);
    engine::Object::DestroyImmediate(r->gameObject());
    player.tick();
}

// Behaviours without frame hooks come and go by the thousand: the walks never touch them, and the
// list still drops the dead ones, so a long session does not grow it without end.
TEST(FrameLoop, DeadBehavioursThatNoWalkVisitsAreStillDropped) {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    player.tick();
    const std::size_t before = engine::detail::behaviourList().lives.size();
    for (int round = 0; round < 20; ++round) {
        std::vector<engine::GameObject*> made;
        for (int i = 0; i < 500; ++i) made.push_back(engine::GameObject::Create("idle"));
        for (auto* go : made) go->AddComponent<Idle>();
        player.tick();
        for (auto* go : made) engine::Object::DestroyImmediate(go);
        player.tick();
    }
    EXPECT_LT(engine::detail::behaviourList().lives.size(), before + 2000);
    EXPECT_EQ(engine::detail::behaviourList().hooks.size(), engine::detail::behaviourList().lives.size());
}

struct Special : Counts {};

TEST(LoadedComponents, EveryLiveComponentOfTheTypeInOrOutsideScenesActiveOrNot) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* active = engine::GameObject::Create("active")->AddComponent<Counts>();
    auto* inactiveObject = engine::GameObject::Create("inactive");
    auto* inactive = inactiveObject->AddComponent<Counts>();
    inactiveObject->SetActive(false);
    auto* onTemplate = engine::GameObject::CreateIn(nullptr, "template")->AddComponent<Counts>();
    auto* subtype = engine::GameObject::Create("subtype")->AddComponent<Special>();
    auto* gone = engine::GameObject::Create("gone")->AddComponent<Counts>();
    auto* deferred = engine::GameObject::Create("deferred")->AddComponent<Counts>();
    engine::GameObject::Create("other")->AddComponent<Tagged>();
    engine::Object::DestroyImmediate(gone);
    engine::Object::Destroy(deferred->gameObject());  // alive until the end of the frame

    auto found = [] {
        std::set<engine::Component*> out;
        engine::Component::forEachLoaded(engine::ComponentType::of<Counts>(),
                                         [&](engine::Component* c) { EXPECT_TRUE(out.insert(c).second); });
        return out;
    };
    const std::set<engine::Component*> all{active, inactive, onTemplate, subtype};
    EXPECT_EQ(found(), (std::set<engine::Component*>{active, inactive, onTemplate, subtype, deferred}));
    player.tick();
    EXPECT_EQ(found(), all);

    // Destroying while walking neither crashes nor visits anything twice.
    engine::Component::forEachLoaded(engine::ComponentType::of<Counts>(), [](engine::Component* c) {
        engine::Object::DestroyImmediate(c->gameObject());
    });
    EXPECT_LT(found().size(), all.size());
}
}  // namespace
