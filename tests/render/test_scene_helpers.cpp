// The scene helper behaviours, and authored fields of cameras, the camera stack and the helpers as
// prefabs bring them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetSource.h"
#include "engine/assets/ComponentFields.h"
#include "engine/assets/Stream.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Quality.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderPipeline.h"
#include "render/cameras/MainCamera.h"
#include "render/features/SceneHelpers.h"

namespace {

using engine::AdditionalCameraData;
using engine::Camera;
using engine::GameObject;
using nlohmann::json;

// The player comes first because members are built in declaration order, so the engine is running
// before a test creates objects. The log capture lets tests assert that no error, or exactly one,
// was written.
class SceneHelpers : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;

    // Builds a camera whose object sits on the given layer and whose culling mask holds just bit
    // 0, so a bit added later by a component stands out. Passing false for renderData leaves out
    // the AdditionalCameraData, for testing the path without it.
    Camera* camera(const std::string& name, int layer, bool renderData = true) {
        auto* go = GameObject::Create(name);
        go->setLayer(layer);
        auto* c = go->AddComponent<Camera>();
        c->cullingMask = 1;
        if (renderData) go->AddComponent<AdditionalCameraData>();
        return c;
    }
};

// The volume has a single layer, so the switch enabled last decides it. Disabling any switch puts
// the layer to 0 and does not hand it to another camera that is still switched on.
TEST_F(SceneHelpers, ThePostProcessingSwitchPointsTheGlobalVolumeAtTheCameraEnabledLast) {
    GameObject* volume = GameObject::Create("Global Volume");
    Camera* a = camera("a", 3);
    Camera* b = camera("b", 9);
    auto* ppA = a->gameObject()->AddComponent<EnableCameraPostProcessing>();
    EXPECT_EQ(volume->layer(), 3);
    auto* dataA = AdditionalCameraData::Of(a);
    // Bit 29 is added to the mask and bit 0 stays, so the camera goes on drawing what it drew
    // before.
    EXPECT_EQ(a->cullingMask, 1 | (1 << 29));
    // The volume mask is made from the layer of the camera's own object: layer 3 gives 1 << 3 = 8,
    // which matches the layer the volume was just moved to.
    EXPECT_EQ(dataA->volumeLayerMask, 1 << 3);
    EXPECT_EQ(dataA->rendererIndex(), engine::PipelineAsset::kPostProcessingRenderer);
    EXPECT_FALSE(dataA->renderPostProcessing) << "enabling leaves the camera's own post-processing flag";
    auto* ppB = b->gameObject()->AddComponent<EnableCameraPostProcessing>();
    EXPECT_EQ(volume->layer(), 9);
    EXPECT_EQ(AdditionalCameraData::Of(b)->volumeLayerMask, 1 << 9);

    // Set by hand because enabling left the flag false; otherwise the check after disabling could
    // not tell a cleared flag from an untouched one.
    dataA->renderPostProcessing = true;
    ppA->setEnabled(false);
    EXPECT_EQ(volume->layer(), 0) << "disabling either moves it back";
    EXPECT_FALSE(dataA->renderPostProcessing);
    // The switch on b has stayed enabled all along, yet enabling a again takes the volume from
    // layer 0 to 3. Disabling b then sends it to 0 although a is still on.
    ppA->setEnabled(true);
    EXPECT_EQ(volume->layer(), 3);
    ppB->setEnabled(false);
    EXPECT_EQ(volume->layer(), 0);

    // The tick renders a frame, so the renderer choice is checked in what the pipeline recorded
    // and not just in the camera data.
    player.tick();
    const auto& frame = engine::RenderPipeline::lastFrame();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].rendererIndex, 1);
}

TEST_F(SceneHelpers, TheSwitchKeepsTheRendererOrLeavesEverythingAloneWhenAsked) {
    GameObject* volume = GameObject::Create("Global Volume");
    volume->setLayer(4);
    struct Case {
        const char* title;
        bool custom, keep, renderData;
        int culling, volumeMask, renderer, volumeLayer;
    };
    // The volume starts on layer 4 and the camera is on layer 6. A custom volume leaves masks,
    // renderer and volume as they were. Keeping the renderer still adds bit 29 and sets the volume
    // mask to 1 << 6 = 64, but the index stays -1. Without render data even the culling mask stays
    // 1 while the volume moves to 6; the two zeros in that row are compared only when render data
    // is found.
    const Case cases[] = {
        {"custom volume", true, false, true, 1, 1, -1, 4},
        {"keep the renderer", false, true, true, 1 | (1 << 29), 1 << 6, -1, 6},
        {"no render data: only the volume moves", false, false, false, 1, 0, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        volume->setLayer(4);
        Camera* cam = camera("cam", 6, c.renderData);
        // The object is switched off while the component is added, so the two flags are in place
        // before it is enabled. On an active object the component would act at once, with the
        // flags still at their defaults.
        cam->gameObject()->SetActive(false);
        auto* pp = cam->gameObject()->AddComponent<EnableCameraPostProcessing>();
        pp->UseCustomVolume = c.custom;
        pp->KeepCameraRenderer = c.keep;
        cam->gameObject()->SetActive(true);
        EXPECT_EQ(cam->cullingMask, c.culling);
        if (auto* data = AdditionalCameraData::Of(cam)) {
            EXPECT_EQ(data->volumeLayerMask, c.volumeMask);
            EXPECT_EQ(data->rendererIndex(), c.renderer);
        }
        EXPECT_EQ(volume->layer(), c.volumeLayer);
        pp->setEnabled(false);
        // With a custom volume, disabling must leave the global one alone as well, so it stays on
        // 4; in the other cases it goes to 0.
        EXPECT_EQ(volume->layer(), c.custom ? 4 : 0);
        // Removed at once so that the next case does not run beside this camera and its switch.
        engine::Object::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(SceneHelpers, WithoutAGlobalVolumeTheCameraIsStillSetUp) {
    Camera* cam = camera("cam", 2);
    cam->gameObject()->AddComponent<EnableCameraPostProcessing>();
    EXPECT_EQ(EnableCameraPostProcessing::globalVolume(), nullptr);
    EXPECT_EQ(AdditionalCameraData::Of(cam)->volumeLayerMask, 1 << 2);
    // Made only after the first lookup came back empty. A remembered null would leave this volume
    // on its old layer when the second camera is enabled.
    GameObject* volume = GameObject::Create("Global Volume");
    Camera* later = camera("later", 5);
    later->gameObject()->AddComponent<EnableCameraPostProcessing>();
    EXPECT_EQ(volume->layer(), 5) << "looked up again while none was found";
    // A scene without the volume is a normal case, so it must not log an error.
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
}

// The component writes the distance to both the pipeline asset and the quality settings, and the
// cascade count to the asset. Disabling writes the fixed values 100 and 1; nothing from before is
// remembered.
TEST_F(SceneHelpers, ShadowDistanceWhileEnabledAndOneHundredWithOneCascadeAfter) {
    auto& asset = engine::PipelineAsset::current();
    auto* go = GameObject::Create("shadows");
    go->SetActive(false);
    auto* s = go->AddComponent<SetShadowDistance>();
    s->Distance = 40;
    s->CascadeCount = 3;
    // The two earlier distances, 70 and 80, differ from each other and from 100, so restoring
    // either of them would show up in the checks at the end.
    asset.shadowDistance = 70;
    engine::QualitySettings::setShadowDistance(80);
    go->SetActive(true);
    EXPECT_EQ(asset.shadowDistance, 40);
    EXPECT_EQ(asset.shadowCascadeCount, 3);
    EXPECT_EQ(engine::QualitySettings::shadowDistance(), 40);
    s->setEnabled(false);
    EXPECT_EQ(asset.shadowDistance, 100) << "not the 70 from before";
    EXPECT_EQ(asset.shadowCascadeCount, 1);
    EXPECT_EQ(engine::QualitySettings::shadowDistance(), 100);
}

// Covers two small behaviours: one that places its object in world space whenever it is enabled,
// and one that destroys the objects carrying particle systems in its own tree.
TEST_F(SceneHelpers, WorldPositionOnEveryEnableAndParticleSystemsRemovedOnWaking) {
    auto* parent = GameObject::Create("parent");
    parent->transform()->setPosition({10, 0, 0});
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform(), false);
    child->SetActive(false);
    auto* p = child->AddComponent<SetWorldPosition>();
    p->WorldPosition = {1, 2, 3};
    child->SetActive(true);
    EXPECT_EQ(child->transform()->position(), engine::Vector3(1, 2, 3));
    // The parent stands at x = 10 without rotation or scale, so world x = 1 means local x = 1 - 10
    // = -9. Writing the value as a local position would have put the child at world x = 11.
    EXPECT_EQ(child->transform()->localPosition(), engine::Vector3(-9, 2, 3));
    // Moved away first, so the next enable has something to correct; this shows the position is
    // applied again and not just on the first enable.
    child->transform()->setPosition({0, 0, 0});
    p->setEnabled(false);
    p->setEnabled(true);
    EXPECT_EQ(child->transform()->position(), engine::Vector3(1, 2, 3));

    // A tree built inactive, as a prefab is: the component wakes when the tree is switched on.
    auto* root = GameObject::Create("effect");
    root->SetActive(false);
    root->AddComponent<engine::ParticleSystem>();
    auto* keep = GameObject::Create("keep");
    keep->transform()->SetParent(root->transform(), false);
    auto* sparks = GameObject::Create("sparks");
    sparks->transform()->SetParent(keep->transform(), false);
    sparks->SetActive(false);
    sparks->AddComponent<engine::ParticleSystem>();
    auto* smoke = GameObject::Create("smoke");
    smoke->transform()->SetParent(keep->transform(), false);
    smoke->AddComponent<engine::ParticleSystem>();
    // These references test false once their object is destroyed, so the outcome can be read
    // without touching a dead pointer. They have to be taken while the objects still exist.
    engine::Ref<GameObject> rootRef(root), keepRef(keep), sparksRef(sparks), smokeRef(smoke);
    auto* holder = GameObject::Create("holder");
    holder->SetActive(false);
    // Moves keep, with sparks and smoke below it, out of the effect tree. The holder's search then
    // covers keep and its children, while root has a particle system but lies outside.
    keep->transform()->SetParent(holder->transform(), false);
    holder->AddComponent<RemoveAllParticleSystems>();
    holder->SetActive(true);
    // The checks wait for a tick so that destruction put off to the end of the frame has happened.
    player.tick();
    EXPECT_TRUE(keepRef) << "no particle system of its own";
    EXPECT_FALSE(sparksRef) << "inactive ones too";
    EXPECT_FALSE(smokeRef);
    EXPECT_TRUE(rootRef) << "outside the tree";

    auto* self = GameObject::Create("self");
    self->AddComponent<engine::ParticleSystem>();
    engine::Ref<GameObject> selfRef(self);
    self->AddComponent<RemoveAllParticleSystems>();
    self->AddComponent<ParticlePreviewAutoProxy>();
    player.tick();
    EXPECT_FALSE(selfRef) << "its own object carries one";
}

// ---- Authored fields ----

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// A prefab "Rig" whose root carries the components given, loaded from a bundle and instantiated.
GameObject* instantiatePrefab(const json& components) {
    // The prefab is inactive, so its components do not become enabled when it is instantiated. The
    // tests can then read the loaded values before any enable code changes them.
    json prefab = {{"name", "Rig"}, {"active", false}, {"components", components}};
    std::vector<engine::BundleEntrySource> e;
    e.push_back(engine::AssetSource::Compile("rigs/rig.prefab", bytesOf(prefab.dump())));
    auto stream = std::make_shared<engine::MemoryStream>(engine::AssetSource::WriteBundle("rigs", e), false);
    engine::AssetBundle* b = engine::AssetBundle::LoadFromStream(stream);
    // A bundle or prefab that fails to load comes back as null, which the callers catch with
    // ASSERT_NE before they use the object.
    if (!b) return nullptr;
    auto* rig = b->LoadAsset<GameObject>("rigs/rig.prefab");
    auto* copy = rig ? static_cast<GameObject*>(engine::Object::Instantiate(rig)) : nullptr;
    // Passing false releases the bundle but leaves the instantiated copy usable, which the callers
    // go on to read.
    b->Unload(false);
    return copy;
}

TEST_F(SceneHelpers, PrefabsAuthorCamerasAndTheirComponents) {
    // One object carries all eight components, so a single load covers numbers, flags, enum names,
    // colours, rectangles and vectors. The last entry has no fields at all, which must also load
    // without an error.
    GameObject* rig = instantiatePrefab(json::array({
        {{"type", engine::fullTypeName<Camera>()},
         {"fields",
          {{"depth", 96.5},
           {"cullingMask", 0xFFFFFFFFu},
           {"clearFlags", "SolidColor"},
           {"backgroundColor", {0.1, 0.2, 0.3, 1}},
           {"rect", {0, 0, 0.5, 1}}}}},
        {{"type", engine::fullTypeName<AdditionalCameraData>()},
         {"fields",
          {{"renderType", "Overlay"}, {"renderer", 2}, {"volumeLayerMask", 8}, {"renderShadows", false}}}},
        {{"type", engine::fullTypeName<InsertToBaseCamera>()},
         {"fields", {{"delay", 2}, {"IntertToAllMain", true}, {"IgnorePostProcessing", true}}}},
        {{"type", engine::fullTypeName<SetShadowDistance>()},
         {"fields", {{"Distance", 35}, {"CascadeCount", 4}}}},
        {{"type", engine::fullTypeName<InsertOverlayCameras>()}, {"fields", {{"UsePostProcessing", true}}}},
        {{"type", engine::fullTypeName<SetWorldPosition>()}, {"fields", {{"WorldPosition", {1, 2, 3}}}}},
        {{"type", engine::fullTypeName<EnableCameraPostProcessing>()},
         {"fields", {{"KeepCameraRenderer", true}}}},
        {{"type", engine::fullTypeName<RenderTextureCleaner>()}},
    }));
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
    auto* cam = rig->GetComponent<Camera>();
    EXPECT_EQ(cam->depth, 96.5f);
    // The mask is authored as unsigned 0xFFFFFFFF and held as a signed int, where all 32 bits set
    // reads as -1. The loader must accept it and not reject it as out of range.
    EXPECT_EQ(cam->cullingMask, -1);
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(cam->backgroundColor, (engine::Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(cam->rect, (engine::Rect{0, 0, 0.5f, 1}));
    auto* data = rig->GetComponent<AdditionalCameraData>();
    EXPECT_EQ(data->renderType, engine::CameraRenderType::Overlay);
    EXPECT_EQ(data->rendererIndex(), 2);
    EXPECT_EQ(data->volumeLayerMask, 8);
    EXPECT_FALSE(data->renderShadows);
    auto* in = rig->GetComponent<InsertToBaseCamera>();
    EXPECT_EQ(in->delay, 2);
    EXPECT_TRUE(in->IntertToAllMain);
    EXPECT_TRUE(in->IgnorePostProcessing);
    EXPECT_EQ(rig->GetComponent<SetShadowDistance>()->CascadeCount, 4);
    EXPECT_EQ(rig->GetComponent<SetWorldPosition>()->WorldPosition, engine::Vector3(1, 2, 3));
    EXPECT_TRUE(rig->GetComponent<EnableCameraPostProcessing>()->KeepCameraRenderer);
    EXPECT_NE(rig->GetComponent<RenderTextureCleaner>(), nullptr);
    EXPECT_TRUE(rig->GetComponent<InsertOverlayCameras>()->UsePostProcessing) << "cleared only when enabled";
}

// A bad field costs the component all of its authored fields, not just the bad one, while the
// prefab and the component itself still load. Some cases therefore pair the bad field with a valid
// one whose value differs from the default.
TEST_F(SceneHelpers, ABadFieldIsRefusedNamingComponentObjectAndFieldAndTheDefaultsStay) {
    struct Case {
        std::string type;
        json fields;
        const char* field;
    };
    // The bad values cover wrong JSON types, an array that is too short, an unknown enum name, a
    // null inside a list and numbers out of range. The limits are tight: a cascade count of 4
    // loads in the prefab test above, and 5 is refused here.
    const Case cases[] = {
        {engine::fullTypeName<InsertToBaseCamera>(),
         {{"IgnorePostProcessing", true}, {"delay", "2"}},
         "delay"},
        {engine::fullTypeName<InsertToBaseCamera>(), {{"InsertToFullScene", 1}}, "InsertToFullScene"},
        {engine::fullTypeName<InsertToBaseCamera>(),
         {{"AdditionalOverlayCamera", 3}},
         "AdditionalOverlayCamera"},
        {engine::fullTypeName<Camera>(), {{"cullingMask", 4}, {"depth", "deep"}}, "depth"},
        {engine::fullTypeName<Camera>(), {{"rect", {0, 0, 1}}}, "rect"},
        {engine::fullTypeName<Camera>(), {{"clearFlags", "Sky"}}, "clearFlags"},
        {engine::fullTypeName<AdditionalCameraData>(),
         {{"renderType", "Overlay"}, {"cameraStack", {nullptr}}},
         "cameraStack"},
        {engine::fullTypeName<AdditionalCameraData>(), {{"renderer", -2}}, "renderer"},
        {engine::fullTypeName<SetShadowDistance>(), {{"Distance", 10}, {"CascadeCount", 5}}, "CascadeCount"},
        {engine::fullTypeName<SetWorldPosition>(), {{"WorldPosition", {1, "2", 3}}}, "WorldPosition"},
        {engine::fullTypeName<MainCamera>(), {{"UsePostProcessing", "yes"}}, "UsePostProcessing"},
        {engine::fullTypeName<EnableCameraPostProcessing>(),
         {{"UseCustomVolume", nullptr}},
         "UseCustomVolume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.field);
        // Without this, errors from earlier cases would break the count of exactly one below.
        log.clear();
        GameObject* rig = instantiatePrefab(json::array({{{"type", c.type}, {"fields", c.fields}}}));
        ASSERT_NE(rig, nullptr) << "the prefab still loads";
        const auto errors = log.texts(engine::LogSeverity::Error);
        ASSERT_EQ(errors.size(), 1u);
        // The message has to name the component type, the object and the field, since that is what
        // an author needs to find the entry in a prefab.
        EXPECT_NE(errors[0].find("\"" + c.type + "\" on \"Rig\""), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(std::string(c.field) + ":"), std::string::npos) << errors[0];
        // Only the block for the component in the current case runs. It reads the valid neighbour
        // field: IgnorePostProcessing was authored true, for example, and must still be false
        // because delay was refused.
        if (auto* in = rig->GetComponent<InsertToBaseCamera>()) {
            EXPECT_FALSE(in->IgnorePostProcessing);
        }
        if (auto* cam = rig->GetComponent<Camera>()) {
            EXPECT_EQ(cam->cullingMask, -1);
        }
        if (auto* data = rig->GetComponent<AdditionalCameraData>()) {
            EXPECT_EQ(data->renderType, engine::CameraRenderType::Base);
        }
        if (auto* s = rig->GetComponent<SetShadowDistance>()) {
            // Distance was authored as a valid 10, so reading the default 100 shows that the
            // refused CascadeCount held it back too.
            EXPECT_EQ(s->Distance, 100);
        }
        engine::Object::DestroyImmediate(rig);
    }
}

// The loader is called directly because JSON text has no way to write NaN or infinity, so the
// prefab route could not deliver these values. The value 1e300 is finite as a double but far above
// the float maximum of about 3.4e38, so it must be refused before it is narrowed to infinity.
TEST_F(SceneHelpers, NumbersThatAreNotFiniteAreRefused) {
    struct Case {
        const engine::ComponentType& type;
        const char* field;
    };
    const Case cases[] = {{engine::ComponentType::of<Camera>(), "depth"},
                          {engine::ComponentType::of<Camera>(), "fieldOfView"},
                          {engine::ComponentType::of<InsertToBaseCamera>(), "delay"},
                          {engine::ComponentType::of<SetShadowDistance>(), "Distance"}};
    auto* go = GameObject::Create("holder");
    // Kept inactive so that the components added in the loop do not start working while their
    // fields are being loaded.
    go->SetActive(false);
    for (const Case& c : cases)
        for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300}) {
            SCOPED_TRACE(testing::Message() << c.field << " " << bad);
            engine::Component* comp = go->AddComponent(c.type);
            const engine::ComponentFieldLoader* loader = engine::ComponentFields::Find(c.type.fullName);
            ASSERT_NE(loader, nullptr);
            json fields = {{c.field, bad}};
            try {
                (*loader)(*comp, fields, {});
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                // Searching backwards from position 0 can only match at the very start, so the
                // message must begin with the field name and a colon.
                EXPECT_EQ(std::string(e.what()).rfind(std::string(c.field) + ":", 0), 0u) << e.what();
            }
        }
    // Two of the four cases target Camera. Both fields must still hold their defaults, which shows
    // that the value is checked before it is stored.
    auto* cam = go->GetComponent<Camera>();
    EXPECT_EQ(cam->depth, 0);
    EXPECT_EQ(cam->fieldOfView, 60);
}

}  // namespace
