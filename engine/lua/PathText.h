#pragma once
// Texts from scripts that become file paths (files, folders, resource, bundle, package and timeline
// names). The file system reads a name only up to a NUL byte, so "a.json\0.txt" would be checked as
// one name and opened as another: a text holding one is refused before the member runs.
//
//   PathText        refused the way loaders fail: the error is logged, and the member does nothing
//                   and gives false (a boolean result), the empty text (a text result) or nil.
//   StrictPathText  refused with an argument error, for members that hand their failures to the
//                   caller.
//
// Both pass on as the text (const std::string&).
#include <lua.hpp>

#include <string>
#include <string_view>

#include "engine/lua/Stack.h"

namespace engine::lua {

inline constexpr const char* kNulPathProblem = "a path with a NUL byte is refused";

inline bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

struct PathText {
    std::string value;
    bool refused = false;
    operator const std::string&() const { return value; }
};

struct StrictPathText {
    std::string value;
    operator const std::string&() const { return value; }
};

template <>
struct Stack<PathText> {
    static void push(lua_State* L, const PathText& v) { Stack<std::string>::push(L, v.value); }
    static bool is(lua_State* L, int idx, bool strict) { return Stack<std::string_view>::is(L, idx, strict); }
    static PathText get(lua_State* L, int idx) {
        std::string text = Stack<std::string>::get(L, idx);
        const bool refused = holdsNul(text);
        return {std::move(text), refused};
    }
};

template <>
struct Stack<StrictPathText> {
    static void push(lua_State* L, const StrictPathText& v) { Stack<std::string>::push(L, v.value); }
    static bool is(lua_State* L, int idx, bool strict) { return Stack<std::string_view>::is(L, idx, strict); }
    static StrictPathText get(lua_State* L, int idx) {
        std::string text = Stack<std::string>::get(L, idx);
        if (holdsNul(text)) throw detail::ConversionError{kNulPathProblem};
        return {std::move(text)};
    }
};

namespace detail {
// Logs the refusal of a PathText argument of `member`.
void logRefusedPath(const std::string& member);
}  // namespace detail

}  // namespace engine::lua
