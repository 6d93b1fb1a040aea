#include "client/core/app/ClientServices.h"

#include "engine/device/Application.h"

namespace ROZazuvi {

namespace {
ClientServices defaults() {
    ClientServices s;
    s.GetCPS = [] { return std::string(); };
    s.GetSDKName = [] { return std::string(); };
    s.InitSDK = [](std::function<void()> done) {
        if (done) done();
    };
    s.ShowPrivace = [](std::function<void()> agree, std::function<void()>) {
        if (agree) agree();
    };
    s.LBSetPrivacyChecked = [] {};
    s.LBQueryUpdate = [](const std::string&, std::function<void(int)> cb) {
        if (cb) cb(0);
        return true;
    };
    s.ThinkTrack = [](const std::string&, const AnalyticsProperties&) {};
    s.ExitGame = [] { engine::Application::Quit(0); };
    s.QuickLogin = [] {};
    s.ServerVersionInit = []() -> engine::Task<> { return engine::Task<>::completed(); };
    s.CheckAppVersion = [] { return true; };
    s.ResPackageStart = []() -> engine::Task<bool> { return engine::Task<bool>::fromResult(true); };
    s.XZInit = [] {};
    s.XZDispose = [] {};
    s.SetCallQuickLogin = [](bool) {};
    s.SceneLoadInit = [] {};
    s.ResourceInit = []() -> engine::Task<> { return engine::Task<>::completed(); };
    s.BundleGC = [] {};
    s.BundleOnLowMemory = [] {};
    s.GCCollect = [] {};
    s.InstantiateRes = [](const std::string&, std::function<void(engine::Object*)> onClone) {
        if (onClone) onClone(nullptr);
    };
    s.HandleBackPress = [] { return false; };
    s.LoadCRI = [] { return false; };
    s.NotifyScreenSafeArea = [] {};
    s.EndProcess = [] {};
    return s;
}
}  // namespace

ClientServices& ClientServices::current() {
    static ClientServices s = defaults();
    return s;
}

void ClientServices::reset() {
    current() = defaults();
}

}  // namespace ROZazuvi
