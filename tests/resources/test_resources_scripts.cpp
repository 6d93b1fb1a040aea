// The resource layer as scripts use it: build switches read and changed from Lua and seen by the
// readers that run afterwards, the material helper with objects from the engine, object lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/app/PackageDef.h"
#include "client/resources/EncryptTool.h"
#include "client/resources/QKRefObjects.h"
#include "engine/core/GameObject.h"
#include "engine/device/Application.h"
#include "engine/render/Material.h"
#include "tests/lua/LuaTestSupport.h"

namespace ROZazuvi {
namespace {

class ResourceScripts : public luatest::LuaFixture {
protected:
    // The switches are static and outlast a test, so they are put back here, where it happens even
    // after a failed assertion. The values must agree with those the first test expects to find as
    // built.
    ~ResourceScripts() override {
        PackageDef::LuaEnc = true;
        PackageDef::ResEnc = true;
        PackageDef::DebugEnabled = false;
        PackageDef::AppVersion = "1.2.27";
    }
};

TEST_F(ResourceScripts, BuildSwitchesReadAsBuiltAndChangesReachLaterReaders) {
    // One call evaluates several expressions and joins their values with commas, so a single
    // comparison covers them all and their order matters.
    EXPECT_EQ(eval("PackageDef.LuaEnc, PackageDef.ResEnc, PackageDef.DebugEnabled, PackageDef.QuickRelease, "
                   "PackageDef.EnableDebug, PackageDef.PCHotUpdate"),
              "true,true,false,true,false,false");
    EXPECT_EQ(eval("PackageDef.LuaDecName, PackageDef.LuaEncName, PackageDef.AppName, PackageDef.AppVersion, "
                   "PackageDef.PackageBuildTime, PackageDef.PackageBranchName"),
              "lua,d9fcccaf1c92c2e4,ZEVizoRerazad,1.2.27,2026-10-27 18:41:20,");
    EXPECT_EQ(eval("PackageDef.FrameworkRoot"), engine::Application::dataPath() + "/LuaFramework");
    // A member that is not offered to scripts reads as nil and raises no error.
    EXPECT_EQ(eval("PackageDef.ApplicationIdentifier"), "nil");

    // The script-pack names are hashed only while the switch is on, read at each call.
    const std::string hashed = EncryptTool::EncryptLuaDir("lua/ui/panel.lua", false);
    // "hashed" was computed with the switch still on, so it is the reference for the two calls
    // that follow.
    lua.DoString(
        "PackageDef.LuaEnc = false; PackageDef.DebugEnabled = true; PackageDef.AppVersion = '9.9.9'");
    EXPECT_FALSE(PackageDef::LuaEnc);
    EXPECT_TRUE(PackageDef::DebugEnabled);
    EXPECT_EQ(PackageDef::AppVersion, "9.9.9");
    // With the switch off the folders stay readable and only the ending changes, from ".lua" to
    // ".lcd".
    EXPECT_EQ(EncryptTool::EncryptLuaDir("lua/ui/panel.lua", false), "lua/ui/panel.lcd");
    lua.DoString("PackageDef.LuaEnc = true");
    // Switched on again, the same path gives the same name as before, so nothing from the plain
    // call lingers.
    EXPECT_EQ(EncryptTool::EncryptLuaDir("lua/ui/panel.lua", false), hashed);
    EXPECT_NE(hashed, "lua/ui/panel.lcd");
}

TEST_F(ResourceScripts, NamesAndBranchAreReadOnly) {
    for (const char* member : {"LuaDecName", "LuaEncName", "AppName", "PackageBranchName", "FrameworkRoot"}) {
        // Adds the member's name to any failure message, as the five passes of the loop share one
        // line.
        SCOPED_TRACE(member);
        EXPECT_NE(errorOf(std::string("PackageDef.") + member + " = 'x'").find("read-only"),
                  std::string::npos);
    }
    EXPECT_EQ(eval("PackageDef.LuaEncName"), "d9fcccaf1c92c2e4");
    // A switch takes booleans only; the stored value stays.
    EXPECT_NE(errorOf("PackageDef.ResEnc = 'off'"), "no error");
    EXPECT_TRUE(PackageDef::ResEnc);
}

TEST_F(ResourceScripts, MaterialHelperOnEngineRenderers) {
    engine::Material base{"Base"}, glow{"Glow"};
    engine::Texture tex{"tex", 4, 4};
    // Set on the original so that the clone's cleared flag, checked below, is a real difference.
    glow.enableInstancing = true;
    auto* mesh = engine::GameObject::Create("mesh")->AddComponent<engine::MeshRenderer>();
    mesh->setSharedMaterials({&base});
    lua.DoString(R"(
        function layer(renderer, material, tex)
            local a = MaterialHelper.AddMaterial(renderer, material, true)
            local b = MaterialHelper.AddMaterial(renderer, material, true)
            local same = MaterialHelper.AddMaterial(renderer, material, false)
            MaterialHelper.RemoveMaterial(renderer, a)
            MaterialHelper.SetMainTexture(renderer, tex)
            return tostring(a ~= material and b ~= material and a ~= b) .. "," .. tostring(same == material)
                .. "," .. tostring(MaterialHelper.AddMaterial(nil, material, true))
        end
    )");
    // The list grows from base to base, a, b, glow. Taking a out leaves base, b, glow. Passing
    // true gives a new clone each time and false adds the material itself, while a nil renderer
    // gives nil.
    EXPECT_EQ(lua.Invoke<std::string>("layer", mesh, &glow, &tex), "true,true,nil");
    auto mats = mesh->sharedMaterials();
    ASSERT_EQ(mats.size(), 3u);  // base, the second clone, the material itself
    EXPECT_EQ(mats[0], &base);
    EXPECT_EQ(mats[1]->shader, "Glow");
    EXPECT_FALSE(mats[1]->enableInstancing);
    EXPECT_EQ(mats[2], &glow);
    // The texture lands on base itself and not on a copy, so other renderers sharing that material
    // would show it too.
    EXPECT_EQ(base.GetTexture("_MainTex"), &tex);

    // Removing what the renderer does not carry leaves it alone; a skinned renderer gets no
    // component from a removal.
    engine::Material stranger{"Other"};
    auto* skinned = engine::GameObject::Create("skinned")->AddComponent<engine::SkinnedMeshRenderer>();
    // The removal is wrapped in a function so that both renderers can be passed in from C++.
    lua.DoString("function remove(r, m) MaterialHelper.RemoveMaterial(r, m) end");
    lua.Call("remove", mesh, &stranger);
    lua.Call("remove", skinned, &stranger);
    EXPECT_EQ(mesh->sharedMaterials().size(), 3u);
    EXPECT_EQ(skinned->gameObject()->GetComponent<engine::AdditionalMaterials>(), nullptr);
}

TEST_F(ResourceScripts, ObjectListFieldsReadAndWritten) {
    auto* holder = engine::GameObject::Create("refs");
    auto* refs = holder->AddComponent<QKRefObjects>();
    auto* a = engine::GameObject::Create("a");
    refs->Name = "panel";
    refs->Objects = {engine::Ref<engine::GameObject>(a)};
    // Lua lists count from 1, so Objects[1] here is the first element. The component reaches the
    // expression under the name c.
    EXPECT_EQ(eval("c.Name, #c.Objects, c.Objects[1].name", refs), "panel,1,a");

    lua.DoString(R"(
        function relist(refs)
            refs.Name = "buttons"
            refs.Objects = { GameObject.New("x"), GameObject.New("y") }
        end
    )");
    // Assigning a table replaces the whole list, so the entry for "a" is gone and two new objects
    // take its place.
    lua.Call("relist", refs);
    EXPECT_EQ(refs->Name, "buttons");
    ASSERT_EQ(refs->Objects.size(), 2u);
    // In C++ index 1 is the second element, the "y" that Lua knows as number 2.
    EXPECT_EQ(refs->Objects[1]->name(), "y");
    // Numbers are no game objects, so the assignment is refused with an error.
    EXPECT_NE(errorOf("c.Objects = { 1, 2 }", refs), "no error");
    EXPECT_EQ(refs->Objects.size(), 2u);
    // Found again by name from the script, it is the same component, with the text written before.
    EXPECT_EQ(eval("GameObject.Find('refs'):GetComponent('QKRefObjects').Name"), "buttons");
}

}  // namespace
}  // namespace ROZazuvi
