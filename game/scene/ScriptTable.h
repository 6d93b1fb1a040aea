#pragma once
// Script tables as the battle objects use them: a held reference to the table, and a reader that
// takes the fields an object is set up from, each of the type the battle expects. Main thread only.
#include <lua.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/lua/LuaRef.h"

namespace engine {
class Transform;
}

namespace Fishing {

class ScriptTable {
public:
    ScriptTable() = default;
    // The table at idx of L, or an empty reference for nil. Any thread of the state will do.
    ScriptTable(lua_State* L, int idx);
    // A global table of the state by name; empty when there is none.
    static ScriptTable global(lua_State* L, const char* name);

    bool valid() const { return table_.valid(); }
    explicit operator bool() const { return valid(); }
    const engine::lua::LuaTable& table() const { return table_; }
    void Dispose() noexcept;
    // The main thread of the table's state while it is open; null otherwise.
    lua_State* state() const;

private:
    engine::lua::LuaTable table_;
    std::weak_ptr<engine::lua::detail::CoreBase> core_;
};

// Reads the fields of one table that sits on the stack. Readers of sub-tables push them above it, so
// the caller restores the stack once it is done (engine::lua::detail::StackGuard). A missing field or
// one of another type throws std::runtime_error naming its path ("LFish.fishPathData[2].type").
class FieldReader {
public:
    // Pushes the table; `name` stands for it in messages.
    FieldReader(lua_State* L, const ScriptTable& table, std::string name);

    int integer(std::string_view key) const;
    // Nothing when the field is missing or not a number.
    std::optional<int> optionalInteger(std::string_view key) const;
    float number(std::string_view key) const;
    // nil reads as false, as in Lua.
    bool boolean(std::string_view key) const;
    // A Vector2, or a table with numbers "x" and "y".
    engine::Vector2 vector2(std::string_view key) const;
    // A live transform.
    engine::Transform* transform(std::string_view key) const;
    FieldReader table(std::string_view key) const;
    // Raw length of the array part.
    std::size_t length() const;
    // Array element i (1-based) as a table.
    FieldReader item(std::size_t i) const;
    // The array of key, each element as an integer.
    std::vector<int> integers(std::string_view key) const;

private:
    FieldReader(lua_State* L, int idx, std::string path) : L_(L), idx_(idx), path_(std::move(path)) {}
    // Pushes t[key]; missing fields and failing metamethods give nil.
    void push(std::string_view key) const;
    std::string pathOf(std::string_view key) const;
    [[noreturn]] void fail(const std::string& path, std::string_view expected, int idx) const;
    int toInteger(int idx, const std::string& path) const;

    lua_State* L_;
    int idx_;
    std::string path_;
};

}  // namespace Fishing

namespace engine::lua {
template <>
struct Stack<Fishing::ScriptTable> {
    static void push(lua_State* L, const Fishing::ScriptTable& t) { t.table().push(L); }
    static bool is(lua_State* L, int idx, bool) { return lua_isnoneornil(L, idx) || lua_istable(L, idx); }
    static Fishing::ScriptTable get(lua_State* L, int idx) {
        if (!lua_isnoneornil(L, idx) && !lua_istable(L, idx)) detail::typeError(L, idx, "table");
        return Fishing::ScriptTable(L, idx);
    }
};
}  // namespace engine::lua
