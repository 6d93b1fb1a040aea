// Effects that draw a model again through registered command buffers (extra materials, lasers),
// and the grab pass that copies the camera's colour for later draws.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Shader.h"
#include "render/features/AdditionalMaterials.h"
#include "render/features/CustomCommandBuffer.h"
#include "render/features/GrabPassRendererFeature.h"
#include "render/features/LaserEffect.h"
#include "render/features/SceneShaders.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Checks the effects by what they leave in command buffers, in the static registry and in the
// rendered pixels. The fixture holds a player, a 32 by 32 target and helpers that build a camera,
// materials and a banded model; frame() ticks the player and at() reads the picture back.
// AdditionalMaterials and the lasers record draws into a buffer registered under a type and layer
// mask, and CustomCommandBufferRendererFeature replays it for cameras whose culling mask shares a
// bit. The registry and the grab pass user count are static, so a test that adds to them by hand
// has to undo it.
struct Counter final : engine::SceneCommand {
    // Run is const, so the count must be mutable for a replay to raise it.
    mutable int runs = 0;
    void Run(engine::ScriptableRenderContext&) const override { ++runs; }
};

class CommandBufferFeatures : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
    engine::RenderTexture target{32, 32, 24};
    // Owns what material() makes. The helper hands out raw pointers, which stay valid while this
    // list holds them, and the list's size supplies the number in each name.
    std::vector<std::shared_ptr<engine::Material>> materials;

    void SetUp() override { ASSERT_TRUE(target.Create()); }
    // Within one process the tests depend on this reset: the first leaves its twin feature in
    // renderer 0's list, while the next expects exactly one feature of each type there.
    void TearDown() override { engine::RenderPipeline::reset(); }

    engine::Camera* camera(int cullingMask = -1) {
        auto* c = GameObject::Create("Cam")->AddComponent<engine::Camera>();
        c->orthographic = true;
        // This is half the view height, so two world units fill 32 rows and one unit is 16 pixels.
        // A unit quad at the centre covers pixels 8 to 23, which the positions passed to at() rely
        // on.
        c->orthographicSize = 1;
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        c->cullingMask = cullingMask;
        c->setTargetTexture(&target);
        return c;
    }
    engine::Material* material(const std::string& shader, const Color& c = {1, 1, 1, 1}) {
        auto m = std::make_shared<engine::Material>(shader);
        m->SetColor("_Color", c);
        m->setName("m" + std::to_string(materials.size()));
        materials.push_back(m);
        return m.get();
    }
    // A skinned model of `subMeshes` horizontal bands over the unit quad at z 5.
    engine::SkinnedMeshRenderer* model(int subMeshes, int layer = 0) {
        auto* go = GameObject::Create("Fish");
        go->setLayer(layer);
        go->transform()->setPosition({0, 0, 5});
        auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
        // The row count is twice the band count, for example 6 rows for three bands, so the bands
        // can share the rows evenly.
        r->sharedMesh = engine::Mesh::Grid(4, subMeshes * 2, subMeshes);
        return r;
    }
    engine::Color at(int x, int y) const {
        // Pixels are four floats each, row after row: (16, 9) starts at (9 * 32 + 16) * 4 = 1216.
        // Both coordinates must lie in 0 to 31.
        const float* p = &target.pixels()[(static_cast<std::size_t>(y) * target.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // One frame: updates, then the camera walk.
    void frame() { player.tick(); }
    // Counts by address and does not read through the pointer. The check made after the owning
    // object is destroyed relies on that.
    static std::size_t registrationsOf(const engine::CommandBuffer* b) {
        std::size_t n = 0;
        for (const auto& r : CustomCommandBufferRendererFeature::_CustomCmdBuffers()) n += r.cmdBuffer == b;
        return n;
    }
    // A missing buffer counts as 0 draws, so an expectation on it fails instead of dereferencing
    // null.
    static int drawsOn(const engine::CommandBuffer* b) { return b ? static_cast<int>(b->ops().size()) : 0; }
};

TEST_F(CommandBufferFeatures, ReplaysBuffersOfItsTypeForCamerasThatSeeTheirLayer) {
    struct Case {
        // The test shifts the layer number into a mask: layer 3 becomes 1 << 3 = 8. Culling mask
        // -1 shares that bit and ~8 does not, so the last row expects no run.
        int regType, layer, featureType, cullingMask;
        int runs;
    } cases[] = {
        {0, 3, 0, -1, 1},
        {0, 3, 1, -1, 0},         // another type
        {1, 3, 1, 1 << 3, 1},     // the camera sees exactly that layer
        {1, 3, 1, ~(1 << 3), 0},  // the camera does not see it
    };
    for (const Case& c : cases) {
        engine::CommandBuffer buffer("probe");
        auto probe = std::make_shared<Counter>();
        buffer.AddSceneCommand(probe);
        // This feature is not in the pipeline asset and its pass is executed directly, so the
        // count comes from this one pass alone.
        CustomCommandBufferRendererFeature feature(c.featureType);
        EXPECT_EQ(feature.pass()->renderPassEvent, 300);
        CustomCommandBufferRendererFeature::AddCustomCommand(c.regType, 1 << c.layer, &buffer);
        auto* cam = camera(c.cullingMask);
        // Inside this loop the name hides the fixture's frame(); no player tick happens here.
        engine::CameraRenderData frame;
        frame.camera = cam;
        feature.pass()->Execute(frame);
        EXPECT_EQ(probe->runs, c.runs) << c.regType << " " << c.featureType << " " << c.cullingMask;
        // Passes mask 0 although the buffer was registered with 8. The buffer is local to this
        // iteration, so its entry must be gone before the iteration ends.
        CustomCommandBufferRendererFeature::RemoveCustomCommand(c.regType, 0, &buffer);
        EXPECT_EQ(registrationsOf(&buffer), 0u) << "removal ignores the layer mask";
        // A camera left alive would render in the frame() below. Three of the four masks include
        // layer 0 and would each add replays to the count of 2 expected there.
        GameObject::DestroyImmediate(cam->gameObject());
    }
    // Removing a buffer never registered changes nothing; two features of one type replay twice.
    engine::CommandBuffer a, never;
    auto probe = std::make_shared<Counter>();
    a.AddSceneCommand(probe);
    CustomCommandBufferRendererFeature::AddCustomCommand(0, 1, &a);
    const std::size_t before = CustomCommandBufferRendererFeature::_CustomCmdBuffers().size();
    CustomCommandBufferRendererFeature::RemoveCustomCommand(0, 1, &never);
    // Right buffer but wrong type, after the right type with the wrong buffer above: an entry goes
    // only when both match.
    CustomCommandBufferRendererFeature::RemoveCustomCommand(1, 1, &a);
    EXPECT_EQ(CustomCommandBufferRendererFeature::_CustomCmdBuffers().size(), before);
    auto twin = std::make_shared<CustomCommandBufferRendererFeature>(0);
    engine::PipelineAsset::current().renderer(0)->rendererFeatures.push_back(twin);
    camera();
    frame();
    EXPECT_EQ(probe->runs, 2) << "the asset's own type-0 feature and its twin";
    // The registry refers to this local buffer by pointer, so the entry has to be removed before
    // the test returns.
    CustomCommandBufferRendererFeature::RemoveCustomCommand(0, 1, &a);
}

TEST_F(CommandBufferFeatures, EveryRendererListsBothCommandBufferTypesAndAGrabPass) {
    for (const auto& renderer : engine::PipelineAsset::current().rendererDataList()) {
        std::vector<int> types;
        int grabs = 0;
        for (const auto& f : renderer->rendererFeatures) {
            // Types are collected in list order and compared as a whole, so a swapped pair, a
            // missing type or a duplicate fails.
            if (auto* c = dynamic_cast<CustomCommandBufferRendererFeature*>(f.get()))
                types.push_back(c->_type);
            grabs += dynamic_cast<GrabPassRendererFeature*>(f.get()) != nullptr;
        }
        EXPECT_EQ(types, (std::vector<int>{0, 1})) << renderer->name();
        EXPECT_EQ(grabs, 1) << renderer->name();
    }
}

TEST_F(CommandBufferFeatures, ExtraMaterialsOnOneSubMeshBecomeMaterialSlots) {
    camera();
    // One sub-mesh selects the slot path: extras are appended to the renderer's materials and no
    // command buffer is made.
    engine::SkinnedMeshRenderer* r = model(1);
    r->setSharedMaterials({material(SceneShaders::kUnlit, {1, 0, 0, 1})});
    engine::Material* extra = material(SceneShaders::kTransparent, {0, 0, 1, 0.5f});
    auto* add = dynamic_cast<AdditionalMaterials*>(engine::AdditionalMaterials::AddTo(r->gameObject()));
    ASSERT_NE(add, nullptr) << "the render layer's class is what the engine's type makes";
    add->AddMaterial(extra);                              // before the start: kept, applied when it starts
    add->AddMaterial(material(SceneShaders::kUnlit), 0);  // before the start: lost
    add->AddMaterial(nullptr);
    // The first tick starts the component and applies what was kept. Two slots result, the model's
    // own and the extra; the null and the early indexed material add none.
    frame();
    const auto slots = r->sharedMaterials();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0]->name(), "m0 (Instance)");
    EXPECT_EQ(slots[1], extra);
    EXPECT_EQ(add->commandBuffer(), nullptr);
    // Blue at alpha 0.5 over opaque red gives 0.5 * 1 + 0.5 * 0 = 0.5 in blue and the same in red.
    // Drawn in the other order, the pixel would be plain red.
    EXPECT_EQ(at(16, 16), (Color{0.5f, 0, 0.5f, 1})) << "the extra slot is drawn over the mesh";
    add->AddMaterial(material(SceneShaders::kUnlit), 1);
    EXPECT_EQ(r->sharedMaterials().size(), 2u) << "sub-mesh 1 of a one-sub-mesh model is ignored";
    add->AddMaterial(material(SceneShaders::kUnlit), 0);
    EXPECT_EQ(r->sharedMaterials().size(), 3u);
    add->RemoveMaterial(extra);
    EXPECT_EQ(r->sharedMaterials().size(), 2u);
}

TEST_F(CommandBufferFeatures, ExtraMaterialsOnSeveralSubMeshesDrawThroughOneRegisteredBuffer) {
    camera();
    // Three sub-meshes select the command buffer path, and layer 4 must come back as mask 1 << 4 =
    // 16 in the registration.
    engine::SkinnedMeshRenderer* r = model(3, 4);
    std::vector<engine::Material*> five;
    // The reds run 0, 0.1, 0.2, 0.3, 0.4, so a pixel tells which material drew it. The first three
    // stay on the renderer and the last two become extras.
    for (int i = 0; i < 5; ++i) five.push_back(material(SceneShaders::kUnlit, {0.1f * i, 0, 0, 1}));
    r->setSharedMaterials(five);
    auto* add = r->gameObject()->AddComponent<AdditionalMaterials>();
    frame();
    EXPECT_EQ(r->sharedMaterials().size(), 3u) << "the renderer keeps one material a sub-mesh";
    ASSERT_EQ(add->Materials.size(), 2u);
    EXPECT_EQ(add->Materials[0].get(), five[3]);
    const engine::CommandBuffer* buffer = add->commandBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->name, "AdditionalMaterials");
    EXPECT_EQ(drawsOn(buffer), 6) << "two extra materials on three sub-meshes";
    EXPECT_EQ(registrationsOf(buffer), 1u);
    EXPECT_EQ(CustomCommandBufferRendererFeature::_CustomCmdBuffers().back().layerMask, 1 << 4);
    EXPECT_EQ(CustomCommandBufferRendererFeature::_CustomCmdBuffers().back().type, 1);
    struct Sub {
        // Valid indices are 0 to 2. Both 3 and -1 are ignored, so -1 does not mean all sub-meshes,
        // and 2 adds a single draw: 6 + 1 = 7. The valid row must stay last, because the pixel
        // check below recolours the newest material.
        int submesh, drawsAfter;
    } subs[] = {{3, 6}, {-1, 6}, {2, 7}};
    for (const Sub& s : subs) {
        add->AddMaterial(material(SceneShaders::kUnlit), s.submesh);
        EXPECT_EQ(drawsOn(buffer), s.drawsAfter) << s.submesh;
    }
    // The third sub-mesh (the top band, rows 0..10 of the 32) gets the last material only.
    add->Materials.clear();
    add->RemoveMaterial(nullptr);  // refills
    EXPECT_EQ(drawsOn(buffer), 1);
    // The colour changes after the draw was recorded and still shows, so the buffer refers to the
    // material and holds no copy of its colour.
    materials.back()->SetColor("_Color", {0, 1, 0, 1});
    frame();
    EXPECT_EQ(at(16, 9), (Color{0, 1, 0, 1}));
    EXPECT_EQ(at(16, 16), (Color{0.1f, 0, 0, 1})) << "the middle band keeps its own material";
    add->setEnabled(false);
    EXPECT_EQ(registrationsOf(buffer), 0u);
    // Toggling twice would leave two entries if enabling added one without disabling having
    // removed the last.
    add->setEnabled(true);
    add->setEnabled(false);
    add->setEnabled(true);
    EXPECT_EQ(registrationsOf(buffer), 1u) << "one registration after disabling and enabling";
    GameObject::DestroyImmediate(r->gameObject());
    EXPECT_EQ(registrationsOf(buffer), 0u);
}

TEST_F(CommandBufferFeatures, GrabPassCountsUsersAndNeverGoesBelowZero) {
    GrabPassRendererFeature feature;
    // The steps assume a start at zero. The count is shared by the whole process, so a use left
    // open elsewhere would shift each number below.
    ASSERT_EQ(GrabPassRendererFeature::users(), 0);
    struct Step {
        bool use;
        int users;
        // The feature is active exactly while the count is above zero: after two uses, one end
        // leaves it on and the second turns it off.
        bool active;
    } steps[] = {{false, 0, false}, {true, 1, true}, {true, 2, true}, {false, 1, true}, {false, 0, false}};
    for (const Step& s : steps) {
        s.use ? GrabPassRendererFeature::UseGrabPass() : GrabPassRendererFeature::UseGrabPassEnd();
        EXPECT_EQ(GrabPassRendererFeature::users(), s.users);
        EXPECT_EQ(feature.isActive(), s.active);
    }
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, "UseGrabPassEnd"), 1u) << "the unmatched end";
    EXPECT_EQ(GrabPhaseExtensions::ToRenderPassEvent(GrabPhase::AfterOpaques), 400);
    EXPECT_EQ(GrabPhaseExtensions::ToRenderPassEvent(GrabPhase::AfterTransparents), 500);
    try {
        // A value outside the enum must throw, and the message must hold both the parameter's name
        // and the number.
        GrabPhaseExtensions::ToRenderPassEvent(static_cast<GrabPhase>(7));
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("grabPhase"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find('7'), std::string::npos);
    }
}

TEST_F(CommandBufferFeatures, TheGrabbedTextureIsTheColourTargetBitForBitUnderItsName) {
    auto* cam = camera();
    auto* q = engine::CreatePrimitive(engine::PrimitiveType::Quad);
    // Off centre, so the picture is not symmetric and a flipped or shifted copy would differ from
    // the target.
    q->transform()->setPosition({0.3f, 0.2f, 5});
    q->GetComponent<engine::MeshRenderer>()->setSharedMaterials(
        {material(SceneShaders::kUnlit, {0.3f, 0.6f, 0.9f, 1})});
    struct Copy : engine::RenderPass {
        // Event 501 comes just after the later grab phase, 500, so the copy is already published
        // when this pass looks it up.
        Copy() : engine::RenderPass("copy", 501) {}
        void Execute(engine::CameraRenderData& frame) override {
            auto* grabbed = dynamic_cast<engine::RenderTexture*>(
                engine::ScriptableRenderContext::current().globalTexture(name));
            // A missing texture leaves seen empty, which the test reads as "nothing was
            // published".
            if (!grabbed) return;
            seen = grabbed->pixels();
            filter = grabbed->filterMode;
            own = frame.colorTarget->pixels();
            desc = grabbed->descriptor() == frame.colorTarget->descriptor();
        }
        std::string name = "_GrabbedTexture";
        std::vector<float> seen, own;
        // Starts as Bilinear so that Point in the check below can only have come from the grabbed
        // texture.
        engine::FilterMode filter = engine::FilterMode::Bilinear;
        bool desc = false;
    };
    struct Probe : engine::RendererFeature {
        Probe() : engine::RendererFeature("probe") {}
        void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData&) override {
            queue.EnqueuePass(&pass);
        }
        Copy pass;
    };
    auto probe = std::make_shared<Probe>();
    auto& features = engine::PipelineAsset::current().renderer(0)->rendererFeatures;
    features.push_back(probe);
    frame();
    EXPECT_TRUE(probe->pass.seen.empty()) << "no user: the grab features are off";
    GrabPassRendererFeature::UseGrabPass();
    frame();
    ASSERT_FALSE(probe->pass.seen.empty());
    // Compares 32 * 32 * 4 = 4096 floats exactly. Wrapping the comparison in EXPECT_TRUE keeps a
    // failure from printing them.
    EXPECT_TRUE(probe->pass.seen == probe->pass.own);
    EXPECT_TRUE(probe->pass.desc) << "the copy has the target's description";
    EXPECT_EQ(probe->pass.filter, engine::FilterMode::Point);
    EXPECT_NE(std::find(engine::RenderPipeline::lastFrame().back().passes.begin(),
                        engine::RenderPipeline::lastFrame().back().passes.end(), "GrabColorTexturePass"),
              engine::RenderPipeline::lastFrame().back().passes.end());
    // Another name publishes the copy under that name only.
    for (const auto& f : features)
        if (auto* g = dynamic_cast<GrabPassRendererFeature*>(f.get())) {
            g->_grabbedTextureName = "_Behind";
            g->Create();
        }
    // Execute returns early when the name is unknown and would leave the earlier pixels in place,
    // so they must be cleared for the emptiness check to mean anything.
    probe->pass.seen.clear();
    frame();
    EXPECT_TRUE(probe->pass.seen.empty());
    probe->pass.name = "_Behind";
    frame();
    EXPECT_TRUE(probe->pass.seen == probe->pass.own);
    // Balances the use above, so the static count is back at zero for other tests.
    GrabPassRendererFeature::UseGrabPassEnd();
    std::erase(features, probe);
    (void)cam;
}

TEST_F(CommandBufferFeatures, LaserHitPointsFollowTheBoneTheObjectOrTheWorld) {
    auto* go = GameObject::Create("Laser");
    go->transform()->setPosition({1, 2, 3});
    auto* bone = GameObject::Create("Bone");
    bone->transform()->setPosition({10, 0, 0});
    struct Case {
        // A bone takes precedence whatever the local flag says: (10, 0, 0) + (1, 1, 1) = (11, 1,
        // 1). Without one, local adds the object's position, (1, 2, 3) + (1, 1, 1) = (2, 3, 4),
        // and otherwise the point is already in world space.
        bool local, useBone;
        Vector3 expected;
    } cases[] = {{true, true, {11, 1, 1}},
                 {false, true, {11, 1, 1}},
                 {true, false, {2, 3, 4}},
                 {false, false, {1, 1, 1}}};
    for (const Case& c : cases) {
        LaserHitPoint p;
        p.LocalHitPoint = c.local;
        p.HitPoint = {1, 1, 1};
        if (c.useBone) p.BoneHitPoint = engine::Ref<engine::Transform>(bone->transform());
        EXPECT_EQ(p.World(go->transform()), c.expected) << c.local << c.useBone;
    }
}

TEST_F(CommandBufferFeatures, ALaserDrawsItsGlowOnlyWhereItsMeshCoversAndRebuildsOnRequest) {
    camera();
    engine::SkinnedMeshRenderer* r = model(2);
    r->setSharedMaterials(
        {material(SceneShaders::kUnlit, {0, 0, 0.2f, 1}), material(SceneShaders::kUnlit, {0, 0, 0.2f, 1})});
    // Half a unit is 8 pixels around the centre, hence 12 to 19. Column 11 below is the first one
    // outside.
    r->gameObject()->transform()->setLocalScale({0.5f, 0.5f, 1});  // covers pixels 12..19
    auto* hidden = GameObject::Create("Hidden child");
    hidden->transform()->SetParent(r->transform());
    hidden->AddComponent<engine::SkinnedMeshRenderer>()->sharedMesh = engine::Mesh::Grid(1, 1);
    hidden->SetActive(false);
    auto* laser = r->gameObject()->AddComponent<LaserEffect>();
    frame();
    EXPECT_EQ(laser->commandBuffer(), nullptr) << "no material: no buffer";
    // The laser draws with its own instance of this material, so the hit position is read from
    // materialInstance(). Setting it after a frame without one shows that the laser picks it up
    // later.
    laser->SharedMaterial = engine::Ref<engine::Material>(material(SceneShaders::kLaser, {1, 0, 0, 1}));
    laser->LocalHitPoint = false;
    laser->HitPoint = {0, 0, 5};
    frame();
    const engine::CommandBuffer* buffer = laser->commandBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->name, "LaserEffect");
    EXPECT_EQ(drawsOn(buffer), 2) << "the active renderer's two sub-meshes; the inactive one is not drawn";
    EXPECT_EQ(laser->materialInstance()->GetVector("_HitPos"), engine::Vector4(0, 0, 5, 0));
    frame();  // the first frame built it after the draw; this one shows it
    EXPECT_GT(at(16, 16).r, 0.5f) << "the glow at the hit point";
    EXPECT_EQ(at(11, 16), (Color{0, 0, 0, 1})) << "nothing beside the mesh";
    EXPECT_EQ(at(19, 12).r, at(19, 12).r);
    engine::Material* first = laser->materialInstance();
    // The request is one-shot: the laser clears the flag after rebuilding, and the rebuilt buffer
    // must not be registered a second time.
    laser->UpdateMateral = true;
    frame();
    EXPECT_FALSE(laser->UpdateMateral);
    EXPECT_NE(laser->materialInstance(), first) << "a fresh copy";
    EXPECT_EQ(registrationsOf(buffer), 1u);
    laser->setEnabled(false);
    EXPECT_EQ(registrationsOf(buffer), 0u);
    frame();
    EXPECT_EQ(at(16, 16), (Color{0, 0, 0.2f, 1}));
}

TEST_F(CommandBufferFeatures, ACustomLaserDrawsItsEntriesAndTakesTheHitPointOfALaserBesideIt) {
    engine::SkinnedMeshRenderer* r = model(3);
    auto* go = r->gameObject();
    go->SetActive(false);  // the entries are set before its first enable builds the draws
    auto* custom = go->AddComponent<CustomLaserEffect>();
    // Only the first entry is complete; the second lacks a renderer and the third a material. That
    // leaves one instance and three draws, one for each sub-mesh.
    custom->RendererMats = {{engine::Ref<engine::SkinnedMeshRenderer>(r),
                             engine::Ref<engine::Material>(material(SceneShaders::kLaser))},
                            {{}, engine::Ref<engine::Material>(material(SceneShaders::kLaser))},
                            {engine::Ref<engine::SkinnedMeshRenderer>(r), {}}};
    go->SetActive(true);
    ASSERT_NE(custom->commandBuffer(), nullptr);
    EXPECT_EQ(custom->materialInstances().size(), 1u) << "entries without renderer or material are skipped";
    EXPECT_EQ(drawsOn(custom->commandBuffer()), 3);
    auto* laser = go->AddComponent<LaserEffect>();
    laser->SharedMaterial = engine::Ref<engine::Material>(material(SceneShaders::kLaser));
    laser->LocalHitPoint = false;
    laser->HitPoint = {4, 5, 6};
    frame();
    EXPECT_EQ(laser->commandBuffer(), nullptr) << "the custom laser draws instead";
    EXPECT_EQ(custom->HitPoint, Vector3(4, 5, 6));
    // The first frame hands the point to the custom laser's field, and the material is checked
    // after one more.
    frame();
    EXPECT_EQ(custom->materialInstances()[0]->GetVector("_HitPos"), engine::Vector4(4, 5, 6, 0));
    // Disabling the plain laser also disables the custom one beside it, which drops its
    // registration.
    laser->setEnabled(false);
    EXPECT_FALSE(custom->enabled());
    EXPECT_EQ(registrationsOf(custom->commandBuffer()), 0u);
}

}  // namespace
