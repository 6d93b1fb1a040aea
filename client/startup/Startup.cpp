/*
 * Connects the layers by storing function objects: lower code calls a hook, and its lambda reaches
 * the manager that does the work at that moment. The scene builders registered here run later, at
 * scene load, where the order of the build steps matters. Post-processing ties the two together:
 * the game scene creates its manager disabled, and the shader-lookup hook enables it. The two
 * settings functions write global state directly, so they belong before the code that reads it.
 */
#include "client/startup/Startup.h"

#include "client/startup/ScenePicture.h"

#include <map>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/PackageDef.h"
#include "client/core/app/SplashLaunch.h"
#include "client/core/app/StartPanel.h"
#include "client/core/input/QKTouchSource.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/resources/ABManager.h"
#include "client/resources/ResourceManager.h"
#include "client/resources/SceneLoadManager.h"
#include "client/services/media/CriAudioCtrl.h"
#include "client/services/media/QKUVideoManager.h"
#include "client/services/media/WViewManager.h"
#include "client/services/sdk/SDKManager.h"
#include "client/startup/CameraEffectShowcase.h"
#include "client/startup/EffectShowcase.h"
#include "client/startup/LiveVideoQuad.h"
#include "client/startup/OverdrawShowcase.h"
#include "client/startup/ReflectingFloor.h"
#include "client/startup/SceneEffects.h"
#include "client/startup/SceneLight.h"
#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/ServerVersionManager.h"
#include "client/update/XZManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/net/Certificates.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Volume.h"
#include "platform/AudioMiddleware.h"
#include "render/cameras/MainCamera.h"
#include "render/postprocessing/QKPostProcessingManager.h"
#include "render/ui/ScreenSafeArea.h"

namespace ROZazuvi::startup {

namespace {
// The app-update answer, forwarded to the root's continuation (on whatever thread it comes).
class ForwardingUpdateCallback : public SDKManager::IQueryUpdateCallback {
public:
    explicit ForwardingUpdateCallback(std::function<void(int)> fn) : fn_(std::move(fn)) {}
    // The base class's own handling comes first, so it has finished by the time the continuation
    // sees the code.
    void onUpdateResult(int32_t result) override {
        SDKManager::IQueryUpdateCallback::onUpdateResult(result);
        if (fn_) fn_(result);
    }

private:
    std::function<void(int)> fn_;
};

SDKManager& sdk() {
    return SDKManager::Instance();
}

// The SDK's calls into the scripts: text arguments, a missing text is nil; a Lua error is logged.
bool callLuaWithTexts(const std::string& fn, const std::vector<zozad::Text>& a) {
    auto& lua = LuaScriptManager::Instance();
    // The number of arguments to TryCall is fixed at compile time, so the list's run-time length
    // has to pick a call written out for that count: two texts give fn(a[0], a[1]).
    switch (a.size()) {
        case 0:
            return lua.TryCall(fn);
        case 1:
            return lua.TryCall(fn, a[0]);
        case 2:
            return lua.TryCall(fn, a[0], a[1]);
        case 3:
            return lua.TryCall(fn, a[0], a[1], a[2]);
        case 4:
            return lua.TryCall(fn, a[0], a[1], a[2], a[3]);
        case 5:
            return lua.TryCall(fn, a[0], a[1], a[2], a[3], a[4]);
        case 6:
            return lua.TryCall(fn, a[0], a[1], a[2], a[3], a[4], a[5]);
        // Reached with seven texts or more, so a[6] exists; the first seven are passed on.
        default:
            return lua.TryCall(fn, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    }
}

// The cameras of a game scene: the base camera gathers the main view's overlays and the interface
// camera into its stack; a stage camera draws into its own texture; a skill effect's camera joins
// the base camera's stack two seconds in.
engine::Camera* buildSceneCameras() {
    using engine::CameraRenderType;
    // AdditionalCameraData is attached before the pointer is returned, because the stack lookup
    // below and the overlay test in buildScenePicture both read that component.
    auto camera = [](const char* name, float depth, CameraRenderType type) {
        auto* go = engine::GameObject::Create(name);
        auto* cam = go->AddComponent<engine::Camera>();
        cam->depth = depth;
        go->AddComponent<engine::AdditionalCameraData>()->renderType = type;
        return cam;
    };
    engine::Camera* fish = camera("MainOverlayCamera", 10, CameraRenderType::Overlay);
    fish->gameObject()->setTag(MainCamera::kMainOverlayTag);
    engine::Camera* ui = camera(InsertUICamera::kUICameraName, 100, CameraRenderType::Overlay);
    engine::Camera* base = camera(MainCamera::kBaseCameraName, 0, CameraRenderType::Base);
    engine::CameraStack* stack = engine::AdditionalCameraData::Of(base)->cameraStack();
    stack->Add(ui);
    stack->Add(fish);
    base->gameObject()->AddComponent<InsertOverlayCameras>();

    engine::Camera* stage = camera("StageCamera", -10, CameraRenderType::Base);
    // Adopt takes the texture over from the unique_ptr and hands back a general engine pointer.
    // The cast is valid because the object was created as a RenderTexture in the same expression.
    stage->setTargetTexture(static_cast<engine::RenderTexture*>(
        engine::Object::Adopt(std::make_unique<engine::RenderTexture>(512, 256, 16))));
    stage->gameObject()->AddComponent<RenderTextureCleaner>();
    stage->gameObject()->AddComponent<MainCamera>();

    engine::Camera* effect = camera("EffectCamera", 50, CameraRenderType::Overlay);
    effect->gameObject()->AddComponent<InsertToBaseCamera>()->delay = 2;
    // The other cameras are reached later by name, as EffectCamera is in the game scene, or
    // through allCameras().
    return base;
}
}  // namespace

void installLuaHooks() {
    // Main-thread log lines carry the Lua stack once a state exists.
    DIDid::setTracebackHook(
        [](const std::string& msg) { return LuaScriptManager::Instance().StackTraceback(msg); });
    SDKManager::SetLuaHooks({[] { return LuaScriptManager::Instance().bInitedLua(); }, &callLuaWithTexts});
    // The state is fetched for each call instead of being captured, so the hook keeps no pointer
    // to an old one. The number comes back through result.
    SDKManager::SetLuaNumberCall([](const std::string& fn, double& result) {
        return SDKManager::CallLuaNumber(LuaScriptManager::Instance().LuaState(), fn, result);
    });
    // The first finger reaches the scripts' touch manager; one Lua object per touch record.
    QKTouchSource::setLuaCaller(
        [](std::string_view fn, const std::shared_ptr<QKTouch>& touch, std::optional<int> touchCount) {
            auto& lua = LuaScriptManager::Instance();
            // A missing count is left out of the argument list, not sent as zero, so the script
            // function gets either one argument or two.
            if (touchCount)
                lua.TryCall(std::string(fn), touch, *touchCount);
            else
                lua.TryCall(std::string(fn), touch);
        });
}

void installResourceServices() {
    auto& s = ClientServices::current();
    s.SceneLoadInit = [] { SceneLoadManager::Instance().Init(); };
    s.ResourceInit = [] { return ResourceManager::Instance().Init(); };
    s.BundleGC = [] { ABManager::BundleGC(); };
    s.BundleOnLowMemory = [] { ABManager::OnLowMemory(); };
    s.GCCollect = [] { ResourceManager::GCCollect(); };
    // Adapts one callback shape to another: the loader reports a name, a number and the clone,
    // while start-up wants just the clone. onClone is captured by value, so it stays valid even if
    // the clone arrives after this call has returned.
    s.InstantiateRes = [](const std::string& name, std::function<void(engine::Object*)> onClone) {
        ResourceManager::InstantiateRes(
            name, [onClone](const std::string&, int32_t, engine::Object* clone) { onClone(clone); }, false);
    };
    auto& r = ResourceManager::services();
    // The lookup must be in place before enablePostProcessing switches the manager on. If there is
    // no global volume or no manager on it, the enabling does nothing.
    r.InstallPostProcessingShaderLookup = [](ResourceManager::ShaderLookup lookup) {
        QKPostProcessing::QKPostProcessingManager::GetShader = std::move(lookup);
        enablePostProcessing();
    };
    r.LoadCRIPackage = [](const std::string& package, std::function<void()> onLoaded) {
        if (auto* audio = CriAudioCtrl::Instance()) audio->LoadCRIPackage(package, std::move(onLoaded));
    };
    r.LoadCueSheet = [](const std::string& name) {
        if (auto* audio = CriAudioCtrl::Instance()) audio->LoadCueSheet(name);
    };
    r.UnloadCueSheet = [](const std::string& name) {
        if (auto* audio = CriAudioCtrl::Instance()) audio->UnloadCueSheet(name);
    };
}

void installClientServices() {
    installLuaHooks();
    auto& s = ClientServices::current();
    s.GetCPS = [] { return sdk().GetCPS(); };
    s.GetSDKName = [] { return sdk().GetSDKName(); };
    s.InitSDK = [](std::function<void()> done) { sdk().InitSDK(std::move(done)); };
    s.ShowPrivace = [](std::function<void()> agree, std::function<void()> refuse) {
        sdk().ShowPrivace(std::move(agree), std::move(refuse));
    };
    s.LBSetPrivacyChecked = [] { sdk().LBSetPrivacyChecked(); };
    // Wraps the answer function in the callback object the SDK expects; shared ownership lets that
    // object outlive this call.
    s.LBQueryUpdate = [](const std::string& tag, std::function<void(int)> answer) {
        return sdk().LBQueryUpdate(tag, std::make_shared<ForwardingUpdateCallback>(std::move(answer)));
    };
    s.ThinkTrack = [](const std::string& event, const AnalyticsProperties& props) {
        SDKManager::ThinkProperties map;
        for (const auto& [k, v] : props)
            map[k] = std::visit([](const auto& x) { return SDKManager::ThinkValue(x); }, v);
        sdk().ThinkTrack(event, map);
    };
    s.ExitGame = [] { sdk().ExitGame(); };
    s.QuickLogin = [] { sdk().QuickLogin(); };
    s.ServerVersionInit = [] { return ServerVersionManager::Instance().Init(); };
    s.CheckAppVersion = [] { return ServerVersionManager::Instance().CheckAppVersion(); };
    s.ResPackageStart = [] { return ResPackageManager::Instance().Start(); };
    s.XZInit = [] { XZManager::Instance().Init(); };
    s.XZDispose = [] { XZManager::Instance().Dispose(); };
    s.SetCallQuickLogin = [](bool v) { DADav::isCallQuickLogin = v; };
    s.LoadCRI = [] {
        auto* audio = CriAudioCtrl::Instance();
        return audio && audio->LoadCRI();
    };
    installResourceServices();
    // False means that no web view took the back press, which includes the case of no manager
    // existing.
    s.HandleBackPress = [] {
        auto* web = Fishing::WView::WViewManager::Instance();
        return web && web->HandleBackPress();
    };
    s.NotifyScreenSafeArea = [] {
        if (auto* area = ScreenSafeArea::Instance()) area->NotifyLua();
    };
}

// The list's order gives the build indices, so a scene inserted ahead of another shifts the later
// ones.
void registerBuildScenes() {
    engine::SceneManager::setBuildScenes({
        {"Splash",
         [](engine::Scene&) { engine::GameObject::Create("SplashLaunch")->AddComponent<SplashLaunch>(); }},
        {"Game",
         [](engine::Scene&) {
             StartPanel::Build();
             auto* audioInit = engine::GameObject::Create("CriLibInit");
             audioInit->setTag(CriAudioCtrl::CRIInitTag);
             audioInit->AddComponent<platform::AudioMiddlewareInitializer>();
             // The interface's video players: four, each on its own child object; kept across loads.
             if (!QKUVideoManager::HasInstance()) QKUVideoManager::CreateWithPlayers(4);
             auto* volume = engine::GameObject::Create("Global Volume");
             volume->AddComponent<engine::Volume>();
             // Enabled by the resource loading once the shaders are in.
             volume->AddComponent<QKPostProcessing::QKPostProcessingManager>()->setEnabled(false);
             volume->AddComponent<EffectShowcase>();
             engine::GameObject::Create("DOZuvora")->AddComponent<DOZuvora>();
             // The cameras come before the steps below: the effect showcase gets EffectCamera by
             // name, and buildScenePicture takes the scene layer only from overlays that exist
             // when it runs.
             engine::Camera* baseCamera = buildSceneCameras();
             buildEffectShowcase(volume, engine::GameObject::Find("EffectCamera"));
             buildSceneEffects();
             // Has to follow the effect showcase: the picture adds to the profile already there
             // and puts its three renderers ahead of those the manager already lists.
             buildScenePicture(*volume, *baseCamera);
             buildSceneLight(*baseCamera);
             buildReflectingFloor(baseCamera);
             buildOverdrawShowcase();
             buildLiveVideoQuad(baseCamera);
         }},
    });
}

// A missing section counts as success and leaves the switches as they are. Entries are applied one
// by one, so those ahead of a refused entry are already set when false comes back.
bool applyBuildSwitchOverrides(const nlohmann::json& settings, std::string& error) {
    if (!settings.is_object() || !settings.contains(kBuildSwitchSection)) return true;
    const auto& defs = settings[kBuildSwitchSection];
    if (!defs.is_object()) {
        error = "\"PackageDef\" must be an object of build switches";
        return false;
    }
    // Maps each name to the address of its static switch, which the loop writes through. A new
    // switch in PackageDef needs a line here, or its name is refused as unknown.
    static const std::map<std::string, bool*> switches = {
        {"LuaEnc", &PackageDef::LuaEnc},
        {"ResEnc", &PackageDef::ResEnc},
        {"DebugEnabled", &PackageDef::DebugEnabled},
        {"QuickRelease", &PackageDef::QuickRelease},
        {"EnableDebug", &PackageDef::EnableDebug},
        {"PCHotUpdate", &PackageDef::PCHotUpdate},
    };
    for (auto it = defs.begin(); it != defs.end(); ++it) {
        auto sw = switches.find(it.key());
        if (sw == switches.end()) {
            error = "unknown build switch \"" + it.key() + "\"";
            return false;
        }
        if (!it->is_boolean()) {
            error = "build switch \"" + it.key() + "\" must be true or false";
            return false;
        }
        *sw->second = it->get<bool>();
    }
    return true;
}

// Works in two stages: the settings are checked and gathered in local variables, and global state
// is touched only from Configure on. A false return therefore leaves the previous hosts, authority
// file and hall servers in place.
bool applyServerSettings(const platform::PlatformSettings::Servers& servers, std::string& error) {
    UpdateHosts hosts;
    const std::pair<const char*, std::pair<const std::string*, std::string*>> named[] = {
        {"versionHost", {&servers.versionHost, &hosts.versionHost}},
        {"gateHost", {&servers.gateHost, &hosts.gateHost}},
        {"configHost", {&servers.configHost, &hosts.configHost}},
        {"packageServer", {&servers.packageServer, &hosts.packageServer}},
    };
    for (auto& [key, slot] : named) {
        // An empty setting means none was given and keeps the default that UpdateHosts starts
        // with.
        if (slot.first->empty()) continue;
        std::string why;
        if (!UpdateHosts::validHost(*slot.first, why)) {
            error = std::string("\"servers.") + key + "\": " + why;
            return false;
        }
        *slot.second = *slot.first;
    }
    std::string why;
    if (!servers.caFile.empty() && !engine::net::TrustSettings::checkCaFile(servers.caFile, why)) {
        error = "\"servers.caFile\": " + why;
        return false;
    }
    std::string hallHost;
    uint32_t hallPort = 0;
    if (!servers.hallServer.empty()) {
        // For "hall:7001" the last colon is at 4, which gives the host "hall" and the port 7001. A
        // bare "hall" leaves the port at 0.
        const auto colon = servers.hallServer.rfind(':');
        unsigned long port = 0;
        // An empty or non-numeric port, as in "hall:", makes stoul throw; the port then stays 0
        // and is refused below.
        try {
            if (colon != std::string::npos) port = std::stoul(servers.hallServer.substr(colon + 1));
        } catch (const std::exception&) {
        }
        // Both tests are needed: validHost accepts a bare name, which the port test refuses, while
        // stoul reads 80 from "80x", which validHost refuses.
        if (!UpdateHosts::validHost(servers.hallServer, why) || port == 0 || port > 65535) {
            error = "\"servers.hallServer\": " +
                    (why.empty() ? "\"host:port\" with a port from 1 to 65535" : why);
            return false;
        }
        hallHost = servers.hallServer.substr(0, colon);
        hallPort = static_cast<uint32_t>(port);
    }
    // Configure goes first because it rewrites MAIN_URL and resets ServerUrlManager, which could
    // undo the steps after it.
    DADav::Configure(hosts);
    // Configure has already set this same base. Going through SetMainUrl adds the plain-HTTP
    // warning, which is thus given only when the settings name a package server.
    if (!servers.packageServer.empty()) DADav::SetMainUrl(hosts.packageBase());
    if (!hallHost.empty()) ServerUrlManager::SetHallServers({hallHost}, {hallPort});
    engine::net::TrustSettings::setExtraCaFile(servers.caFile);
    return true;
}

}  // namespace ROZazuvi::startup
