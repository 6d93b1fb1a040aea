// What scripts see of the publisher SDK layer: the SDK manager through its singleton, with its
// initialisation, privacy prompt, account, roles and payment, channel and device queries, analytics
// events and the app-update SDK. A script's function handed to an app-update wrapper is wrapped in
// the matching callback proxy; the SDK calls it on its own thread, so the call is posted to the main
// thread and runs at its next drain.
#include <lua.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/lua/SingletonBindings.h"
#include "client/services/sdk/SDKManager.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;
using ROZazuvi::SDKManager;

namespace {

// The key and value texts of a script's table, in the table's traversal order.
struct TextTable {
    // Pairs in a vector rather than a map, so the traversal order survives until the tracking call
    // reads them.
    std::vector<std::pair<std::string, std::string>> entries;
};

// The twenty-pair ThinkTrack: the event name, then forty texts.
template <std::size_t N, class... A>
struct PairsForm : PairsForm<N - 1, const std::string&, A...> {};
// The recursion ends here with the collected parameters. Each step above puts one more text
// reference into A, so PairsForm<40> arrives with forty of them, and the event name added here
// makes forty-one. The result is the exact member pointer type needed to pick that overload of
// ThinkTrack.
template <class... A>
struct PairsForm<0, A...> {
    using type = void (SDKManager::*)(const std::string&, A...);
};

// Makes one empty string per index; the comma expression drops the index and keeps the string.
// With forty indices there are forty defaults for forty-one parameters, which leaves the event
// name without one.
template <std::size_t... I>
auto emptyTexts(std::index_sequence<I...>) {
    return lua::defaults(((void)I, std::string())...);
}

// Empty texts are the SDK's "none".
std::optional<std::string> textOrNil(const std::string& s) {
    // In Lua the empty string counts as true, so a script testing an id with a plain "if" needs
    // nil to see that none is set.
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

using ScriptCallback = std::function<void(int)>;

// The interface a script's full-resource callback implements (its creator names it).
constexpr const char* SCRIPT_DOWNLOAD_FULL_RES_INTERFACE = "com.excelliance.lbsdk.IDownloadFullResCallback";

// The proxies below end here, on whichever thread the SDK called them. The queued lambda holds its
// own copies of the function and the number, so it does not depend on the proxy still being alive
// when the queue drains. The script therefore sees the result later than the SDK reported it.
void postToScript(const ScriptCallback& fn, int32_t value) {
    engine::MainThreadQueue::post(
        [fn, value] { engine::runGuarded("a script's app-update callback", [&] { fn(value); }); });
}

// The base handler runs first, on the calling thread, so the result is logged even if the script's
// function fails later on the main thread.
struct ScriptQueryUpdate : SDKManager::IQueryUpdateCallback {
    explicit ScriptQueryUpdate(ScriptCallback fn) : fn(std::move(fn)) {}
    void onUpdateResult(int32_t result) override {
        IQueryUpdateCallback::onUpdateResult(result);
        postToScript(fn, result);
    }
    ScriptCallback fn;
};

// Works like the query proxy, but its base needs the name of the Java interface it stands for,
// which the constructor passes on.
struct ScriptDownloadFullRes : SDKManager::IDownloadFullResCallback {
    explicit ScriptDownloadFullRes(ScriptCallback fn)
        : IDownloadFullResCallback(SCRIPT_DOWNLOAD_FULL_RES_INTERFACE), fn(std::move(fn)) {}
    void onDownloadResult(int32_t result) override {
        IDownloadFullResCallback::onDownloadResult(result);
        postToScript(fn, result);
    }
    ScriptCallback fn;
};

// Hands the script the download proportion as the SDK gives it, with no scaling or range check on
// the way.
struct ScriptDownloadProportion : SDKManager::IDownloadProportionCallback {
    explicit ScriptDownloadProportion(ScriptCallback fn) : fn(std::move(fn)) {}
    void onDownloadProportion(int32_t proportion) override {
        IDownloadProportionCallback::onDownloadProportion(proportion);
        postToScript(fn, proportion);
    }
    ScriptCallback fn;
};

// Without a function (nil) the proxy only logs, as the SDK's default receiver does.
template <class Proxy, class Base>
std::shared_ptr<Base> proxyFor(ScriptCallback fn, std::shared_ptr<Base> plain) {
    // An empty function must not reach a script proxy: calling an empty std::function throws
    // std::bad_function_call, and that would happen only later, when the queue drains. The caller
    // has already built the plain receiver, which is returned unchanged.
    if (!fn) return plain;
    return std::make_shared<Proxy>(std::move(fn));
}

// Both full-resource bindings take their fallback from here, so a call with nil and a call with a
// function present the same interface name.
std::shared_ptr<SDKManager::IDownloadFullResCallback> plainFullRes() {
    return std::make_shared<SDKManager::IDownloadFullResCallback>(SCRIPT_DOWNLOAD_FULL_RES_INTERFACE);
}

}  // namespace

namespace engine::lua {
// Teaches the binding layer to take a Lua table as a TextTable parameter. The test looks just at
// the outer type, while the contents are checked during the read.
template <>
struct Stack<TextTable> {
    // A table with unsuitable contents still passes here, so it selects the table form of
    // ThinkTrack and then raises in get, rather than falling through to another overload.
    static bool is(lua_State* L, int idx, bool) { return lua_istable(L, idx); }
    static TextTable get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        // The pushes below move the top of the stack, so a relative index would soon point
        // elsewhere: -1 would mean the nil key after the first push. The absolute form keeps
        // naming the table.
        idx = lua_absindex(L, idx);
        if (!lua_checkstack(L, 3)) detail::typeError(L, idx, "table (no stack room)");
        TextTable out;
        // A nil key asks lua_next for the first entry. An empty table ends the loop at once and
        // gives an empty list.
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            // Copies, so that converting a number key to text does not disturb the traversal.
            lua_pushvalue(L, -2);
            // The same index as the line above reads another slot: the key's copy is now on top,
            // so -2 is the value this time. Afterwards the stack holds key, value, key copy, value
            // copy.
            lua_pushvalue(L, -2);
            // Numbers pass as well as strings, so {level = 5} gives the pair "level", "5".
            // Booleans, nested tables and functions are refused, whether as key or as value.
            const bool texts = lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER;
            if (!texts || !(lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
                // Takes off the key, the value and both copies, so the stack is back to its state
                // at entry before the error is raised.
                lua_pop(L, 4);
                detail::typeError(L, idx, "table of texts");
            }
            // The lengths are read along with the pointers so that a text with a zero byte inside
            // is kept whole.
            std::size_t kn = 0, vn = 0;
            const char* k = lua_tolstring(L, -2, &kn);
            const char* v = lua_tolstring(L, -1, &vn);
            // The characters are copied while the Lua strings are still on the stack; once popped,
            // the pointers may no longer be valid.
            out.entries.emplace_back(std::string(k, kn), std::string(v, vn));
            // Removes the value and both copies but leaves the original key, which lua_next needs
            // to find the following entry.
            lua_pop(L, 3);
        }
        return out;
    }
};
}  // namespace engine::lua

// Names bound more than once, such as LBDownloadFullRes, are overloads told apart by their
// arguments, and a cast picks the member where C++ itself has several. A lambda replaces the
// member pointer where a script's function has to become a proxy or a table has to be unpacked.
FISH_LUA_BINDINGS(Sdk) {
    using Pairs = PairsForm<40>::type;
    // The properties are given getters alone. The three Think ids pass through textOrNil, so a
    // script reads nil for one that is still empty.
    ROZazuvi::bindPlainSingleton(r.beginClass<SDKManager>("SDKManager"))
        .property("Initialized", [](const SDKManager& m) { return m.Initialized; })
        .staticProperty("ThinkAppID", [] { return SDKManager::ThinkAppID; })
        .staticProperty("ThinkUrl", [] { return std::string(SDKManager::ThinkUrl); })
        .property("ThinkStartID", [](const SDKManager& m) { return textOrNil(m.ThinkStartID); })
        .property("ThinkLoginID", [](const SDKManager& m) { return textOrNil(m.ThinkLoginID); })
        .property("ThinkOtherSDKID", [](const SDKManager& m) { return textOrNil(m.ThinkOtherSDKID); })
        .property("IsCalibrateTime", [](const SDKManager& m) { return m.IsCalibrateTime; })
        .method("InitSDK", &SDKManager::InitSDK)
        .method("ShowPrivace", &SDKManager::ShowPrivace)
        .method("QuickLogin", &SDKManager::QuickLogin)
        .method("QuickLogout", &SDKManager::QuickLogout)
        .method("QuickDeleteAccount", &SDKManager::QuickDeleteAccount)
        .method("LoginInfo", &SDKManager::LoginInfo)
        .method("Exit", &SDKManager::Exit)
        .method("ExitGame", &SDKManager::ExitGame)
        .method("ShowCustomService", &SDKManager::ShowCustomService)
        .method("QuickUpdateApp", &SDKManager::QuickUpdateApp)
        .method("Copy", &SDKManager::Copy)
        .method("OnSDKInitSuccess", &SDKManager::OnSDKInitSuccess)
        .method("QuickCreatRole", &SDKManager::QuickCreatRole)
        .method("QuickEnterGame", &SDKManager::QuickEnterGame)
        .method("QuickUpdateRoleInfo", &SDKManager::QuickUpdateRoleInfo)
        .method("QuickPay", &SDKManager::QuickPay)
        .method("GetSDKName", &SDKManager::GetSDKName)
        .method("GetCPS", &SDKManager::GetCPS)
        .method("GetXXGameId", &SDKManager::GetXXGameId)
        .method("GetChannelID", &SDKManager::GetChannelID)
        .method("GetDeviceOAID", &SDKManager::GetDeviceOAID)
        .method("GetDeviceIDFA", &SDKManager::GetDeviceIDFA)
        .method("GetDeviceID", &SDKManager::GetDeviceID)
        .method("GetAndroidID", &SDKManager::GetAndroidID)
        .method("GetGPUName", &SDKManager::GetGPUName)
        .method("GetDistinctID", &SDKManager::GetDistinctID)
        .method("GetSystemVersion", &SDKManager::GetSystemVersion)
        .method("GetSystemName", &SDKManager::GetSystemName)
        .method("GetIMEI", &SDKManager::GetIMEI)
        .method("GetUA", &SDKManager::GetUA)
        .method("GetDeviceToken", &SDKManager::GetDeviceToken)
        // The app-update SDK.
        .method("LBSetPrivacyChecked", &SDKManager::LBSetPrivacyChecked)
        .method("LBQueryUpdate",
                [](SDKManager& m, const std::string& tag, ScriptCallback fn) {
                    // The call's own return value goes straight back to the script; the update
                    // result arrives separately, through the function, at a later drain.
                    return m.LBQueryUpdate(
                        tag, proxyFor<ScriptQueryUpdate>(
                                 std::move(fn), std::make_shared<SDKManager::IQueryUpdateCallback>()));
                })
        .method("LBAfterUpdate", &SDKManager::LBAfterUpdate)
        .method("LBDownloadFullRes", static_cast<void (SDKManager::*)()>(&SDKManager::LBDownloadFullRes))
        .method("LBDownloadFullRes", static_cast<void (SDKManager::*)(bool)>(&SDKManager::LBDownloadFullRes))
        .method("LBDownloadFullRes",
                [](SDKManager& m, bool noPrompt, ScriptCallback fn) {
                    // In this form the flag comes first and the function second; with nil for the
                    // function the download still starts, with the plain receiver.
                    m.LBDownloadFullRes(noPrompt,
                                        proxyFor<ScriptDownloadFullRes>(std::move(fn), plainFullRes()));
                })
        .method("LBDownloadFullRes",
                [](SDKManager& m, ScriptCallback fn) {
                    // The form without a flag leaves the choice about prompting to the manager's
                    // own overload instead of passing a default from here.
                    m.LBDownloadFullRes(proxyFor<ScriptDownloadFullRes>(std::move(fn), plainFullRes()));
                })
        .method("LBRestartGame", &SDKManager::LBRestartGame)
        .method("LBOpenDownload", &SDKManager::LBOpenDownload)
        .method("LBCloseDownload", &SDKManager::LBCloseDownload)
        .method("LBIsDownloadFinished", &SDKManager::LBIsDownloadFinished)
        .method("LBIsTwloadFinished", &SDKManager::LBIsTwloadFinished)
        .method("LBGetDownloadProportion",
                [](SDKManager& m, ScriptCallback fn) {
                    // The proportion is not returned: a script that wants it has to pass a
                    // function and wait for the main thread's drain.
                    m.LBGetDownloadProportion(proxyFor<ScriptDownloadProportion>(
                        std::move(fn), std::make_shared<SDKManager::IDownloadProportionCallback>()));
                })
        .method("LBShowDownloadRemainingRes", &SDKManager::LBShowDownloadRemainingRes)
        .method("LBSingleFileDownload", &SDKManager::LBSingleFileDownload)
        .method("LBOpenShowLoadAnimImmediately", &SDKManager::LBOpenShowLoadAnimImmediately)
        .method("LBCloseShowLoadAnimImmediately", &SDKManager::LBCloseShowLoadAnimImmediately)
        .method("LBGetCurrentDlSize", &SDKManager::LBGetCurrentDlSize)
        .method("LBGetTotalSize", static_cast<int64_t (SDKManager::*)()>(&SDKManager::LBGetTotalSize))
        .method("LBGetTotalSize", static_cast<int64_t (SDKManager::*)(bool)>(&SDKManager::LBGetTotalSize))
        .method("LBIsSmallPkg", &SDKManager::LBIsSmallPkg)
        .method("LBTwiceLoad", &SDKManager::LBTwiceLoad)
        .method("LBGetResCachePath", &SDKManager::LBGetResCachePath)
        .method("LBSetResExtracting", &SDKManager::LBSetResExtracting)
        .method("LBAllowPermission", &SDKManager::LBAllowPermission)
        .method("LBSetGlobalSettingsInt", &SDKManager::LBSetGlobalSettingsInt)
        .method("LBSetGlobalSettingsBoolean", &SDKManager::LBSetGlobalSettingsBoolean)
        .method("LBQuitGame", &SDKManager::LBQuitGame)
        .method("LBCancelHotUpdateDownload", &SDKManager::LBCancelHotUpdateDownload)
        // A table of texts first: a call with a table never reads as the pairs form.
        .method("ThinkTrack", [](SDKManager& m, const std::string& eventName,
                                 const TextTable& table) { m.ThinkTrack(eventName, table.entries); })
        .method("ThinkTrack", static_cast<Pairs>(&SDKManager::ThinkTrack),
                emptyTexts(std::make_index_sequence<40>{}))
        .method("ThinkLogout", &SDKManager::ThinkLogout)
        .method("ThinkLogin", &SDKManager::ThinkLogin)
        .method("SetUserId", &SDKManager::SetUserId)
        .method("SetThinkOtherSDKID", &SDKManager::SetThinkOtherSDKID)
        .method("ThinkTimeEvent", &SDKManager::ThinkTimeEvent)
        .method("ThinkUserSetOnce",
                [](SDKManager& m, const TextTable& table) { m.ThinkUserSetOnceTexts(table.entries); });
}
