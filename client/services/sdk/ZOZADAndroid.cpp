/*
 * Drives the Java SDK through static calls on one class handle and carries its callbacks back to a
 * listener. Role and order records go out through ToJson, and answers come back as the type named
 * in CallStatic. Callbacks enter by the handlers that the SDKCallback constructor registers; these
 * read their arguments and pass a closure to deliver, which chooses the thread it runs on. The SDK
 * info is the one answer cached here.
 */
#include "client/services/sdk/ZOZADAndroid.h"

#include <exception>

#include "engine/async/Task.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"

namespace zozad {

namespace {
using platform::argAt;
using platform::JavaArgs;
using platform::JavaValue;

}  // namespace

// Registers one handler per callback, under the name the Java side calls it by, so these strings
// must match the interface's method names. The handlers keep a raw `this` and are therefore valid
// only as long as the proxy.
ZOZADAndroid::SDKCallback::SDKCallback(std::shared_ptr<ZOZADListener> listener)
    : platform::JavaProxy(CALLBACK_INTERFACE), mListener(std::move(listener)) {
    // Callbacks without arguments and callbacks with one JSON text.
    auto noArgs = [this](const char* name, void (ZOZADListener::*slot)()) {
        addMethod(name, [this, slot](const JavaArgs&) {
            deliver([slot](ZOZADListener& l) { (l.*slot)(); });
            return JavaValue();
        });
    };
    auto oneText = [this](const char* name, void (ZOZADListener::*entry)(const Text&)) {
        addMethod(name, [this, entry, name = std::string(name)](const JavaArgs& args) {
            // The text is taken out before deliver, since `args` is only a reference and the
            // closure may run after this call has returned. The closure holds its own copy.
            Text msg = argAt(args, 0, name).asText();
            deliver([entry, msg](ZOZADListener& l) { (l.*entry)(msg); });
            return JavaValue();
        });
    };
    using L = ZOZADListener;
    noArgs("onPrivacyAgree", &L::onPrivacyAgree);
    noArgs("onPrivacyRefuse", &L::onPrivacyRefuse);
    // The casts name the overload meant where a callback has two forms. For texts it is the form
    // that parses: onLoginSuccess(Text) reads the JSON and then calls onLoginSuccess(UserInfo).
    noArgs("onInitSuccess", static_cast<void (L::*)()>(&L::onInitSuccess));
    oneText("onInitFailed", static_cast<void (L::*)(const Text&)>(&L::onInitFailed));
    // Written out because it takes two arguments, which neither helper covers.
    addMethod("onAccountRegister", [this](const JavaArgs& args) {
        Text userId = argAt(args, 0, "onAccountRegister").asText();
        Text userName = argAt(args, 1, "onAccountRegister").asText();
        deliver([userId, userName](ZOZADListener& l) { l.onAccountRegister(userId, userName); });
        return JavaValue();
    });
    oneText("onLoginSuccess", static_cast<void (L::*)(const Text&)>(&L::onLoginSuccess));
    oneText("onLoginFailed", static_cast<void (L::*)(const Text&)>(&L::onLoginFailed));
    noArgs("onLogoutSuccess", static_cast<void (L::*)()>(&L::onLogoutSuccess));
    oneText("onSwitchAccountSuccess", static_cast<void (L::*)(const Text&)>(&L::onSwitchAccountSuccess));
    oneText("onPaySuccess", static_cast<void (L::*)(const Text&)>(&L::onPaySuccess));
    oneText("onPayFailed", &L::onPayFailed);
    oneText("onPayCancel", static_cast<void (L::*)(const Text&)>(&L::onPayCancel));
    oneText("onExitSuccess", static_cast<void (L::*)(const Text&)>(&L::onExitSuccess));
}

void ZOZADAndroid::SDKCallback::deliver(std::function<void(ZOZADListener&)> fn) {
    // Holds the listener and the function by value and not `this`, so a queued callback still
    // works after the proxy is gone and keeps the listener alive until it has run.
    auto run = [listener = mListener, fn = std::move(fn)] {
        // With a null listener the callback is dropped silently.
        if (!listener) return;
        try {
            fn(*listener);
        } catch (...) {
            // A listener that throws must not take the frame down; it is logged like the failure
            // of a task that nobody awaits.
            engine::reportUnhandledTaskError(std::current_exception());
        }
    };
    // The task library's switch to the main thread: at once when already there, else queued for
    // the next drain, behind what the SDK called before.
    if (engine::isMainThread())
        run();
    else
        engine::MainThreadQueue::post(std::move(run));
}

ZOZADAndroid::ZOZADAndroid() : mClass(CLASS_NAME) {}

void ZOZADAndroid::init() {
    mClass.CallStatic("gameInit");
}
// Each call wraps the listener in a new proxy, which is handed to the SDK and not kept here. A
// null listener still registers a proxy, whose deliveries then do nothing.
void ZOZADAndroid::setListener(std::shared_ptr<ZOZADListener> listener) {
    mClass.CallStatic("setCallback", std::make_shared<SDKCallback>(std::move(listener)));
}
void ZOZADAndroid::login() {
    mClass.CallStatic("login");
}
void ZOZADAndroid::logout() {
    mClass.CallStatic("logout");
}
void ZOZADAndroid::exit() {
    mClass.CallStatic("exit");
}
void ZOZADAndroid::exitGame() {
    mClass.CallStatic("exitGame");
}
void ZOZADAndroid::createRole(const GameRoleInfo& role) {
    mClass.CallStatic("createRole", ToJson(role));
}
void ZOZADAndroid::enterGame(const GameRoleInfo& role) {
    mClass.CallStatic("enterGame", ToJson(role));
}
void ZOZADAndroid::updateRole(const GameRoleInfo& role) {
    mClass.CallStatic("updateRole", ToJson(role));
}
void ZOZADAndroid::pay(const OrderInfo& order, const GameRoleInfo& role) {
    // Order and role travel as two separate JSON arguments, in this sequence.
    mClass.CallStatic("pay", ToJson(order), ToJson(role));
}
void ZOZADAndroid::showPrivacy() {
    mClass.CallStatic("showPrivacy");
}
Text ZOZADAndroid::getConfigValue(const std::string& key) {
    return mClass.CallStatic<Text>("getConfigValue", key);
}
Text ZOZADAndroid::getUserId() {
    return mClass.CallStatic<Text>("getUserId");
}
Text ZOZADAndroid::getDeviceId() {
    return mClass.CallStatic<Text>("getDeviceId");
}
Text ZOZADAndroid::getChannel() {
    return mClass.CallStatic<Text>("getChannel");
}
Text ZOZADAndroid::getChannelVersion() {
    return mClass.CallStatic<Text>("getChannelVersion");
}
Text ZOZADAndroid::getSDKVersion() {
    return mClass.CallStatic<Text>("getSDKVersion");
}
bool ZOZADAndroid::isChannelHasExitDialog() {
    return mClass.CallStatic<bool>("isChannelHasExitDialog");
}
void ZOZADAndroid::showCustomService() {
    mClass.CallStatic("showCustomService");
}

Text ZOZADAndroid::getOaid() {
    Text oaid = mClass.CallStatic<Text>("getOaid");
    // A missing value does not equal "null" and is returned as it is, so both cases reach the
    // caller as no value. An empty string stays an empty string.
    if (oaid == "null") return std::nullopt;
    return oaid;
}

// Answers without asking the SDK, and with a present but empty text, whereas getIDFA gives no
// value at all. A caller that tests for presence sees the difference.
Text ZOZADAndroid::getParentChannelType() {
    return std::string();
}
Text ZOZADAndroid::getCPSCode() {
    return mClass.CallStatic<Text>("getCPSCode");
}
void ZOZADAndroid::loginInfo(const Text& userInfo) {
    mClass.CallStatic("loginInfo", userInfo);
}
Text ZOZADAndroid::getSDKName() {
    return mClass.CallStatic<Text>("getSDKName");
}
Text ZOZADAndroid::getIDFA() {
    return std::nullopt;
}

// After the first success callers share the same read-only object and the SDK is not asked again.
// The cache is written without a lock, so calls belong on one thread.
std::shared_ptr<const SDKInfo> ZOZADAndroid::getSDKInfo() {
    if (mSDKInfo) return mSDKInfo;
    // Outside the try, so an exception from the bridge call itself would reach the caller and not
    // become a null result.
    Text json = mClass.CallStatic<Text>("getSDKInfoJson");
    try {
        // Thrown here so that a missing text takes the same path as an unreadable one: logged,
        // then null. It also guards the dereference below.
        if (!json) throw std::runtime_error("the SDK reported no info");
        // Assigned only once parsing has succeeded; a throw leaves the cache empty, which is what
        // makes the next call try again.
        mSDKInfo = std::make_shared<const SDKInfo>(ParseSDKInfo(*json));
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("ZOZADAndroid getSDKInfo: ") + e.what());
        return nullptr;
    }
    return mSDKInfo;
}

}  // namespace zozad
