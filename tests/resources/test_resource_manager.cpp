// The resource API: its launch set-up on a game-data folder, shader lookup and warm-up, clones and
// their release, and what scripts reach of it.
#include "ResourceFixture.h"

#include "client/resources/ABLoader.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "engine/ui/UIPackage.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

using namespace bundletest;
using engine::LogSeverity;

// The root is called "Clown" while the file is "clown.prefab", so a test can tell an object's name
// from the resource name it was asked for by.
const char* kPrefab = R"({"name": "Clown", "children": [{"name": "fin"}]})";

class Resources : public ResourceFixture {
protected:
    // Init with the shader bundle, the preloaded package and a prefab bundle.
    void standard(int variants = 0) {
        // All bundles are set up before init(), which reads the asset list and preloads the
        // interface package from its bundle.
        shaderBundle(variants);
        uiModel();
        listed("fish/clown", {source("fish/clown.prefab", kPrefab)});
        ASSERT_TRUE(init()) << failure;
    }
    // Returns the clone, or null if the request failed or gave something other than a game object.
    // The callback writes to a local variable by reference, so this relies on the answer coming
    // before InstantiateRes returns. Each success takes a use of the bundle.
    engine::GameObject* instantiate(const std::string& name) {
        engine::GameObject* out = nullptr;
        ResourceManager::InstantiateRes(
            name,
            [&](const std::string&, int32_t, engine::Object* o) {
                out = dynamic_cast<engine::GameObject*>(o);
            },
            false);
        return out;
    }
};

TEST_F(Resources, InitMountsTheShaderBundleReadsTheListsAndPreloadsTheInterfacePackage) {
    // Held until the test ends, so that the later lookup of "Plain" fails because Init has changed
    // where shaders are looked up, and not because the shader is gone.
    auto plain = std::make_unique<engine::Shader>("Plain");
    EXPECT_EQ(ResourceManager::FindShader("Plain"), plain.get()) << "before Init: the engine's lookup";
    standard();

    // The shader bundle is the registry's, never collected; only the three folders' shaders are kept.
    auto shaders = ABManager::Find("shader/shader.qka");
    // The registry's key carries the ".qka" ending, unlike the path that the asset list gives.
    ASSERT_NE(shaders, nullptr);
    EXPECT_TRUE(shaders->IsDoNotRelease());
    // The map's size is checked besides the three names, so a shader kept from elsewhere in the
    // bundle would show up here.
    EXPECT_EQ(ResourceManager::ShaderMap().size(), 3u);
    for (const char* name : {"Hidden/Bloom", "FGUI/Image", "Universal/Unlit"}) {
        ASSERT_NE(ResourceManager::FindShader(name), nullptr) << name;
        EXPECT_EQ(ResourceManager::FindShader(name)->name(), name);
    }
    // An unknown name is an error line and no shader, never a failure that reaches the caller.
    EXPECT_EQ(ResourceManager::FindShader("Lit"), nullptr);
    EXPECT_EQ(ResourceManager::FindShader("Plain"), nullptr);
    EXPECT_EQ(log.count(LogSeverity::Error, "ResourceManager FindShader, can not find shader: Lit"), 1u);
    // The lookup serves the interface toolkit and the post-processing manager.
    EXPECT_EQ(engine::ui::ShaderConfig::GetShader("FGUI/Image"), ResourceManager::FindShader("FGUI/Image"));
    // The hook is a function that Init fills in, so it is checked before the next statement calls
    // it.
    ASSERT_TRUE(QKPostProcessing::QKPostProcessingManager::GetShader);
    EXPECT_EQ(QKPostProcessing::QKPostProcessingManager::GetShader("Hidden/Bloom"),
              ResourceManager::FindShader("Hidden/Bloom"));
    EXPECT_TRUE(engine::GameObject::Find("Global Volume")
                    ->GetComponent<QKPostProcessing::QKPostProcessingManager>()
                    ->enabled());

    // The asset list and the manifest answer the registry.
    EXPECT_NE(dynamic_cast<ABLoader*>(ResourceManager::ResLoader()), nullptr);
    // Names are listed without their folder: "fish/clown.prefab" is asked for as "clown.prefab"
    // and leads to the bundle path "fish/clown".
    EXPECT_EQ(ResourceManager::GetResourcesPath("clown.prefab"), "fish/clown");
    EXPECT_TRUE(ResourceManager::IsEncrypt("fish/clown.qka"));
    EXPECT_FALSE(ResourceManager::IsEncrypt("fish/clown"));
    ASSERT_NE(ResourceManager::Instance().BundleDependencies(), nullptr);
    EXPECT_EQ(ResourceManager::Instance().BundleDependencies()->size(), names.size());

    // "UIModel" is added from its bundle, which keeps a use, and its panel item has its extension.
    auto* pkg = engine::ui::UIPackage::GetByName("UIModel");
    ASSERT_NE(pkg, nullptr);
    EXPECT_EQ(count("fgui/uimodel"), 1);
    EXPECT_EQ(engine::ui::UIObjectFactory::GetPackageItemExtension("ui://m0d3p1"), "ModelPanelExtension");
}

TEST_F(Resources, InitFailsWithItsFirstErrorAndTheMissingManagerLast) {
    // No asset list: the loader's creation fails the task and nothing later runs.
    shaderBundle(0);
    // The loader and the manifest are cleared first, so that finding both still null afterwards
    // shows that this Init installed neither.
    ResourceManager::SetLoader(nullptr);
    ResourceManager::Instance().SetBundleDependencies(nullptr);
    // The error is kept in the task instead of being thrown, and the task is already faulted when
    // the call returns, with no frame run.
    auto task = ResourceManager::Instance().Init();
    EXPECT_TRUE(task.isFaulted());
    EXPECT_EQ(ResourceManager::ResLoader(), nullptr);
    EXPECT_EQ(ResourceManager::Instance().BundleDependencies(), nullptr);
    // Taken down and set up by hand to get two launches in one test. The framework's own TearDown
    // then ends the second.
    TearDown();
    SetUp();  // a fresh registry, loader and scene; the files stay

    // No post-processing manager: everything else is set up, then the task fails.
    engine::Object::DestroyImmediate(engine::GameObject::Find("Global Volume"));
    // Only the interface package is added here, as the shader bundle's files are still in place
    // from the first half.
    uiModel();
    EXPECT_FALSE(init());
    // The error text names the object that was looked for. The two checks after it show that the
    // failure undoes neither the manifest nor the package.
    EXPECT_NE(failure.find("Global Volume"), std::string::npos) << failure;
    EXPECT_NE(ResourceManager::Instance().BundleDependencies(), nullptr);
    EXPECT_NE(engine::ui::UIPackage::GetByName("UIModel"), nullptr);
}

TEST_F(Resources, TheWarmUpCompilesFiftyVariantsAFrameForTenSecondsAtMost) {
    // SetUp has already run with the former step, so the fixture is taken down and set up again
    // under the new one.
    step = 0.5;
    TearDown();
    SetUp();
    // 5000 variants would take 100 passes of 50, far more than fit in ten seconds, so it is the
    // time limit that ends the routine here.
    standard(5000);
    auto* variants = dynamic_cast<engine::ShaderVariantCollection*>(
        ABManager::Find("shader/shader.qka")->Bundle->LoadAsset("razoro-shadervariants-new.shadervariants"));
    ASSERT_NE(variants, nullptr);
    EXPECT_EQ(variants->warmedUpVariantCount(), 0) << "the routine waits a frame first";
    tick(1);
    EXPECT_EQ(variants->warmedUpVariantCount(), 50);
    tick(1);
    EXPECT_EQ(variants->warmedUpVariantCount(), 100);
    // With the two frames before, 62 frames have run, which is 31 s and well past the limit.
    // Further passes would show in the count.
    tick(60);
    // Passes at 0, 0.5, ... 10 s after the start: 21 of them.
    EXPECT_EQ(variants->warmedUpVariantCount(), 21 * 50);
    EXPECT_FALSE(variants->isWarmedUp());
}

TEST_F(Resources, TheWarmUpEndsWhenTheCollectionIsComplete) {
    // 120 variants need three passes, 50 + 50 + 20, so the routine ends by completion long before
    // its time is up.
    standard(120);
    auto* variants = dynamic_cast<engine::ShaderVariantCollection*>(
        ABManager::Find("shader/shader.qka")->Bundle->LoadAsset("razoro-shadervariants-new.shadervariants"));
    ASSERT_NE(variants, nullptr);
    tick(3);
    EXPECT_TRUE(variants->isWarmedUp());
    // The last pass takes only the 20 that are left, so the count stops at 120 and not at 150.
    EXPECT_EQ(variants->warmedUpVariantCount(), 120);
}

TEST_F(Resources, ClonesGiveTheirBundleUseBackOnceWhenReleased) {
    standard();
    engine::GameObject* a = instantiate("clown.prefab");
    engine::GameObject* b = instantiate("clown.prefab");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->name(), "Clown(Clone)");
    // Two clones of one prefab hold a use each, so the bundle stays until both are given back.
    EXPECT_EQ(count("fish/clown"), 2);
    // The table leads from a clone's instance id to its resource name, which is how a release that
    // is given only the object finds the bundle.
    EXPECT_EQ(ResourceManager::InstanceDic().at(a->GetInstanceID()), "clown.prefab");

    // The id is read first, since the object is destroyed by its release and should not be asked
    // afterwards.
    const int32_t id = a->GetInstanceID();
    ResourceManager::ReleaseObject(a);
    // The first call has taken the id out of the table, so this one finds no resource name and
    // gives no second use back. Both come in the same frame.
    ResourceManager::ReleaseObject(a);  // already released
    EXPECT_EQ(ResourceManager::InstanceDic().count(id), 0u);
    // 1.1 s is just over the one-second delay of a release, so a second use given back by mistake
    // would have arrived by now.
    seconds(1.1);
    EXPECT_EQ(count("fish/clown"), 1) << "one use back, not two";

    // A clone destroyed another way leaves the table too.
    const int32_t bId = b->GetInstanceID();
    // Destroying the clone directly goes past ReleaseObject, so nothing takes its id out of the
    // table at this point.
    engine::Object::Destroy(b);
    tick();
    // The table is looked at only after another clone is made, so a dead entry may stay until
    // then. The single entry left belongs to the new clone.
    instantiate("clown.prefab");
    EXPECT_EQ(ResourceManager::InstanceDic().count(bId), 0u);
    EXPECT_EQ(ResourceManager::InstanceDic().size(), 1u);
}

TEST_F(Resources, FailedClonesCallBackWithNothingAndForeignObjectsAreDestroyedWithAnError) {
    standard();
    std::vector<std::string> calls;
    // Asked twice, because a failed request must leave nothing behind that makes the next one
    // answer differently.
    for (int i = 0; i < 2; ++i)
        ResourceManager::InstantiateRes(
            "nope.prefab",
            [&](const std::string& n, int32_t id, engine::Object* o) {
                calls.push_back(n + " " + std::to_string(id) + (o ? " object" : " nothing"));
            },
            false);
    EXPECT_EQ(calls, (std::vector<std::string>{"nope.prefab 0 nothing", "nope.prefab 0 nothing"}));
    EXPECT_TRUE(ResourceManager::InstanceDic().empty());

    // Created directly by the engine and not through InstantiateRes, so its id is not in the table
    // and no bundle use belongs to it.
    auto* foreign = engine::GameObject::Create("stray");
    const int32_t id = foreign->GetInstanceID();
    ResourceManager::ReleaseObject(foreign);
    // The destruction takes effect as the frame runs, so the object is looked for only after a
    // tick.
    tick();
    EXPECT_EQ(engine::GameObject::Find("stray"), nullptr);
    EXPECT_EQ(log.count(LogSeverity::Error, "ResourceManager ReleaseObject, can not find resName by insID: " +
                                                std::to_string(id) + " stray"),
              1u);
}

TEST_F(Resources, EmptyNamesAndObjectsWarnAndReleaseNothing) {
    standard();
    // The mask includes warnings, as the two lines counted at the end are warnings.
    DIDid::SetType(DIDid::WARNING | DIDid::ERROR | DIDid::EXCEPTION);
    // This clone holds a use, so a release wrongly made for the empty name or the null object
    // would bring the count to 0.
    instantiate("clown.prefab");
    ResourceManager::ReleaseRes("");
    ResourceManager::ReleaseObject(nullptr);
    seconds(1.1);
    EXPECT_EQ(count("fish/clown"), 1);
    EXPECT_EQ(log.count(LogSeverity::Warning, "ReleaseResource, resName is null."), 1u);
    EXPECT_EQ(log.count(LogSeverity::Warning, "ReleaseInstance, obj is null."), 1u);
}

// What scripts reach, from a real Lua state with the bindings.
class ResourceScriptsApi : public Resources {
protected:
    engine::lua::LuaState lua;
    void SetUp() override {
        // The engine and the registry are set up before the Lua state is prepared on top of them.
        Resources::SetUp();
        luatest::prepareState(lua);
    }
    template <class... A>
    std::string eval(const std::string& code, const A&... args) {
        // Calls the state's global function "eval" with the expression's text and takes the result
        // back as a string, so prepareState must have run before.
        return lua.Invoke<std::string>("eval", code, args...);
    }
};

TEST_F(ResourceScriptsApi, CallbacksGetTheAssetOrNilAndTheirErrorsAreLogged) {
    standard();
    // The callbacks run while the script does, so "got" fills in the order of the requests. The
    // last callback raises an error, which is logged and does not end the script.
    lua.DoString(R"(
        got = {}
        ResourceManager.LoadResourceLua("clown.prefab", function(a) got[#got + 1] = a.name end)
        ResourceManager.LoadResourceLua("nope.prefab", function(a) got[#got + 1] = tostring(a) end, false)
        ResourceManager.InstantiateResLua("clown.prefab", function(c, arg) got[#got + 1] = c.name .. "/" .. arg.tag end,
            { tag = "mine" })
        ResourceManager.InstantiateResLua("nope.prefab", function(c, arg) got[#got + 1] = tostring(c) .. "/" .. tostring(arg) end)
        ResourceManager.LoadResourceLua("clown.prefab", function() error("script broke") end)
    )");
    // Loading gives the prefab itself, "Clown", and instantiating gives "Clown(Clone)" along with
    // the table passed as argument. Without such a table the argument is nil, like the missing
    // clone.
    EXPECT_EQ(eval("table.concat(got, ',')"), "Clown,nil,Clown(Clone)/mine,nil/nil");
    EXPECT_EQ(log.count(LogSeverity::Error, "script broke"), 1u);
    // Loads make no entry in the table, and neither does a failed clone, so only the one
    // successful clone is counted.
    EXPECT_EQ(ResourceManager::InstanceDic().size(), 1u);
    // The package bundle through the script path, with its id.
    lua.DoString(R"(
        ResourceManager.InstantiateFGUIResLua("UIModel", function(b, id) pkg = b.name .. " " .. id end, 7)
    )");
    // The package name "UIModel" leads to the bundle "fgui/uimodel", and the 7 comes back
    // unchanged, so a script can match answers to requests.
    EXPECT_EQ(eval("pkg"), "fgui/uimodel 7");
}

TEST_F(ResourceScriptsApi, SpritesAndParticleSlots) {
    shaderBundle(0);
    uiModel();
    listed("ui/coins", {texture("ui/coin.png", 1)});
    ASSERT_TRUE(init()) << failure;
    lua.DoString(R"(
        got = {}
        ResourceManager.LoadSpriteLua("coin.png", "", function(s) got[#got + 1] = tostring(s) end)
        ResourceManager.LoadSpriteLua("gone.png", "coin", function(s) got[#got + 1] = tostring(s) end)
        ResourceManager.LoadSpriteLua("coin.png", "coin", function(s) sprite = s; got[#got + 1] = s.name end)
    )");
    // An empty sprite name and an unknown resource both answer with nil and an error line of their
    // own. Only the third request finds the sprite, which the script keeps in a global for the
    // slots below.
    EXPECT_EQ(eval("table.concat(got, ',')"), "nil,nil,coin");
    EXPECT_EQ(log.count(LogSeverity::Error, "LoadSpriteLua, resource or sprite name is empty."), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "LoadSpriteLua, resource not found: gone.png"), 1u);

    auto* ps = engine::GameObject::Create("sparks")->AddComponent<engine::ParticleSystem>();
    // The two slots start out empty, so any write to them is visible.
    ps->textureSheetAnimation.AddSprite(nullptr);
    ps->textureSheetAnimation.AddSprite(nullptr);
    lua.DoString("ps = GameObject.Find('sparks'):GetComponent('ParticleSystem')");
    // Slots count from 0 even when called from Lua, so with two of them 2 is one past the end. It
    // and -1 are ignored without an error in the script.
    lua.DoString(
        "ResourceManager.SetParticleSprite(ps, 2, sprite); ResourceManager.SetParticleSprite(ps, -1, "
        "sprite)");
    EXPECT_EQ(ps->textureSheetAnimation.GetSprite(0), nullptr);
    EXPECT_EQ(ps->textureSheetAnimation.GetSprite(1), nullptr);
    // Index 1 is the last valid slot, the neighbour of the refused 2.
    lua.DoString("ResourceManager.SetParticleSprite(ps, 1, sprite)");
    ASSERT_NE(ps->textureSheetAnimation.GetSprite(1), nullptr);
    EXPECT_EQ(ps->textureSheetAnimation.GetSprite(1)->name(), "coin");
}

TEST_F(ResourceScriptsApi, AudioPackagesGoToTheAudioController) {
    std::vector<std::string> calls;
    // Stands in for the audio controller. A script that passes no function must arrive here with
    // an empty one, which the recorded text tells apart.
    ResourceManager::services().LoadCRIPackage = [&](const std::string& p, std::function<void()> done) {
        calls.push_back(p + (done ? " with a callback" : " alone"));
        if (done) done();
    };
    ResourceManager::services().LoadCueSheet = [&](const std::string& c) { calls.push_back("load " + c); };
    ResourceManager::services().UnloadCueSheet = [&](const std::string& c) {
        calls.push_back("unload " + c);
    };
    lua.DoString(R"(
        ResourceManager.LoadCRIPackage("Hall")
        ResourceManager.LoadCRIPackage("Arena", function() loaded = true end)
        ResourceManager.LoadCRICUE("Boss")
        ResourceManager.UnloadCRICUE("Boss")
    )");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"Hall alone", "Arena with a callback", "load Boss", "unload Boss"}));
    // The script's function was wrapped for the service, and calling it there ran it in the same
    // Lua state.
    EXPECT_EQ(eval("loaded"), "true");
}

}  // namespace
