/*
 * Builds a table of static methods on a JavaClass, each of which logs its call and then answers
 * from the fixed settings. Getters answer by return value, while requests such as login or pay
 * return at once and post their outcome, mostly as JSON text, to the SDK thread for the registered
 * callback object. The mutex guards the callback, the counters and the logged-in user, since calls
 * may come from different threads. setCallback has to come before a request whose answer matters,
 * because an answer decided with no callback registered is dropped.
 */
#include "platform/PublisherSdk.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {
using nlohmann::json;

// Reads a member leniently: text is returned as it is and another type as its JSON form, so the
// number 12 becomes "12". A missing or null member, or an obj that is not an object, gives an
// empty string instead of an exception.
std::string textMember(const json& obj, const char* key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}
}  // namespace

std::shared_ptr<PublisherSdkStandIn> PublisherSdkStandIn::create(PlatformSettings::Publisher settings) {
    auto sdk = std::make_shared<PublisherSdkStandIn>(std::move(settings));
    sdk->build();
    return sdk;
}

PublisherSdkStandIn::PublisherSdkStandIn(PlatformSettings::Publisher settings)
    : settings_(std::move(settings)), class_(std::make_shared<JavaClass>(kClassName)) {}

JavaObjectPtr PublisherSdkStandIn::callback() const {
    std::lock_guard lock(mutex_);
    return callback_;
}

void PublisherSdkStandIn::callBack(std::string method, JavaArgs args) {
    callBackWith(callback(), std::move(method), std::move(args));
}

// The target is fixed when the answer is decided: a later setCallback does not redirect an answer
// that is already queued.
void PublisherSdkStandIn::callBackWith(JavaObjectPtr cb, std::string method, JavaArgs args) {
    if (!cb) return;  // nobody listens
    thread_.post(
        [cb = std::move(cb), method = std::move(method), args = std::move(args)] { cb->call(method, args); });
}

void PublisherSdkStandIn::build() {
    std::weak_ptr<PublisherSdkStandIn> weak = weak_from_this();
    // Each static method records its call, then answers. The class may outlive the stand-in in a
    // caller's hands; calls then fail as on a device whose SDK went away.
    auto def = [this, weak](const char* name,
                            std::function<JavaValue(PublisherSdkStandIn&, const JavaArgs&)> fn) {
        class_->addStaticMethod(
            name, [weak, name = std::string(name), fn = std::move(fn)](const JavaArgs& args) {
                auto self = weak.lock();
                if (!self)
                    throw BridgeException("java.lang.IllegalStateException: " + std::string(kClassName) +
                                          " is gone");
                // Recorded before the answer, so a call whose fn throws is in the log too.
                self->calls_.record(name, args);
                return fn(*self, args);
            });
    };
    auto none = [](PublisherSdkStandIn&, const JavaArgs&) { return JavaValue(); };
    auto text = [](std::string v) {
        return [v = std::move(v)](PublisherSdkStandIn&, const JavaArgs&) { return JavaValue(v); };
    };

    def("setCallback", [](PublisherSdkStandIn& s, const JavaArgs& args) {
        auto cb = argAt(args, 0, "setCallback").asObject();
        std::lock_guard lock(s.mutex_);
        s.callback_ = std::move(cb);
        return JavaValue();
    });
    def("gameInit", [](PublisherSdkStandIn& s, const JavaArgs&) {
        int n;
        {
            // The lock ends before callBack, which takes the same non-recursive mutex in
            // callback(); holding it across that call would deadlock.
            std::lock_guard lock(s.mutex_);
            n = ++s.initCalls_;
        }
        // With initFailuresBeforeSuccess at 2, calls 1 and 2 fail and call 3 succeeds. With init
        // at Fail the count makes no difference.
        bool ok = s.settings_.init == SdkResult::Success && n > s.settings_.initFailuresBeforeSuccess;
        if (ok)
            s.callBack("onInitSuccess");
        else
            s.callBack("onInitFailed", {json{{"msg", s.settings_.initFailMessage}}.dump()});
        return JavaValue();
    });
    def("showPrivacy", [](PublisherSdkStandIn& s, const JavaArgs&) {
        switch (s.settings_.privacy) {
            case PrivacyAnswer::Agree:
                s.callBack("onPrivacyAgree");
                break;
            case PrivacyAnswer::Refuse:
                s.callBack("onPrivacyRefuse");
                break;
            case PrivacyAnswer::Never:
                break;
        }
        return JavaValue();
    });
    def("login", [](PublisherSdkStandIn& s, const JavaArgs&) {
        const auto& p = s.settings_;
        if (p.login == SdkResult::Success) {
            {
                // Stored before the answer is posted, so a handler of onLoginSuccess that calls
                // getUserId finds the new id.
                std::lock_guard lock(s.mutex_);
                s.loggedInUser_ = p.userId;
            }
            json msg = {
                {"userId", p.userId}, {"userName", p.userName}, {"userToken", p.userToken}, {"msg", ""}};
            s.callBack("onLoginSuccess", {msg.dump()});
        } else {
            s.callBack("onLoginFailed", {json{{"msg", p.loginFailMessage}}.dump()});
        }
        return JavaValue();
    });
    def("logout", [](PublisherSdkStandIn& s, const JavaArgs&) {
        {
            std::lock_guard lock(s.mutex_);
            s.loggedInUser_.reset();
        }
        s.callBack("onLogoutSuccess");
        return JavaValue();
    });
    def("exit", [](PublisherSdkStandIn& s, const JavaArgs&) {
        s.callBack("onExitSuccess", {"exit"});
        return JavaValue();
    });
    def("pay", [](PublisherSdkStandIn& s, const JavaArgs& args) {
        // Parsed without exceptions: malformed text gives a discarded value, which textMember
        // treats as a non-object, so the order is still answered, with cpOrderId and extraParam
        // empty.
        json order = json::parse(argAt(args, 0, "pay").asString(), nullptr, false);
        int n;
        {
            std::lock_guard lock(s.mutex_);
            // Counted whatever the answer will be: a failed first order uses up order-1 and the
            // next one is order-2.
            n = ++s.orders_;
        }
        json msg = {{"cpOrderId", textMember(order, "cpOrderID")},
                    {"orderId", "order-" + std::to_string(n)},
                    {"extraParam", textMember(order, "extrasParams")}};
        switch (s.settings_.pay) {
            case PayAnswer::Success:
                s.callBack("onPaySuccess", {msg.dump()});
                break;
            case PayAnswer::Fail:
                s.callBack("onPayFailed", {msg.dump()});
                break;
            case PayAnswer::Cancel:
                s.callBack("onPayCancel", {msg.dump()});
                break;
            case PayAnswer::Never:
                break;
        }
        return JavaValue();
    });
    for (const char* name :
         {"exitGame", "loginInfo", "createRole", "enterGame", "updateRole", "showCustomService"})
        def(name, none);

    def("getConfigValue", [](PublisherSdkStandIn& s, const JavaArgs& args) {
        auto key = argAt(args, 0, "getConfigValue").asString();
        auto it = s.settings_.configValues.find(key);
        // An unknown key answers with a default JavaValue, the same as the methods that have
        // nothing to return.
        return it == s.settings_.configValues.end() ? JavaValue() : JavaValue(it->second);
    });
    def("getUserId", [](PublisherSdkStandIn& s, const JavaArgs&) {
        std::lock_guard lock(s.mutex_);
        return JavaValue(s.loggedInUser_);
    });
    // text() copies its value while build() runs, which is enough because settings_ is const.
    def("getDeviceId", text(settings_.deviceId));
    def("getChannel", text(settings_.channel));
    def("getChannelVersion", text("1.0"));
    def("getSDKVersion", text("1.0.0"));
    def("isChannelHasExitDialog", [](PublisherSdkStandIn&, const JavaArgs&) { return JavaValue(false); });
    def("getCPSCode", text(settings_.cpsCode));
    def("getSDKName", text(settings_.sdkName));
    def("getOaid", text(settings_.oaid));
    def("getSDKInfoJson", text(settings_.sdkInfo.dump()));
}

}  // namespace platform
