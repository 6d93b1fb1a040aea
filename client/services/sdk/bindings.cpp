// What scripts see of the publisher SDK layer: the SDK manager through its singleton, with its
// initialisation, privacy prompt, login, channel queries and analytics events.
#include <lua.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/lua/SingletonBindings.h"
#include "client/services/sdk/SDKManager.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;
using ROZazuvi::SDKManager;

namespace {

// The key and value texts of a script's table, in the table's traversal order.
struct TextTable {
    std::vector<std::pair<std::string, std::string>> entries;
};

// The twenty-pair ThinkTrack: the event name, then forty texts.
template <std::size_t N, class... A>
struct PairsForm : PairsForm<N - 1, const std::string&, A...> {};
template <class... A>
struct PairsForm<0, A...> {
    using type = void (SDKManager::*)(const std::string&, A...);
};

template <std::size_t... I>
auto emptyTexts(std::index_sequence<I...>) {
    return lua::defaults(((void)I, std::string())...);
}

// Empty texts are the SDK's "none".
std::optional<std::string> textOrNil(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

}  // namespace

namespace engine::lua {
template <>
struct Stack<TextTable> {
    static bool is(lua_State* L, int idx, bool) { return lua_istable(L, idx); }
    static TextTable get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        if (!lua_checkstack(L, 3)) detail::typeError(L, idx, "table (no stack room)");
        TextTable out;
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            // Copies, so that converting a number key to text does not disturb the traversal.
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            const bool texts = lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER;
            if (!texts || !(lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
                lua_pop(L, 4);
                detail::typeError(L, idx, "table of texts");
            }
            std::size_t kn = 0, vn = 0;
            const char* k = lua_tolstring(L, -2, &kn);
            const char* v = lua_tolstring(L, -1, &vn);
            out.entries.emplace_back(std::string(k, kn), std::string(v, vn));
            lua_pop(L, 3);
        }
        return out;
    }
};
}  // namespace engine::lua

FISH_LUA_BINDINGS(Sdk) {
    using Pairs = PairsForm<40>::type;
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
        .method("ExitGame", &SDKManager::ExitGame)
        .method("OnSDKInitSuccess", &SDKManager::OnSDKInitSuccess)
        .method("GetSDKName", &SDKManager::GetSDKName)
        .method("GetCPS", &SDKManager::GetCPS)
        .method("GetXXGameId", &SDKManager::GetXXGameId)
        .method("GetChannelID", &SDKManager::GetChannelID)
        .method("GetDistinctID", &SDKManager::GetDistinctID)
        // A table of texts first: a call with a table never reads as the pairs form.
        .method("ThinkTrack", [](SDKManager& m, const std::string& eventName,
                                 const TextTable& table) { m.ThinkTrack(eventName, table.entries); })
        .method("ThinkTrack", static_cast<Pairs>(&SDKManager::ThinkTrack),
                emptyTexts(std::make_index_sequence<40>{}))
        .method("ThinkLogout", &SDKManager::ThinkLogout);
}
