#pragma once
// What the client core's start-up needs of the subsystems above it (SDK facade, version check, hot
// update, resources, web view, audio, safe area). The core cannot include them, so the composition
// root installs these calls; each default is the least that lets start-up go on without that
// subsystem.
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/async/Task.h"

namespace engine {
class Object;
}

namespace ROZazuvi {

using AnalyticsValue = std::variant<bool, float, std::string>;
using AnalyticsProperties = std::vector<std::pair<std::string, AnalyticsValue>>;

struct ClientServices {
    // SDK facade.
    std::function<std::string()> GetCPS;
    std::function<std::string()> GetSDKName;
    std::function<void(std::function<void()> onCompleted)> InitSDK;
    std::function<void(std::function<void()> onAgree, std::function<void()> onRefuse)> ShowPrivace;
    // Failures reach the caller.
    std::function<void()> LBSetPrivacyChecked;
    // Asks the app-update SDK; the answer may come on another thread. False when the question did
    // not reach the SDK (no answer will come).
    std::function<bool(const std::string& tag, std::function<void(int)> onUpdateResult)> LBQueryUpdate;
    std::function<void(const std::string& event, const AnalyticsProperties& properties)> ThinkTrack;
    std::function<void()> ExitGame;
    std::function<void()> QuickLogin;

    // Version check and hot update.
    std::function<engine::Task<>()> ServerVersionInit;
    std::function<bool()> CheckAppVersion;
    std::function<engine::Task<bool>()> ResPackageStart;
    std::function<void()> XZInit;
    std::function<void()> XZDispose;
    std::function<void(bool)> SetCallQuickLogin;

    // Resources and scenes.
    std::function<void()> SceneLoadInit;
    std::function<engine::Task<>()> ResourceInit;
    std::function<void()> BundleGC;
    std::function<void()> BundleOnLowMemory;
    std::function<void()> GCCollect;
    // Clones an object template by resource name, synchronously (the resource API's InstantiateRes);
    // the callback gets the clone or null.
    std::function<void(const std::string& resName, std::function<void(engine::Object*)> onClone)>
        InstantiateRes;

    // Services.
    std::function<bool()> HandleBackPress;
    std::function<bool()> LoadCRI;
    std::function<void()> NotifyScreenSafeArea;
    // Ends the process at once (the Android quit path); the default does nothing.
    std::function<void()> EndProcess;

    // The installed services (defaults until the composition root replaces them).
    static ClientServices& current();
    // Back to the defaults.
    static void reset();
};

}  // namespace ROZazuvi
