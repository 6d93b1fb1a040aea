// Materials and volumes as scripts hand them around: a material's properties by name, the laser
// effects' materials, and the volume a camera effect driver acts on; bad values are refused naming
// the member and change nothing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Volume.h"
#include "render/cameras/CameraVolumeEffects.h"
#include "render/features/LaserEffect.h"
#include "render/features/SceneShaders.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

using engine::GameObject;

// Runs Lua snippets against live engine objects and checks both sides: the values a script reads
// back and the state the C++ object is left in.
class MaterialVolumeScripts : public luatest::LuaFixture {
protected:
    // Keeps the materials alive for the whole test, since renderers, effects and scripts are
    // handed raw pointers.
    std::vector<std::shared_ptr<engine::Material>> materials;

    engine::Material* material(const std::string& name, const engine::Color& c) {
        auto m = std::make_shared<engine::Material>(SceneShaders::kLaser);
        m->setName(name);
        m->SetColor("_Color", c);
        materials.push_back(m);
        return m.get();
    }
    // A skinned model of two sub-meshes.
    engine::SkinnedMeshRenderer* model(GameObject* go) {
        auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
        r->sharedMesh = engine::Mesh::Grid(2, 2, 2);
        return r;
    }
    // A snippet that must fail, and the member its error message has to name.
    struct Bad {
        const char* code;
        const char* member;
    };
    template <class T>
    void expectRefused(std::initializer_list<Bad> cases, T* on) {
        // `on` is what the snippet sees as `c`. A snippet that is accepted leaves no error text,
        // so the search finds nothing and the check fails too.
        for (const Bad& bad : cases) {
            const std::string error = errorOf(bad.code, on);
            EXPECT_NE(error.find(bad.member), std::string::npos) << bad.code << ": " << error;
        }
    }
};

TEST_F(MaterialVolumeScripts, MaterialsByPropertyName) {
    engine::RenderTexture texture(4, 4, 0);
    // `m` is assigned without `local`, so it stays a global that the later snippets of this test
    // go on using. Results are compared as text joined by commas, where Lua prints integers bare
    // and whole floats with a decimal: `_Steps` gives "3" and `_Dir.w` gives "4.0".
    EXPECT_EQ(eval(R"((function(t)
        m = Material.New("Demo/Glow")
        m:SetFloat("_Cut", 0.5)
        m:SetInt("_Steps", 3)
        m:SetColor("_Tint", Color.New(1, 0.5, 0.25, 1))
        m:SetVector("_Dir", Vector4.New(1, 2, 3, 4))
        m:SetTexture("_Mask", t)
        m:EnableKeyword("GLOW_ON")
        m.renderQueue = 3000
        return m.shaderName, m:GetFloat("_Cut"), m:GetInt("_Steps"), m:GetColor("_Tint").g,
               m:GetVector("_Dir").w, m:GetTexture("_Mask") == t, m:IsKeywordEnabled("GLOW_ON"),
               m:HasProperty("_Cut"), m.renderQueue
    end)(c))",
                   static_cast<engine::Texture*>(&texture)),
              "Demo/Glow,0.5,3,0.5,4.0,true,true,true,3000");
    // A copy is its own material; nil clears a texture slot.
    EXPECT_EQ(
        eval("(function() local copy = Material.New(m); copy:SetFloat('_Cut', 2); "
             "m:SetTexture('_Mask', nil); m:DisableKeyword('GLOW_ON'); "
             "return copy:GetFloat('_Cut'), m:GetFloat('_Cut'), copy.name == m.name, "
             "m:GetTexture('_Mask'), copy:GetTexture('_Mask') ~= nil, m:IsKeywordEnabled('GLOW_ON') end)()"),
        "2.0,0.5,true,nil,true,false");
    // What renderers hand out is the same class.
    auto* r = GameObject::Create("Body")->AddComponent<engine::MeshRenderer>();
    r->setSharedMaterials({material("Skin", {0, 1, 0, 1})});
    // Reached through a renderer, the material answers to the same properties as one made by
    // `Material.New`.
    EXPECT_EQ(eval("c.sharedMaterial.name, c.sharedMaterial:GetColor('_Color').g", r), "Skin,1.0");

    // Covers not-a-number (0/0), infinity (1/0), 1e300, which is beyond the range of a float,
    // arguments of the wrong type, and a queue of 6000. The messages differ: a bad number is
    // reported with a dot, as in "Material.SetFloat", and a wrong argument to a method with a
    // colon, as in "Material:SetVector".
    expectRefused({{"m:SetFloat('_Cut', 0/0)", "Material.SetFloat"},
                   {"m:SetFloat('_Cut', 1e300)", "Material.SetFloat"},
                   {"m:SetColor('_Tint', Color.New(0/0, 0, 0, 1))", "Material.SetColor"},
                   {"m:SetVector('_Dir', Vector4.New(1/0, 0, 0, 0))", "Material.SetVector"},
                   {"m:SetVector('_Dir', Color.New())", "Material:SetVector"},
                   {"m:SetTexture('_Mask', m)", "Material:SetTexture"},
                   {"m.renderQueue = 6000", "Material.renderQueue"},
                   {"Material.New(nil)", "Material.New"}},
                  r);
    EXPECT_EQ(eval("m:GetFloat('_Cut'), m:GetColor('_Tint').r, m.renderQueue"), "0.5,1.0,3000")
        << "refused values are not stored";
}

TEST_F(MaterialVolumeScripts, LaserMaterialsFromScripts) {
    auto* go = GameObject::Create("Fish");
    engine::SkinnedMeshRenderer* r = model(go);
    auto* laser = go->AddComponent<LaserEffect>();
    engine::Material* red = material("Red", {1, 0, 0, 1});
    engine::Material* blue = material("Blue", {0, 0, 1, 1});
    // The effect has no material yet, and a frame without one must pass without building an
    // instance.
    player.tick();
    EXPECT_EQ(laser->materialInstance(), nullptr);
    // With more than one argument the snippet receives them through `...`, not as `c`.
    EXPECT_EQ(eval("(function(l, m) l.SharedMaterial = m return l.SharedMaterial == m end)(...)", laser, red),
              "true");
    player.tick();
    ASSERT_NE(laser->materialInstance(), nullptr) << "the first frame with a material builds";
    EXPECT_EQ(laser->materialInstance()->name(), "Red (Instance)");
    ASSERT_NE(laser->commandBuffer(), nullptr);
    const engine::Material* first = laser->materialInstance();
    // The new material is assigned together with `UpdateMateral`, which asks for the rebuild; the
    // next tick carries it out. The snippet returns nothing, hence the empty result.
    EXPECT_EQ(eval("(function(l, m) l.SharedMaterial = m; l.UpdateMateral = true end)(...)", laser, blue),
              "");
    player.tick();
    EXPECT_NE(laser->materialInstance(), first);
    EXPECT_EQ(laser->materialInstance()->name(), "Blue (Instance)") << "rebuilt from the new material";
    EXPECT_EQ(laser->materialInstance()->GetColor("_Color").b, 1.0f);

    // A component of another class and a plain number are both refused, and the blue material
    // stays assigned.
    expectRefused(
        {{"c.SharedMaterial = c.transform", "SharedMaterial"}, {"c.SharedMaterial = 3", "SharedMaterial"}},
        laser);
    EXPECT_EQ(laser->SharedMaterial.get(), blue);
    // Unlike a wrong type, nil is a valid value and clears the slot.
    EXPECT_EQ(eval("(function(l) l.SharedMaterial = nil return l.SharedMaterial end)(c)", laser), "nil");
    EXPECT_EQ(laser->SharedMaterial.get(), nullptr);

    // The custom laser takes its renderer and material pairs as records.
    auto* other = GameObject::Create("Other");
    engine::SkinnedMeshRenderer* body = model(other);
    // Inactive while the component is added and filled, so that it first becomes enabled with its
    // list complete.
    other->SetActive(false);
    auto* custom = other->AddComponent<CustomLaserEffect>();
    // The list holds a full pair, one without a renderer and one with neither part. All three are
    // stored and can be read back, with Lua counting from 1.
    EXPECT_EQ(
        eval("(function(e, r, m) e.RendererMats = {RendererMatData.New(r, m), RendererMatData.New(nil, m), "
             "RendererMatData.New()} "
             "return #e.RendererMats, e.RendererMats[1].renderer == r, e.RendererMats[2].material == m, "
             "e.RendererMats[3].material end)(...)",
             custom, body, red),
        "3,true,true,nil");
    // Activating builds the instances at once, without a tick: one for the full pair, none for the
    // other two.
    other->SetActive(true);
    EXPECT_EQ(custom->materialInstances().size(), 1u) << "entries missing a part are skipped";
    // Tries a list whose element is not a record, then a value that is no list at all. The three
    // entries from before have to survive both.
    expectRefused({{"c.RendererMats = {1}", "RendererMats"}, {"c.RendererMats = 1", "RendererMats"}}, custom);
    EXPECT_EQ(custom->RendererMats.size(), 3u);
    (void)r;
}

TEST_F(MaterialVolumeScripts, DriversActOnTheVolumeScriptsGive) {
    auto volumeOn = [](const char* name) {
        auto* v = GameObject::Create(name)->AddComponent<engine::Volume>();
        // Each volume gets a profile of its own, so that a component added to one does not show up
        // in the other.
        v->profile = std::make_shared<engine::VolumeProfile>();
        return v;
    };
    engine::Volume* a = volumeOn("A");
    engine::Volume* b = volumeOn("B");
    // At first only A has this component, so the split driver, given no volume, has to settle on
    // A.
    auto* splitA = a->profile->Add<QKPostProcessing::RGSplit>();
    auto* effects = GameObject::Create("Effect Camera");
    auto* split = effects->AddComponent<CameraRGSplitEffect>();
    auto* lens = effects->AddComponent<CameraLensDistortionEffect>();
    player.tick();
    EXPECT_TRUE(splitA->active) << "without a volume the first that has the component";
    // Added after the driver has already chosen A, so B cannot have been a candidate in the first
    // search.
    auto* splitB = b->profile->Add<QKPostProcessing::RGSplit>();
    // The volume is found from the script by object name and component. Each driver is switched
    // off and on after the assignment, so that it is enabled afresh with the volume in place; the
    // intensities are set last and reach the volume in the next tick.
    EXPECT_EQ(eval(R"((function(d, l)
        local v = GameObject.Find("B"):GetComponent(Volume)
        v.weight = 0.5
        v.priority = 2
        v.isGlobal = false
        for _, e in ipairs({d, l}) do
            e.AffectVolume = v
            e.enabled = false
            e.enabled = true
        end
        d.Intensity = 0.25
        l.Intensity = -0.5
        return d.AffectVolume == v, l.AffectVolume == v, v.weight, v.priority, v.isGlobal
    end)(...))",
                   split, lens),
              "true,true,0.5,2.0,false");
    player.tick();
    EXPECT_EQ(split->AffectVolume.get(), b);
    EXPECT_TRUE(splitB->active);
    EXPECT_FLOAT_EQ(splitB->intensity.value(), 0.25f);
    EXPECT_FLOAT_EQ(splitA->intensity.value(), 1.0f) << "the other volume is left alone";
    // B had no lens component before, so finding one shows that the driver created it. A must not
    // get one.
    auto* lensB = b->profile->TryGet<QKPostProcessing::QKLensDistortion>();
    ASSERT_NE(lensB, nullptr) << "the restoring driver adds its component to the given volume";
    EXPECT_FLOAT_EQ(lensB->intensity.value(), -0.5f);
    EXPECT_EQ(a->profile->TryGet<QKPostProcessing::QKLensDistortion>(), nullptr);
    EXPECT_FLOAT_EQ(b->weight, 0.5f);
    EXPECT_FLOAT_EQ(b->priority, 2.0f);
    EXPECT_FALSE(b->isGlobal);

    // Refuses an object of the wrong class, a name in place of a volume, a weight of 2 or
    // not-a-number, and an infinite priority. The nested cases go through `c.AffectVolume`, so
    // they also show that the earlier volume is still assigned.
    expectRefused({{"c.AffectVolume = c", "AffectVolume"},
                   {"c.AffectVolume = 'B'", "AffectVolume"},
                   {"c.AffectVolume.weight = 2", "Volume.weight"},
                   {"c.AffectVolume.weight = 0/0", "Volume.weight"},
                   {"c.AffectVolume.priority = 1/0", "Volume.priority"}},
                  split);
    EXPECT_EQ(split->AffectVolume.get(), b);
    EXPECT_FLOAT_EQ(b->weight, 0.5f);

    // nil: back to searching every volume.
    b->setEnabled(false);
    // The same off and on as before makes the driver search anew, now with no volume given.
    EXPECT_EQ(
        eval("(function(d) d.AffectVolume = nil; d.enabled = false; d.enabled = true; d.Intensity = 0.75 "
             "return d.AffectVolume end)(c)",
             split),
        "nil");
    player.tick();
    // A receives the new 0.75, while B keeps the 0.25 from its time as the chosen volume.
    EXPECT_FLOAT_EQ(splitA->intensity.value(), 0.75f);
    EXPECT_FLOAT_EQ(splitB->intensity.value(), 0.25f);
}

}  // namespace
