// The camera stack: the main camera and its waiting chain, the base camera found by name, the stacks
// that main cameras build, and the insertion of overlay cameras into base cameras.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "render/cameras/MainCamera.h"

namespace {

using engine::AdditionalCameraData;
using engine::Camera;
using engine::CameraRenderType;
using engine::GameObject;

// Supplies cameras, overlays and readable views of stacks and chains. A tick advances 0.1 s at
// normal time scale. Stacks and chains are compared as lists of object names, so a failure prints
// the order itself.
class CameraStackTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.1)};

    // A camera with render data; `T` (when given) is added after the camera, as a scene has it.
    template <class T = void>
    Camera* camera(const std::string& name, float depth, CameraRenderType type = CameraRenderType::Base) {
        auto* go = GameObject::Create(name);
        auto* c = go->AddComponent<Camera>();
        c->depth = depth;
        go->AddComponent<AdditionalCameraData>()->renderType = type;
        // Added last because main camera components act as soon as they are added: several tests
        // read the result without a tick. By then the depth and render type are already set.
        if constexpr (!std::is_void_v<T>) go->AddComponent<T>();
        return c;
    }
    // The tag decides whether main cameras gather this overlay from the base camera's stack; an
    // untagged one stays private to the stack it is in.
    Camera* overlay(const std::string& name, float depth, bool tagged = false) {
        Camera* c = camera(name, depth, CameraRenderType::Overlay);
        if (tagged) c->gameObject()->setTag(MainCamera::kMainOverlayTag);
        return c;
    }
    // Dereferences without a check, so it is for cameras known to have a stack. Where a camera may
    // lack one, the tests call `cameraStack()` and test the pointer.
    static engine::CameraStack& stackOf(Camera* c) { return *AdditionalCameraData::Of(c)->cameraStack(); }
    // An empty entry is shown as "-" and not skipped, so that its position counts in comparisons.
    static std::vector<std::string> names(const engine::CameraStack& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.size(); ++i) out.push_back(s.at(i) ? s.at(i)->name() : "-");
        return out;
    }
    template <class T>
    static T* comp(Camera* c) {
        // Null when the camera's object has no such component, which several tests expect.
        return c->gameObject()->GetComponent<T>();
    }
    // The waiting chain from the head, by object name.
    static std::vector<std::string> chain() {
        std::vector<std::string> out;
        Camera* main = MainCamera::main();
        // Follows `prevMain` from the current main camera. The limit of 16 names ends the walk,
        // with a failing comparison, should the links ever form a loop.
        for (MainCamera* m = main ? comp<MainCamera>(main) : nullptr; m && out.size() < 16;
             m = m->prevMain.get())
            out.push_back(m->name());
        return out;
    }
    static std::vector<std::string> enabledCameras() {
        std::vector<std::string> out;
        for (Camera* c : Camera::allCameras()) out.push_back(c->name());
        // Sorted, so that expectations do not depend on the order in which cameras were enabled.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// ---- The main camera and its chain ----

TEST_F(CameraStackTest, OnlyTheDeepestMainCameraRendersAndTheOthersWaitInDepthOrder) {
    // Each step toggles one component and gives the expected chain, main camera first, and the
    // cameras left enabled. At most one name is in `enabled`, because waiting cameras are switched
    // off.
    struct Step {
        const char* act;  // "+name": enable the component, "-name": disable it
        std::vector<std::string> chain, enabled;
    };
    struct Case {
        const char* title;
        std::map<std::string, float> depths;
        std::vector<Step> steps;
    };
    // In the first case b30 takes over from a10 since 30 is above 10; c20 cannot pass 30, so it is
    // linked in ahead of a10. Disabling b30 then hands over to c20, the next link, and disabling
    // a10 only shortens the tail. The second case also unlinks from the middle ("-x") and lets x
    // return as the newest of the equals.
    const Case cases[] = {
        {"10, 30, 20",
         {{"a10", 10}, {"b30", 30}, {"c20", 20}},
         {{"+a10", {"a10"}, {"a10"}},
          {"+b30", {"b30", "a10"}, {"b30"}},
          {"+c20", {"b30", "c20", "a10"}, {"b30"}},
          {"-b30", {"c20", "a10"}, {"c20"}},
          {"-a10", {"c20"}, {"c20"}},
          {"-c20", {}, {}}}},
        {"equal depths go to the newcomer, and the chain keeps them newest first",
         {{"x", 5}, {"y", 5}, {"z", 5}, {"low", 1}},
         {{"+x", {"x"}, {"x"}},
          {"+y", {"y", "x"}, {"y"}},
          {"+low", {"y", "x", "low"}, {"y"}},
          {"+z", {"z", "y", "x", "low"}, {"z"}},
          {"-x", {"z", "y", "low"}, {"z"}},
          {"-z", {"y", "low"}, {"y"}},
          {"+x", {"x", "y", "low"}, {"x"}}}},
        {"a shallower newcomer waits before the first link of lower or equal depth",
         {{"top", 50}, {"mid", 20}, {"bottom", 0}, {"mid2", 20}},
         {{"+top", {"top"}, {"top"}},
          {"+bottom", {"top", "bottom"}, {"top"}},
          {"+mid", {"top", "mid", "bottom"}, {"top"}},
          {"+mid2", {"top", "mid2", "mid", "bottom"}, {"top"}},
          {"-mid", {"top", "mid2", "bottom"}, {"top"}},
          {"-top", {"mid2", "bottom"}, {"mid2"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::map<std::string, MainCamera*> comps;
        for (auto& [name, depth] : c.depths) {
            Camera* cam = camera(name, depth);
            auto* m = cam->gameObject()->AddComponent<MainCamera>();
            m->UsePostProcessing = false;
            // Adding the component has already enabled it and entered it in the chain. Disabling
            // it takes it out again, so the steps start from an empty chain.
            m->setEnabled(false);
            comps[name] = m;
        }
        // Walks a copy, since disabling cameras while iterating over the list of enabled ones
        // could change that list underfoot.
        for (Camera* cam : std::vector<Camera*>(Camera::allCameras().begin(), Camera::allCameras().end()))
            cam->setEnabled(false);  // disabled cameras only come on through the chain
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.act);
            // The first character is the sign and the name starts one past it: "+a10" enables
            // "a10". `at` throws on a name missing from `depths`, so a typing slip in the table
            // cannot pass unnoticed.
            comps.at(s.act + 1)->setEnabled(s.act[0] == '+');
            EXPECT_EQ(chain(), s.chain);
            EXPECT_EQ(enabledCameras(), s.enabled);
        }
        // The next case must begin without leftovers, as a surviving main camera would join its
        // chain.
        for (auto& [name, m] : comps) engine::Object::DestroyImmediate(m->gameObject());
        EXPECT_EQ(MainCamera::main(), nullptr);
    }
}

TEST_F(CameraStackTest, DestroyingTheMainCameraHandsOverAndTheMainSwitchesPostProcessing) {
    // Created first, so it is main for a moment and gets its post-processing switch then; the
    // arrival of the deeper camera turns both the switch and the camera off.
    Camera* low = camera<MainCamera>("low", 1);
    Camera* high = camera<MainCamera>("high", 5);
    EXPECT_EQ(MainCamera::main(), high);
    auto* highPP = comp<EnableCameraPostProcessing>(high);
    auto* lowPP = comp<EnableCameraPostProcessing>(low);
    ASSERT_NE(highPP, nullptr) << "added when it became main";
    ASSERT_NE(lowPP, nullptr);
    EXPECT_TRUE(highPP->enabled());
    EXPECT_FALSE(lowPP->enabled()) << "switched off when it gave way";
    EXPECT_FALSE(low->enabled());
    // The hand-over happens within the destruction: the checks follow without a tick.
    engine::Object::DestroyImmediate(high->gameObject());
    EXPECT_EQ(MainCamera::main(), low);
    EXPECT_TRUE(low->enabled());
    EXPECT_TRUE(lowPP->enabled());
    EXPECT_EQ(low->gameObject()->GetComponents<EnableCameraPostProcessing>().size(), 1u)
        << "found, not added again";

    // Depth 9 makes it main at once, which adds the switch. The component is then taken out, told
    // not to use post-processing, and enabled again with the switch turned off by hand. Becoming
    // main a second time must not turn the switch back on.
    Camera* plain = camera<MainCamera>("plain", 9);
    comp<MainCamera>(plain)->setEnabled(false);
    comp<MainCamera>(plain)->UsePostProcessing = false;
    comp<EnableCameraPostProcessing>(plain)->setEnabled(false);
    comp<MainCamera>(plain)->setEnabled(true);
    EXPECT_EQ(MainCamera::main(), plain);
    EXPECT_FALSE(comp<EnableCameraPostProcessing>(plain)->enabled()) << "UsePostProcessing off: left alone";
}

TEST_F(CameraStackTest, ACameraThatRendersIntoATextureIsNeverMain) {
    engine::RenderTexture rt(64, 64, 0);
    Camera* main = camera<MainCamera>("main", 0);
    // At depth 50 it would win over the main camera at 0, so only its target texture can keep it
    // out of the chain.
    Camera* mirror = camera("mirror", 50);
    mirror->setTargetTexture(&rt);
    // Disabled beforehand, so that finding it enabled later shows the component turned it on.
    mirror->setEnabled(false);
    Camera* tagged = overlay("tagged", 60, true);
    Camera* kept = overlay("kept", 70);
    // The stack holds a tagged overlay, an empty entry and an untagged overlay. Adding the
    // component strips the first two and leaves "kept".
    stackOf(mirror).Add(tagged);
    stackOf(mirror).Add(nullptr);
    stackOf(mirror).Add(kept);
    auto* m = mirror->gameObject()->AddComponent<MainCamera>();
    EXPECT_EQ(MainCamera::main(), main);
    EXPECT_TRUE(main->enabled());
    EXPECT_TRUE(mirror->enabled());
    EXPECT_FALSE(m->enabled()) << "the component turns itself off";
    EXPECT_FALSE(m->selfCamera);
    EXPECT_EQ(names(stackOf(mirror)), std::vector<std::string>{"kept"});
}

TEST_F(CameraStackTest, TheBaseCameraIsFoundByNameAndAgainOnceDestroyed) {
    // Asked before a base camera exists, to show that an empty result is not remembered: the next
    // lookup finds the one just created.
    EXPECT_EQ(MainCamera::GetBaseCamera(), nullptr);
    Camera* first = camera("BaseCamera", 0);
    EXPECT_EQ(MainCamera::GetBaseCamera(), first) << "looked up again while none was found";
    // Same name as the first, so it can tell a remembered camera from a fresh search.
    Camera* second = camera("BaseCamera", 0);
    EXPECT_EQ(MainCamera::GetBaseCamera(), first) << "remembered";
    // Destroying the remembered camera makes the next call search again, which now leaves the
    // second one.
    engine::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(MainCamera::GetBaseCamera(), second);
    // `InsertUICamera` and `InsertOverlayCameras` both count as main cameras, the former even with
    // its object inactive. The two plain base cameras are not counted, which gives 2.
    Camera* inactive = camera<InsertUICamera>("inactive", 0);
    inactive->gameObject()->SetActive(false);
    camera<InsertOverlayCameras>("gatherer", -3);
    EXPECT_EQ(MainCamera::AllMainCameras().size(), 2u) << "derived kinds and inactive ones";
}

// ---- Stacks built by main cameras ----

TEST_F(CameraStackTest, InsertOverlayCamerasRebuildsItsStackFromDeeperCamerasByDepth) {
    // The overlays are added to the stack out of order and at depths on both sides of the base
    // camera's 0, so that both sorting and filtering show in the result.
    Camera* fish = overlay("fish", 10, true);
    Camera* ui = overlay("ui", 100);
    Camera* below = overlay("below", -1);
    Camera* registered = overlay("registered", 50);
    Camera* level = overlay("level", 0);
    Camera* base = camera("BaseCamera", 0);
    stackOf(base).Add(ui);
    stackOf(base).Add(level);
    stackOf(base).Add(below);
    stackOf(base).Add(fish);
    stackOf(base).Add(nullptr);
    // Registering the same camera twice keeps one entry, and null adds none.
    InsertOverlayCameras::AddOverlayCamera(registered);
    InsertOverlayCameras::AddOverlayCamera(registered);
    InsertOverlayCameras::AddOverlayCamera(nullptr);
    EXPECT_EQ(InsertOverlayCameras::AdditionalOverlays(), std::vector<Camera*>{registered});
    // Made an overlay on purpose: the component has to turn its own camera back into a base camera
    // before it can carry a stack.
    AdditionalCameraData::Of(base)->renderType = CameraRenderType::Overlay;
    auto* gatherer = base->gameObject()->AddComponent<InsertOverlayCameras>();
    EXPECT_EQ(AdditionalCameraData::Of(base)->renderType, CameraRenderType::Base);
    EXPECT_FALSE(gatherer->UsePostProcessing);
    EXPECT_EQ(comp<EnableCameraPostProcessing>(base), nullptr);
    // Of the stack's depths 100, 0, -1 and 10 plus the registered 50, those above the base
    // camera's 0 remain, in rising order: 10, 50, 100. "level" at exactly 0 drops out, so the
    // comparison is strict.
    EXPECT_EQ(names(stackOf(base)), (std::vector<std::string>{"fish", "registered", "ui"}))
        << "the cameras at 0 and -1 and the empty entry leave the stack";
    // The gathered list holds tagged overlays and no others, so "ui" and "registered" are in the
    // stack but not in here.
    EXPECT_EQ(InsertOverlayCameras::AllOverlays(), std::vector<Camera*>{fish});

    // Built once per component: enabling again only registers the main camera.
    stackOf(base).Add(below);
    gatherer->setEnabled(false);
    gatherer->setEnabled(true);
    EXPECT_EQ(names(stackOf(base)), (std::vector<std::string>{"fish", "registered", "ui", "below"}));
    EXPECT_EQ(MainCamera::main(), base);
    // The list outlives the cameras of one test, so the entry is removed here; removing null is
    // accepted as well.
    InsertOverlayCameras::RemoveOverlayCamera(registered);
    InsertOverlayCameras::RemoveOverlayCamera(nullptr);
    EXPECT_TRUE(InsertOverlayCameras::AdditionalOverlays().empty());
}

TEST_F(CameraStackTest, AStageMainCameraTakesTheBaseCamerasTaggedOverlays) {
    Camera* fish = overlay("fish", 10, true);
    Camera* glow = overlay("glow", 5, true);
    Camera* other = overlay("other", 20);
    // Not a main camera itself: its stack is only the source from which tagged overlays are
    // gathered.
    Camera* base = camera("BaseCamera", -10);
    stackOf(base).Add(fish);
    stackOf(base).Add(other);
    stackOf(base).Add(glow);
    // At depth 7 the stage takes "fish" at 10 and leaves "glow" at 5, although both were gathered.
    // "other" at 20 is deep enough but has no tag.
    Camera* stage = camera<InsertOverlayCameras>("stage", 7);
    EXPECT_EQ(InsertOverlayCameras::AllOverlays(), (std::vector<Camera*>{glow, fish}));
    EXPECT_EQ(names(stackOf(stage)), std::vector<std::string>{"fish"})
        << "both empty: the deeper gathered ones";
}

// Loads two scenes in turn, each with its own base camera and tagged overlay, to show that the
// gathered list does not keep the previous scene's cameras.
TEST_F(CameraStackTest, TheGatheredOverlaysFollowTheBaseCameraOfEachScene) {
    std::map<std::string, Camera*> made;
    auto scene = [&](const char* overlayName, float depth) {
        // The builder runs later, during a scene load, so it copies the name and depth but refers
        // to `made`, which has to live until the last load.
        return [this, &made, overlayName, depth](engine::Scene&) {
            Camera* o = overlay(overlayName, depth, true);
            // The overlay goes into the stack before the component is added, because the component
            // gathers at the moment it is added.
            Camera* base = camera("BaseCamera", 0);
            stackOf(base).Add(o);
            base->gameObject()->AddComponent<InsertOverlayCameras>();
            made[overlayName] = base;
        };
    };
    engine::SceneManager::setBuildScenes(
        {{"Hall", scene("hallFish", 10)}, {"Battle", scene("battleFish", 20)}});
    // The tick after the load lets the scene change take effect before anything is read.
    engine::SceneManager::LoadScene(0);
    player.tick();
    EXPECT_EQ(names(stackOf(made.at("hallFish"))), std::vector<std::string>{"hallFish"});
    const auto hall = InsertOverlayCameras::AllOverlays();
    // The list may be absent altogether, which differs from being empty, so its presence is
    // checked before its size.
    ASSERT_TRUE(hall);
    ASSERT_EQ(hall->size(), 1u);
    EXPECT_EQ((*hall)[0]->name(), "hallFish");
    engine::SceneManager::LoadScene(1);
    player.tick();
    EXPECT_EQ(names(stackOf(made.at("battleFish"))), std::vector<std::string>{"battleFish"});
    const auto battle = InsertOverlayCameras::AllOverlays();
    ASSERT_TRUE(battle);
    ASSERT_EQ(battle->size(), 1u);
    EXPECT_EQ((*battle)[0]->name(), "battleFish") << "gathered again from the new scene's base camera";
    // The first scene's main camera has gone with its scene and the new one has taken its place.
    EXPECT_EQ(MainCamera::main(), made.at("battleFish"));
}

TEST_F(CameraStackTest, InsertUICameraAppendsTheInterfaceCameraOnce) {
    struct Case {
        bool pure, ui;
        std::vector<std::string> stack;
    };
    // With both interface cameras present "PureUICamera" wins; "UICamera" is used without it; with
    // neither the stack is left alone.
    for (const Case& c :
         {Case{true, true, {"PureUICamera"}}, Case{false, true, {"UICamera"}}, Case{false, false, {}}}) {
        SCOPED_TRACE(c.stack.empty() ? "none" : c.stack[0]);
        Camera* pure = c.pure ? overlay("PureUICamera", 100) : nullptr;
        Camera* ui = c.ui ? overlay("UICamera", 90) : nullptr;
        // Depth -5 lies below the main camera's 0, yet it stays in the stack: this component
        // appends and does not filter or sort.
        Camera* low = overlay("low", -5);
        Camera* main = camera("main", 0);
        stackOf(main).Add(low);
        auto* ins = main->gameObject()->AddComponent<InsertUICamera>();
        EXPECT_TRUE(ins->mProcessed);
        std::vector<std::string> expected{"low"};
        expected.insert(expected.end(), c.stack.begin(), c.stack.end());
        EXPECT_EQ(names(stackOf(main)), expected) << "appended whatever its depth";
        // A second enabling must not append the camera again; `mProcessed` is already true by now.
        ins->setEnabled(false);
        ins->setEnabled(true);
        EXPECT_EQ(names(stackOf(main)), expected);
        // The interface cameras are found by name, so one left behind would be picked up by the
        // next case.
        for (Camera* x : {pure, ui, low, main})
            if (x) engine::Object::DestroyImmediate(x->gameObject());
    }
}

// ---- Insertion into base cameras ----

TEST_F(CameraStackTest, AnInsertedCameraGoesBeforeTheFirstDeeperCameraWithItsAdditionalCameraAfterIt) {
    // `stack` is what the base camera holds beforehand, `depth` belongs to the inserted camera,
    // and `additional` says whether a second camera comes with it.
    struct Case {
        std::vector<std::pair<std::string, float>> stack;  // name "-": an empty entry
        float depth;
        bool additional;
        std::vector<std::string> result;
    };
    // With A at 5 and B at 12, depth 10 stops at B and goes in between; depth 20 finds nothing
    // deeper and goes to the end; depth 12 does too, as an equal depth is not deeper. Empty
    // entries are passed over in the comparison but keep their place, so depth 3 lands between "-"
    // and A.
    const Case cases[] = {
        {{{"A", 5}, {"B", 12}}, 10, true, {"A", "ins", "extra", "B"}},
        {{{"A", 5}, {"B", 12}}, 20, true, {"A", "B", "ins", "extra"}},
        {{{"A", 5}, {"B", 12}}, 12, false, {"A", "B", "ins"}},
        {{{"-", 0}, {"A", 5}}, 3, false, {"-", "ins", "A"}},
        {{{"A", 5}, {"-", 0}}, 7, true, {"A", "-", "ins", "extra"}},
        {{}, 1, true, {"ins", "extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " into " << c.stack.size());
        Camera* base = camera("BaseCamera", 0);
        std::vector<GameObject*> made{base->gameObject()};
        for (auto& [name, depth] : c.stack) {
            Camera* o = name == "-" ? nullptr : overlay(name, depth);
            if (o) made.push_back(o->gameObject());
            stackOf(base).Add(o);
        }
        Camera* ins = camera("ins", c.depth);
        made.push_back(ins->gameObject());
        auto* in = ins->gameObject()->AddComponent<InsertToBaseCamera>();
        if (c.additional) {
            // Its own depth of -50 would put it first, so its place after "ins" shows that it
            // follows the inserted camera.
            Camera* extra = camera("extra", -50);
            made.push_back(extra->gameObject());
            // Set after the component is added and still in time, because the insertion happens in
            // the tick and not on enabling.
            in->AdditionalOverlayCamera = extra;
        }
        player.tick();
        EXPECT_EQ(names(stackOf(base)), c.result);
        EXPECT_EQ(AdditionalCameraData::Of(ins)->renderType, CameraRenderType::Overlay);
        if (c.additional) {
            EXPECT_EQ(in->AdditionalOverlayCamera->depth, c.depth) << "the additional camera takes its depth";
            EXPECT_EQ(AdditionalCameraData::Of(in->AdditionalOverlayCamera.get())->renderType,
                      CameraRenderType::Overlay);
        }
        // The component remembers the render data of the cameras it inserted into, here the one
        // base camera.
        ASSERT_EQ(in->_mainCameras.size(), 1u);
        EXPECT_EQ(in->_mainCameras[0].get(), AdditionalCameraData::Of(base));
        // Everything goes after each case, or the next search for "BaseCamera" could find an old
        // one.
        for (GameObject* go : made) engine::Object::DestroyImmediate(go);
    }
}

// The three flags are tested from the weakest to the strongest: all main cameras come before the
// full-screen camera, which comes before the current main camera, and the base camera is the
// fallback.
TEST_F(CameraStackTest, TheTargetIsChosenByTheFirstFlagThatApplies) {
    Camera* base = camera("BaseCamera", 0);
    Camera* full = camera("UIFullScreenCamera", 200);
    Camera* low = camera<MainCamera>("mainLow", 5);
    Camera* high = camera<MainCamera>("mainHigh", 20);
    Camera* asOverlay = camera<MainCamera>("mainOverlay", -1);
    // Changed only after its main camera component has registered, so it is a main camera with the
    // wrong render type, which inserting into all of them has to put right.
    AdditionalCameraData::Of(asOverlay)->renderType = CameraRenderType::Overlay;
    ASSERT_EQ(MainCamera::main(), high);
    struct Case {
        const char* title;
        bool all, fullScene, current;
        std::vector<Camera*> targets;
    };
    // The last case sets all three flags. The inserted camera is at 10, so "mainLow" at 5 takes it
    // and "mainHigh" at 20 does not. "mainOverlay" at -1 would qualify by depth, but is only
    // converted this time.
    const Case cases[] = {
        {"the base camera by default", false, false, false, {base}},
        {"the current main camera", false, false, true, {high}},
        {"the full-screen interface camera, whatever its depth", false, true, true, {full}},
        {"every main camera not deeper than the inserted one", true, true, true, {low}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Camera* ins = camera("ins", 10);
        auto* in = ins->gameObject()->AddComponent<InsertToBaseCamera>();
        in->IntertToAllMain = c.all;
        in->InsertToFullScene = c.fullScene;
        in->InsertToCurrentMain = c.current;
        // Keeps the post-processing switch out of this test, since inserting into the full-screen
        // camera would otherwise add it.
        in->IgnorePostProcessing = true;
        player.tick();
        std::vector<Camera*> got;
        // Asks for the stack pointer directly because an overlay camera may have none. The cameras
        // are collected in a fixed order, so `got` compares with the expected list without
        // sorting.
        for (Camera* t : {base, full, low, high, asOverlay})
            if (auto* s = AdditionalCameraData::Of(t)->cameraStack(); s && s->Contains(ins)) got.push_back(t);
        EXPECT_EQ(got, c.targets);
        EXPECT_EQ(in->_mainCameras.size(), c.targets.size());
        if (c.all) {
            EXPECT_EQ(AdditionalCameraData::Of(asOverlay)->renderType, CameraRenderType::Base)
                << "an overlay main camera becomes a base camera and gets nothing this time";
            EXPECT_EQ(InsertOverlayCameras::AdditionalOverlays(), std::vector<Camera*>{ins})
                << "registered for main cameras enabled later";
        }
        // Destroying the inserted camera has to take it out of the stacks and out of the
        // registered overlays; the checks follow without a tick.
        engine::Object::DestroyImmediate(ins->gameObject());
        for (Camera* t : {base, full, low, high, asOverlay})
            if (auto* s = AdditionalCameraData::Of(t)->cameraStack()) {
                EXPECT_TRUE(s->empty()) << "removed, not left as a destroyed entry: " << t->name();
            }
        EXPECT_TRUE(InsertOverlayCameras::AdditionalOverlays().empty());
    }
}

TEST_F(CameraStackTest, MissingTargetsInsertNothing) {
    // Neither "BaseCamera" nor "UIFullScreenCamera" exists here, so both ways of choosing a target
    // come up empty.
    for (bool fullScene : {false, true}) {
        // Depth 100 is above the limit of 95 and would earn the switch, so its absence below shows
        // that the component stopped early.
        Camera* ins = camera("ins", 100);
        auto* in = ins->gameObject()->AddComponent<InsertToBaseCamera>();
        in->InsertToFullScene = fullScene;
        player.tick();
        EXPECT_TRUE(in->_mainCameras.empty());
        EXPECT_EQ(comp<EnableCameraPostProcessing>(ins), nullptr) << "the step ends before the switch";
        engine::Object::DestroyImmediate(ins->gameObject());
    }
}

TEST_F(CameraStackTest, DeeperThanNinetyFiveOrIntoTheFullSceneGetsThePostProcessingSwitch) {
    // Both possible targets exist for all cases, so the insertion succeeds and only depth and
    // flags decide about the switch.
    camera("BaseCamera", 0);
    camera("UIFullScreenCamera", 0);
    struct Case {
        float depth;
        bool fullScene, ignore, expected;
    };
    // The limit is exclusive: 95 gets no switch and 96 does. Inserting into the full scene adds it
    // at 95 as well, and `IgnorePostProcessing` overrules both reasons.
    for (const Case c :
         {Case{95, false, false, false}, Case{96, false, false, true}, Case{95, true, false, true},
          Case{96, false, true, false}, Case{95, true, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.depth << (c.fullScene ? " full scene" : "") << (c.ignore ? " ignored" : ""));
        Camera* ins = camera("ins", c.depth);
        auto* in = ins->gameObject()->AddComponent<InsertToBaseCamera>();
        in->InsertToFullScene = c.fullScene;
        in->IgnorePostProcessing = c.ignore;
        player.tick();
        EXPECT_EQ(comp<EnableCameraPostProcessing>(ins) != nullptr, c.expected);
        engine::Object::DestroyImmediate(ins->gameObject());
    }
}

TEST_F(CameraStackTest, ADelayedInsertionWaitsForScaledGameTimeAndDestructionRemovesOnlyTheCamera) {
    Camera* base = camera("BaseCamera", 0);
    Camera* ins = camera("ins", 10);
    Camera* extra = camera("extra", 0);
    auto* in = ins->gameObject()->AddComponent<InsertToBaseCamera>();
    // Set before the first tick, which is when the component starts and reads it.
    in->delay = 2;
    in->AdditionalOverlayCamera = extra;
    player.tick();  // started: the routine waits
    EXPECT_TRUE(stackOf(base).empty());
    // At half speed a tick is worth 0.05 s, so 30 ticks give 1.5 s, short of the delay of 2, and
    // 12 more bring it to about 2.1. Measured in unscaled time the first 30 would already be 3 s
    // and the first check would fail.
    engine::Time::setTimeScale(0.5f);
    for (int i = 0; i < 30; ++i) player.tick();  // 1.5 s of game time
    EXPECT_TRUE(stackOf(base).empty());
    for (int i = 0; i < 12; ++i) player.tick();
    EXPECT_EQ(names(stackOf(base)), (std::vector<std::string>{"ins", "extra"}));
    // Three cameras drew in the last frame: the base camera, "ins" and "extra".
    EXPECT_EQ(engine::RenderPipeline::lastFrame().size(), 3u) << "drawn over the base camera";
    engine::Object::DestroyImmediate(ins->gameObject());
    EXPECT_EQ(names(stackOf(base)), std::vector<std::string>{"extra"}) << "the additional camera stays";
}

TEST_F(CameraStackTest, TheTextureCleanerDetachesItsCameraWhenDestroyed) {
    engine::RenderTexture rt(32, 32, 0);
    Camera* c = camera("mirror", 0);
    c->setTargetTexture(&rt);
    auto* cleaner = c->gameObject()->AddComponent<RenderTextureCleaner>();
    // Shares the texture with the first camera, to show that the cleaner detaches its own camera
    // and not all users of the texture.
    Camera* kept = camera("kept", 0);
    kept->setTargetTexture(&rt);
    cleaner->setEnabled(false);
    EXPECT_EQ(c->targetTexture(), &rt) << "disabling does nothing";
    // Destroys the component alone, so the camera is still there to be asked for its target.
    engine::Object::DestroyImmediate(cleaner);
    EXPECT_EQ(c->targetTexture(), nullptr);
    EXPECT_EQ(kept->targetTexture(), &rt);
}

}  // namespace
