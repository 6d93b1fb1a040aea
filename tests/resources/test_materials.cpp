/*
 * Checks how extra materials are layered onto renderers, and how a component holding a list of
 * object references behaves. A plain mesh renderer takes an added material as one more shared
 * slot, whereas a skinned one keeps its slots and collects additions in an AdditionalMaterials
 * component on the same object. In both cases the pointer returned by AddMaterial is the handle
 * for removing that layer later.
 */
#include <gtest/gtest.h>

#include "client/resources/MaterialHelper.h"
#include "client/resources/QKRefObjects.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/render/Material.h"

namespace ROZazuvi {
namespace {

class MaterialHelperTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the materials and the texture and destroyed after
    // them.
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Material base{"Base"}, extra{"Glow"};
    engine::Texture tex{"tex", 4, 4};

    // Instancing starts switched on so that a copy with it off shows a deliberate change, not a
    // default.
    void SetUp() override { extra.enableInstancing = true; }
};

TEST_F(MaterialHelperTest, PlainRendererGetsAnExtraSlot) {
    auto* r = engine::GameObject::Create("mesh")->AddComponent<engine::MeshRenderer>();
    r->setSharedMaterials({&base});

    EXPECT_EQ(MaterialHelper::AddMaterial(r, &extra, false), &extra);
    EXPECT_EQ(r->sharedMaterials(), (std::vector<engine::Material*>{&base, &extra}));

    // With true, each call makes its own copy, so the same source can be layered twice and each
    // layer removed separately; false puts in the material itself.
    engine::Material* c1 = MaterialHelper::AddMaterial(r, &extra, true);
    engine::Material* c2 = MaterialHelper::AddMaterial(r, &extra, true);
    ASSERT_NE(c1, nullptr);
    EXPECT_NE(c1, &extra);
    EXPECT_NE(c1, c2);
    EXPECT_EQ(c1->shader, "Glow");
    EXPECT_FALSE(c1->enableInstancing);
    EXPECT_TRUE(extra.enableInstancing);
    EXPECT_EQ(r->sharedMaterials(), (std::vector<engine::Material*>{&base, &extra, c1, c2}));

    MaterialHelper::RemoveMaterial(r, c1);
    EXPECT_EQ(r->sharedMaterials(), (std::vector<engine::Material*>{&base, &extra, c2}));
    engine::Material stranger{"Other"};
    // Removing a material the renderer does not hold leaves the slots as they are.
    MaterialHelper::RemoveMaterial(r, &stranger);
    EXPECT_EQ(r->sharedMaterials(), (std::vector<engine::Material*>{&base, &extra, c2}));

    MaterialHelper::SetMainTexture(r, &tex);
    // The texture lands on the shared material itself, not on a copy, so other users of that
    // material would see it too.
    EXPECT_EQ(base.GetTexture("_MainTex"), &tex);
    // A null renderer is accepted by all three helpers; the two calls below pass simply by
    // returning.
    EXPECT_EQ(MaterialHelper::AddMaterial(nullptr, &extra, true), nullptr);
    MaterialHelper::RemoveMaterial(nullptr, &extra);
    MaterialHelper::SetMainTexture(nullptr, &tex);
}

TEST_F(MaterialHelperTest, SkinnedRendererLayersThroughItsComponent) {
    auto* go = engine::GameObject::Create("skinned");
    auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
    r->setSharedMaterials({&base});

    MaterialHelper::RemoveMaterial(r, &extra);
    EXPECT_EQ(go->GetComponent<engine::AdditionalMaterials>(), nullptr);  // nothing added by a removal

    engine::Material* clone = MaterialHelper::AddMaterial(r, &extra, true);
    EXPECT_NE(clone, &extra);
    EXPECT_EQ(MaterialHelper::AddMaterial(r, &extra, false), &extra);
    auto* layers = go->GetComponent<engine::AdditionalMaterials>();
    ASSERT_NE(layers, nullptr);
    // Both additions share one component, which lists them in the order they were added.
    EXPECT_EQ(go->GetComponents<engine::AdditionalMaterials>().size(), 1u);
    EXPECT_EQ(layers->materials(), (std::vector<engine::Material*>{clone, &extra}));
    EXPECT_EQ(r->sharedMaterials(), std::vector<engine::Material*>{&base});  // slots untouched

    MaterialHelper::RemoveMaterial(r, clone);
    EXPECT_EQ(layers->materials(), std::vector<engine::Material*>{&extra});
}

TEST_F(MaterialHelperTest, ObjectListIsAComponentFoundByName) {
    // The lookup string includes the namespace.
    ASSERT_NE(engine::ComponentType::find("ROZazuvi.QKRefObjects"), nullptr);
    auto* go = engine::GameObject::Create("refs");
    auto* refs = go->AddComponent<QKRefObjects>();
    refs->Name = "buttons";
    auto* a = engine::GameObject::Create("a");
    refs->Objects = {a, nullptr};
    // The list keeps its entry after the object is destroyed, so code walking it must check each
    // one for null.
    engine::Object::DestroyImmediate(a);
    EXPECT_EQ(refs->Objects[0].get(), nullptr);  // a destroyed entry reads as null
}

}  // namespace
}  // namespace ROZazuvi
