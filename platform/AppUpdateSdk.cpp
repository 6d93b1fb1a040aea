#include "platform/AppUpdateSdk.h"

#include <initializer_list>
#include <variant>

namespace platform {

namespace {
// The kinds of argument the SDK's methods take.
enum class Kind { Activity, Application, Callback, Boolean, Int, Text };

bool matches(const JavaValue& v, Kind k) {
    const auto& s = v.storage();
    switch (k) {
        case Kind::Activity:
            // Only an object whose class name is exactly the player activity's passes; a null does
            // not.
            return std::holds_alternative<JavaObjectPtr>(s) &&
                   std::get<JavaObjectPtr>(s)->className() == kPlayerActivityClass;
        case Kind::Application:
        case Kind::Callback:
            // Any object is accepted, whatever its class name. Null fails, since JavaValue boxes a
            // null pointer as the null value and not as an object.
            return std::holds_alternative<JavaObjectPtr>(s);
        case Kind::Boolean:
            return std::holds_alternative<bool>(s);
        case Kind::Int:
            return std::holds_alternative<int32_t>(s);
        case Kind::Text:
            // Null counts as text, because a Java String argument may be null.
            return std::holds_alternative<std::string>(s) || v.isNull();
    }
    return false;
}

template <class Kinds>
bool matches(const JavaArgs& args, const Kinds& kinds) {
    // Checked first, so the indexing below stays inside args.
    if (args.size() != kinds.size()) return false;
    std::size_t i = 0;
    for (Kind k : kinds)
        if (!matches(args[i++], k)) return false;
    return true;
}

// The class may outlive the stand-in in a caller's hands; calls then fail as on a device whose SDK
// went away.
std::shared_ptr<AppUpdateStandIn> alive(const std::weak_ptr<AppUpdateStandIn>& weak) {
    auto self = weak.lock();
    if (!self)
        throw BridgeException(
            "java.lang.IllegalStateException: " + std::string(AppUpdateStandIn::kClassName) + " is gone");
    return self;
}

[[noreturn]] void noSuchForm(const std::string& method, const JavaArgs& args) {
    std::string types;
    // Lists the held types, so an int and a null give "(int, null)" in the message.
    for (const auto& a : args) types += (types.empty() ? "" : ", ") + std::string(a.typeName());
    throw BridgeException("java.lang.NoSuchMethodError: no static method " + method + "(" + types + ") in " +
                          AppUpdateStandIn::kClassName);
}
}  // namespace

std::shared_ptr<AppUpdateStandIn> AppUpdateStandIn::create(PlatformSettings::AppUpdate settings) {
    auto sdk = std::make_shared<AppUpdateStandIn>(settings);
    // Cannot move into the constructor: weak_from_this is still empty there, and every method
    // would then report the class as gone.
    sdk->build();
    return sdk;
}

AppUpdateStandIn::AppUpdateStandIn(PlatformSettings::AppUpdate settings)
    : settings_(std::move(settings)), class_(std::make_shared<JavaClass>(kClassName)) {}

void AppUpdateStandIn::answer(std::function<void()> fn) {
    // In the direct case the callback runs before the Java method returns to its caller.
    if (settings_.answerOnSdkThread)
        thread_.post(std::move(fn));
    else
        fn();
}

void AppUpdateStandIn::build() {
    using K = Kind;
    using L = std::initializer_list<Kind>;
    std::weak_ptr<AppUpdateStandIn> weak = weak_from_this();
    // A method of one argument list: checked, recorded, answered.
    auto def = [this, weak](const char* name, std::initializer_list<Kind> kinds,
                            std::function<JavaValue(AppUpdateStandIn&, const JavaArgs&)> fn) {
        // The kinds are copied into a vector because an initializer_list does not own its
        // elements, and the lambda is called long after build has returned.
        class_->addStaticMethod(name, [weak, name = std::string(name), kinds = std::vector<Kind>(kinds),
                                       fn = std::move(fn)](const JavaArgs& args) {
            auto self = alive(weak);
            if (!matches(args, kinds)) noSuchForm(name, args);
            self->calls_.record(name, args);
            return fn(*self, args);
        });
    };
    // The value is fixed when build runs, which is enough because settings_ is const. An empty {}
    // gives a null result.
    auto value = [](JavaValue v) { return [v](AppUpdateStandIn&, const JavaArgs&) { return v; }; };
    const auto& cfg = settings_;

    class_->addStaticMethod("queryUpdate", [weak](const JavaArgs& args) {
        auto self = alive(weak);
        const char* form = nullptr;
        std::function<void()> reply;
        // The forms cannot overlap: they differ in length or, with three arguments, in whether the
        // second is an object or a boolean. So (activity, true, callback) skips this branch, and
        // (activity, true, null) matches none and raises.
        if (matches(args, L{K::Activity, K::Callback, K::Text})) {
            form = "queryUpdate:update";
            auto cb = args[1].asObject();
            int result = self->settings_.queryUpdateResult;
            reply = [cb, result] { cb->call("onUpdateResult", {result}); };
        } else if (matches(args, L{K::Activity, K::Boolean})) {
            form = "queryUpdate:download";
        } else if (matches(args, L{K::Activity, K::Boolean, K::Callback})) {
            form = "queryUpdate:downloadWithCallback";
            auto cb = args[2].asObject();
            int result = self->settings_.downloadResult;
            reply = [cb, result] { cb->call("onDownloadResult", {result}); };
        } else if (matches(args, L{K::Activity})) {
            form = "queryUpdate:restart";
        } else {
            noSuchForm("queryUpdate", args);
        }
        // Both entries are written before the reply is sent, so a callback that looks at the log
        // already finds its own call. A rejected call leaves no entry.
        self->calls_.record("queryUpdate", args);
        self->calls_.record(form, args);
        // Empty for the download form without a callback and for the restart form, which have
        // nothing to report.
        if (reply) self->answer(std::move(reply));
        return JavaValue();
    });
    def("setPrivacyChecked", {K::Application}, value({}));
    def("afterUpdate", {}, value(cfg.afterUpdate));
    def("getDownloadProportion", {K::Activity, K::Callback}, [](AppUpdateStandIn& s, const JavaArgs& args) {
        auto cb = args[1].asObject();
        int proportion = s.settings_.downloadProportion;
        s.answer([cb, proportion] { cb->call("onDownloadProportion", {proportion}); });
        return JavaValue();
    });
    for (const char* name : {"downloadFullRes", "openDownload", "closeDownload", "showDownloadRemainingRes",
                             "openShowLoadAnimImmediately", "closeShowLoadAnimImmediately", "twiceLoad",
                             "allowPermission", "quitGame", "cancelHotUpdateDownload"})
        def(name, {K::Activity}, value({}));
    def("setResExtracting", {K::Activity, K::Boolean}, value({}));
    def("setGlobalSettingsInt", {K::Activity, K::Text, K::Int}, value({}));
    def("setGlobalSettingsBoolean", {K::Activity, K::Text, K::Boolean}, value({}));
    def("isDownloadFinished", {K::Activity}, value(cfg.downloadFinished));
    def("isTwloadFinished", {K::Activity}, value(cfg.twloadFinished));
    def("isSmallPkg", {K::Activity}, value(cfg.smallPkg));
    def("singleFileDownload", {K::Activity, K::Text}, value(cfg.singleFileDownload));
    def("getCurrentDlSize", {K::Activity}, value(cfg.currentDlSize));
    def("getResCachePath", {K::Activity}, value(cfg.resCachePath));
    // Two forms: without the flag, and with it.
    class_->addStaticMethod("getTotalSize", [weak](const JavaArgs& args) {
        auto self = alive(weak);
        int64_t size = 0;
        if (matches(args, L{K::Activity}))
            size = self->settings_.totalSize;
        else if (matches(args, L{K::Activity, K::Boolean}))
            size = args[1].asBool() ? self->settings_.compressedTotalSize : self->settings_.totalSize;
        else
            noSuchForm("getTotalSize", args);
        self->calls_.record("getTotalSize", args);
        // The size is boxed as int64, so callers must read it as a long or a double; reading it as
        // an int raises.
        return JavaValue(size);
    });
}

}  // namespace platform
