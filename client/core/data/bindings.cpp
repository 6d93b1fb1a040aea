// What scripts see of the data room: settings files, string maps, localisation and the audio table.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "client/core/data/ExcelUtils.h"
#include "client/core/data/I18NManager.h"
#include "client/core/data/LocalSettings.h"
#include "client/core/data/StringMap.h"
#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"
#include "engine/render/BuiltinResources.h"

namespace engine::lua {

// Any Lua value as an argument of a composite format: nil, booleans, integers, floats and texts as
// themselves, anything else as Lua's tostring gives it.
template <>
struct Stack<ROZazuvi::StringMapManager::FormatArg> {
    using FormatArg = ROZazuvi::StringMapManager::FormatArg;
    // Accepts every value, so argument types cannot tell overloads apart; only their number can.
    static bool is(lua_State*, int, bool) { return true; }
    static FormatArg get(lua_State* L, int idx) {
        switch (lua_type(L, idx)) {
            case LUA_TNONE:
            case LUA_TNIL:
                return FormatArg();
            case LUA_TBOOLEAN:
                return FormatArg(lua_toboolean(L, idx) != 0);
            case LUA_TNUMBER:
                // Integers are taken first because a double holds them exactly only up to 2^53;
                // 9007199254740993 would otherwise come out as 9007199254740992.
                if (lua_isinteger(L, idx)) return FormatArg(static_cast<std::int64_t>(lua_tointeger(L, idx)));
                return FormatArg(static_cast<double>(lua_tonumber(L, idx)));
            case LUA_TSTRING:
                return FormatArg(Stack<std::string>::get(L, idx));
            default:
                return FormatArg(describe(L, idx));
        }
    }

private:
    // tostring in a protected call: a failing __tostring must not unwind through C++ frames.
    static std::string describe(lua_State* L, int idx) {
        // The pushes below would shift a relative index: with three values on the stack, -1 means
        // slot 3 now, but the pushed function after one push.
        idx = lua_absindex(L, idx);
        // Two slots are needed, for the function and its argument. Without them the type name
        // stands in, as it does when the call fails.
        if (!lua_checkstack(L, 2)) return luaL_typename(L, idx);
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, idx);
        std::string text;
        // The result must be checked as well as the status, because a script can replace the
        // global tostring with a function that returns something other than a string.
        if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING)
            text = Stack<std::string>::get(L, -1);
        else
            text = luaL_typename(L, idx);
        // The protected call leaves exactly one value, the result or the error object, so one pop
        // restores the stack on both paths.
        lua_pop(L, 1);
        return text;
    }
};

}  // namespace engine::lua

namespace {

using ROZazuvi::StringMapManager;
using FormatArg = StringMapManager::FormatArg;

// The most format arguments a script may hand to GetTextString.
constexpr std::size_t kMaxFormatArguments = 8;

// GetTextString(key, a1, ..., aN) for one N: the binding layer picks overloads by argument count.
template <class Indices>
struct TextStringWith;
template <std::size_t... I>
struct TextStringWith<std::index_sequence<I...>> {
    // Maps every index to the same type, so expanding the pack yields one FormatArg parameter per
    // index: for N = 2 the call operator takes the key and two arguments.
    template <std::size_t>
    using Arg = FormatArg;
    std::string operator()(const std::string& key, Arg<I>... args) const {
        // With N = 0 this is a zero-length array, which std::array allows and a built-in array
        // does not; the span is then empty.
        std::array<FormatArg, sizeof...(I)> list{std::move(args)...};
        // Passing a span selects the non-template overload. It points into `list`, which lives
        // until the formatted text has been returned.
        return StringMapManager::GetTextString(key, std::span<const FormatArg>(list.data(), list.size()));
    }
};

// The comma fold registers one functor for each N under the same script name, in rising order of
// argument count.
template <std::size_t... N>
void addTextStringOverloads(engine::lua::ClassBuilder<StringMapManager>& c, std::index_sequence<N...>) {
    (c.staticFunction("GetTextString", TextStringWith<std::make_index_sequence<N>>{}), ...);
}

}  // namespace

FISH_LUA_BINDINGS(CoreData) {
    using namespace ROZazuvi;
    namespace lua = engine::lua;

    // The default for Save is an empty std::function, so a script may leave the completion
    // callback out.
    r.beginClass<LocalSettings>("LocalSettings")
        .constructor<std::string>()
        .method("Get", &LocalSettings::Get)
        .method("Modify", &LocalSettings::Modify)
        .method("Remove", &LocalSettings::Remove)
        .method("Save", &LocalSettings::Save, lua::defaults(std::function<void()>{}));

    r.enumeration<StringMapType>(
        "StringMapType", {{"GlobalText", StringMapType::GlobalText}, {"Count", StringMapType::Count}});
    auto strings = r.beginClass<StringMapManager>("StringMapManager");
    // C++ default arguments are not part of a function's type, so the default map type has to be
    // given again here for scripts that pass only the key.
    bindPlainSingleton(strings).staticFunction(
        "GetString",
        [](const std::string& key, StringMapType type) { return StringMapManager::GetString(key, type); },
        lua::defaults(StringMapType::GlobalText));
    // The sequence runs from 0 to one below its length, hence the + 1: a length of 9 gives the
    // overloads for 0 to 8 arguments, the bare key included.
    addTextStringOverloads(strings, std::make_index_sequence<kMaxFormatArguments + 1>{});

    r.enumeration<QKLanguage>("QKLanguage", {{"CN", QKLanguage::CN}});
    auto i18n = r.beginClass<I18NManager>("I18NManager");
    // Enable is read through a lambda at the time a script asks for it, while Languages and
    // LocalizationFolder are copied into strings once, at registration.
    bindPlainSingleton(i18n)
        .staticProperty("Enable", [] { return I18NManager::Enable; })
        .constant("Languages", std::string(I18NManager::Languages))
        .constant("LocalizationFolder", std::string(I18NManager::LocalizationFolder))
        .property("CurrentLanguage", &I18NManager::CurrentLanguage)
        .method("Init", &I18NManager::Init)
        .method("SwitchLang", &I18NManager::SwitchLang)
        .method("Reset", &I18NManager::Reset)
        .method("GetText", &I18NManager::GetText)
        .method("GetUGUIFont", &I18NManager::GetUGUIFont);

    // Each getter returns its field by value, so a script gets copies and no reference into the
    // row; no setters are given.
    r.beginClass<CRICPK>("CRICPK")
        .property("id", [](const CRICPK& row) { return row.id; })
        .property("desc", [](const CRICPK& row) { return row.desc; })
        .property("cpkName", [](const CRICPK& row) { return row.cpkName; })
        .property("package", [](const CRICPK& row) { return row.package; });
    r.beginClass<ExcelUtils>("ExcelUtils").staticFunction("GetCRICPKByID", &ExcelUtils::GetCRICPKByID);
}
