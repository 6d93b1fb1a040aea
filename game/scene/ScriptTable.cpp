/*
 * Carries Lua tables into C++ set-up code: a held table reference that can tell whether its state
 * is still open, and a reader that takes typed fields through the Lua stack. The reader keeps an
 * absolute stack index; a field read pushes the value, checks its type, converts it and pops it.
 * Readers for nested tables leave their table on the stack above the parent's. A failed check
 * throws with the full path of the field and pops nothing, so the caller has to restore the stack.
 */
#include "game/scene/ScriptTable.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/Transform.h"
#include "engine/lua/Stack.h"

namespace Fishing {

namespace lua = engine::lua;

ScriptTable::ScriptTable(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return;
    table_ = lua::LuaTable(L, idx);
    // Held weakly, so a reference that outlives its state does not keep it alive; state() locks it
    // to find out.
    core_ = lua::detail::weakCoreOf(L);
}

ScriptTable ScriptTable::global(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    // The reference is taken while the value is still on the stack, since index -1 means something
    // else after the pop. A global that is not a table gives an empty reference.
    ScriptTable t = lua_istable(L, -1) ? ScriptTable(L, -1) : ScriptTable();
    lua_pop(L, 1);
    return t;
}

void ScriptTable::Dispose() noexcept {
    table_.Dispose();
    core_.reset();
}

lua_State* ScriptTable::state() const {
    if (!table_.valid()) return nullptr;
    auto c = core_.lock();
    // Two checks: the core may be gone already, or still exist with its state closed.
    return c && c->open() ? c->L : nullptr;
}

FieldReader::FieldReader(lua_State* L, const ScriptTable& table, std::string name)
    : L_(L), path_(std::move(name)) {
    if (!lua_checkstack(L_, 4)) throw std::runtime_error("Lua stack overflow");
    table.table().push(L_);
    // An absolute index, because -1 would shift with the values that later reads push.
    idx_ = lua_gettop(L_);
    if (!lua_istable(L_, idx_)) fail(path_, "table", idx_);
}

void FieldReader::push(std::string_view key) const {
    if (!lua_checkstack(L_, 4)) throw std::runtime_error("Lua stack overflow");
    lua::detail::pushField(L_, idx_, key);
}

std::string FieldReader::pathOf(std::string_view key) const {
    return path_ + "." + std::string(key);
}

void FieldReader::fail(const std::string& path, std::string_view expected, int idx) const {
    std::string got = lua_isnoneornil(L_, idx) ? "nothing" : luaL_typename(L_, idx);
    throw std::runtime_error(path + ": " + std::string(expected) + " expected, got " + got);
}

int FieldReader::toInteger(int idx, const std::string& path) const {
    // The type is tested exactly, as lua_isnumber would also accept a string such as "5".
    if (lua_type(L_, idx) != LUA_TNUMBER) fail(path, "number", idx);
    double v = lua_isinteger(L_, idx) ? static_cast<double>(lua_tointeger(L_, idx)) : lua_tonumber(L_, idx);
    // Fractions are cut off; what does not fit an int is refused.
    if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        fail(path, "integer", idx);
    return static_cast<int>(v);
}

int FieldReader::integer(std::string_view key) const {
    push(key);
    int v = toInteger(-1, pathOf(key));
    lua_pop(L_, 1);
    return v;
}

std::optional<int> FieldReader::optionalInteger(std::string_view key) const {
    push(key);
    std::optional<int> v;
    if (lua_type(L_, -1) == LUA_TNUMBER) {
        double d = lua_tonumber(L_, -1);
        // A number that is infinite, NaN or too large also reads as nothing here, where integer()
        // would throw.
        if (std::isfinite(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            v = static_cast<int>(d);
    }
    lua_pop(L_, 1);
    return v;
}

float FieldReader::number(std::string_view key) const {
    push(key);
    if (lua_type(L_, -1) != LUA_TNUMBER) fail(pathOf(key), "number", -1);
    float v = static_cast<float>(lua_tonumber(L_, -1));
    lua_pop(L_, 1);
    return v;
}

bool FieldReader::boolean(std::string_view key) const {
    push(key);
    int t = lua_type(L_, -1);
    // Lua counts 0 and "" as true, so other types are refused rather than converted.
    if (t != LUA_TBOOLEAN && t != LUA_TNIL) fail(pathOf(key), "boolean", -1);
    bool v = lua_toboolean(L_, -1) != 0;
    lua_pop(L_, 1);
    return v;
}

engine::Vector2 FieldReader::vector2(std::string_view key) const {
    push(key);
    engine::Vector2 v;
    if (lua::Stack<engine::Vector2>::is(L_, -1, false)) {
        v = lua::Stack<engine::Vector2>::get(L_, -1);
    } else if (lua_istable(L_, -1)) {
        // Reads the table in the slot it already occupies and pushes no second copy, so the single
        // pop below balances both branches.
        FieldReader inner(L_, lua_gettop(L_), pathOf(key));
        v = {inner.number("x"), inner.number("y")};
    } else {
        fail(pathOf(key), "Vector2", -1);
    }
    lua_pop(L_, 1);
    return v;
}

engine::Transform* FieldReader::transform(std::string_view key) const {
    push(key);
    engine::Transform* t = nullptr;
    if (!lua_isnil(L_, -1) && lua::Stack<engine::Transform*>::is(L_, -1, false))
        t = lua::Stack<engine::Transform*>::get(L_, -1);
    if (!t) fail(pathOf(key), "live Transform", -1);
    lua_pop(L_, 1);
    return t;
}

FieldReader FieldReader::table(std::string_view key) const {
    push(key);
    if (!lua_istable(L_, -1)) fail(pathOf(key), "table", -1);
    // The sub-table stays on the stack because the returned reader refers to its slot; popping it
    // would leave that reader on another value.
    return FieldReader(L_, lua_gettop(L_), pathOf(key));
}

std::size_t FieldReader::length() const {
    return lua_rawlen(L_, idx_);
}

FieldReader FieldReader::item(std::size_t i) const {
    if (!lua_checkstack(L_, 4)) throw std::runtime_error("Lua stack overflow");
    // Raw access, matching the raw length from length(); an index past the end gives nil and fails
    // as "nothing".
    lua_rawgeti(L_, idx_, static_cast<lua_Integer>(i));
    std::string path = path_ + "[" + std::to_string(i) + "]";
    if (!lua_istable(L_, -1)) fail(path, "table", -1);
    return FieldReader(L_, lua_gettop(L_), std::move(path));
}

std::vector<int> FieldReader::integers(std::string_view key) const {
    FieldReader list = table(key);
    std::vector<int> out;
    std::size_t n = list.length();
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        // Elements are popped one by one, so a long list needs only one slot beyond its own. An
        // empty list gives an empty vector.
        lua_rawgeti(L_, list.idx_, static_cast<lua_Integer>(i));
        out.push_back(toInteger(-1, list.path_ + "[" + std::to_string(i) + "]"));
        lua_pop(L_, 1);
    }
    lua_pop(L_, 1);  // the list
    return out;
}

}  // namespace Fishing
