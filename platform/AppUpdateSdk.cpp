#include "platform/AppUpdateSdk.h"

namespace platform {

namespace {
// The activity every activity-taking method expects first.
void requireActivity(const JavaArgs& args, const std::string& method) {
    if (!argAt(args, 0, method).asObject())
        throw BridgeException("java.lang.NullPointerException: " + method + " needs the activity");
}

JavaObjectPtr requireProxy(const JavaValue& v, const std::string& method) {
    auto proxy = v.asObject();
    if (!proxy) throw BridgeException("java.lang.NullPointerException: " + method + " needs a callback");
    return proxy;
}
}  // namespace

std::shared_ptr<AppUpdateStandIn> AppUpdateStandIn::create(PlatformSettings::AppUpdate settings) {
    auto sdk = std::make_shared<AppUpdateStandIn>(settings);
    sdk->build();
    return sdk;
}

AppUpdateStandIn::AppUpdateStandIn(PlatformSettings::AppUpdate settings)
    : settings_(settings), class_(std::make_shared<JavaClass>(kClassName)) {}

void AppUpdateStandIn::answer(std::function<void()> fn) {
    if (settings_.answerOnSdkThread)
        thread_.post(std::move(fn));
    else
        fn();
}

void AppUpdateStandIn::build() {
    std::weak_ptr<AppUpdateStandIn> weak = weak_from_this();
    auto def = [this, weak](const char* name, bool takesActivity,
                            std::function<JavaValue(AppUpdateStandIn&, const JavaArgs&)> fn) {
        class_->addStaticMethod(
            name, [weak, takesActivity, name = std::string(name), fn = std::move(fn)](const JavaArgs& args) {
                auto self = weak.lock();
                if (!self)
                    throw BridgeException("java.lang.IllegalStateException: " + std::string(kClassName) +
                                          " is gone");
                if (takesActivity) requireActivity(args, name);
                self->calls_.record(name, args);
                return fn(*self, args);
            });
    };
    auto value = [](JavaValue v) { return [v](AppUpdateStandIn&, const JavaArgs&) { return v; }; };

    def("queryUpdate", true, [](AppUpdateStandIn& s, const JavaArgs& args) {
        auto cb = requireProxy(argAt(args, 1, "queryUpdate"), "queryUpdate");
        int result = s.settings_.queryUpdateResult;
        s.answer([cb, result] { cb->call("onUpdateResult", {result}); });
        return JavaValue();
    });
    def("setPrivacyChecked", false, [](AppUpdateStandIn&, const JavaArgs& args) {
        if (!argAt(args, 0, "setPrivacyChecked").asObject())
            throw BridgeException("java.lang.NullPointerException: setPrivacyChecked needs the application");
        return JavaValue();
    });
    def("afterUpdate", false, value(settings_.afterUpdate));
    def("getDownloadProportion", true, [](AppUpdateStandIn& s, const JavaArgs& args) {
        auto cb = requireProxy(argAt(args, 1, "getDownloadProportion"), "getDownloadProportion");
        s.answer([cb] { cb->call("onDownloadProportion", {100}); });
        return JavaValue();
    });
    // Nothing is pending on a stand-in: every download is complete and sizes are zero.
    for (const char* name : {"downloadFullRes", "openDownload", "closeDownload", "showDownloadRemainingRes",
                             "openShowLoadAnimImmediately", "closeShowLoadAnimImmediately", "twiceLoad",
                             "setResExtracting", "allowPermission", "setGlobalSettingsInt",
                             "setGlobalSettingsBoolean", "quitGame", "cancelHotUpdateDownload"})
        def(name, true, value({}));
    def("isDownloadFinished", true, value(true));
    def("isTwloadFinished", true, value(true));
    def("isSmallPkg", true, value(false));
    def("singleFileDownload", true, value(0));
    def("getCurrentDlSize", true, value(int64_t{0}));
    def("getTotalSize", true, value(int64_t{0}));
    def("getResCachePath", true, value({}));
}

}  // namespace platform
