/*
 * Calls two script functions and converts their answers into C++ values with strict range checks.
 * The pool summary goes through a table handle whose fields are copied off the Lua stack one at a
 * time, while the memory tier is a single number. Conversion helpers report trouble by throwing,
 * and the two public readers catch this and answer with an unavailable snapshot or an empty
 * optional. Code that touches the stack notes its height first and restores it afterwards.
 */
#include "diagnostics/recorder/RuntimePoolMetricsReader.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "client/core/lua/LuaScriptManager.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace {
using engine::lua::LuaRef;
using engine::lua::LuaTable;

// The running Lua state, or null.
engine::lua::LuaState* runningLua() {
    // The checks run in this order so that the host is fetched only if it exists and its state
    // only once Lua is initialised. A closed state counts as none, leaving callers a single null
    // test.
    if (!LuaScriptManager::HasInstance()) return nullptr;
    auto& host = LuaScriptManager::Instance();
    if (!host.bInitedLua()) return nullptr;
    auto* state = host.LuaState();
    return state && !state->closed() ? state : nullptr;
}

// A copy of one Lua value that stays usable after the stack is restored. The type says which
// member to read; the others keep their defaults.
struct FieldValue {
    int type = LUA_TNIL;
    double number = 0;
    bool isInteger = false;
    lua_Integer integer = 0;
    std::string text;
    bool boolean = false;
};

FieldValue readField(const LuaTable& table, std::string_view key) {
    FieldValue v;
    lua_State* L = runningLua() ? runningLua()->L() : nullptr;
    if (!L || !table.valid()) throw std::invalid_argument("no table");
    const int top = lua_gettop(L);
    // Two slots are used: one for the table and one for the key, which the lookup replaces with
    // the value.
    if (!lua_checkstack(L, 4)) throw std::invalid_argument("Lua stack full");
    table.push(L);
    lua_pushlstring(L, key.data(), key.size());
    // The raw lookup bypasses metamethods, so reading a field runs no script code. A field
    // supplied only through __index reads as nil.
    lua_rawget(L, -2);
    v.type = lua_type(L, -1);
    // Tests the actual type, because lua_isnumber would also accept a string such as "12", which
    // has its own branch below.
    if (v.type == LUA_TNUMBER) {
        v.isInteger = lua_isinteger(L, -1) != 0;
        // Kept apart from the double, which cannot hold every 64-bit integer: 9007199254740993
        // would come back as 9007199254740992.
        if (v.isInteger) v.integer = lua_tointeger(L, -1);
        v.number = lua_tonumber(L, -1);
    } else if (v.type == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // Copied by length, since the pointer belongs to Lua and the text may contain zero bytes.
        v.text.assign(s, n);
    } else if (v.type == LUA_TBOOLEAN) {
        v.boolean = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return v;
}

[[noreturn]] void refuse(std::string_view key) {
    throw std::invalid_argument("pool metric '" + std::string(key) + "' does not convert");
}

int64_t toLong(double d, std::string_view key) {
    if (!std::isfinite(d)) refuse(key);
    const double r = RAZoro::Orbit::Tools::Strings::RoundHalfToEven(d);
    // The upper bound is excluded because 2^63 is one more than int64_t can hold, while -2^63 fits
    // exactly. Casting a value outside this range would be undefined.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) refuse(key);
    return static_cast<int64_t>(r);
}
}  // namespace

int64_t RuntimePoolMetricsReader::ReadLong(const LuaTable& table, std::string_view key) {
    const FieldValue v = readField(table, key);
    switch (v.type) {
        case LUA_TNIL:
            return 0;
        case LUA_TBOOLEAN:
            return v.boolean ? 1 : 0;
        case LUA_TNUMBER:
            return v.isInteger ? static_cast<int64_t>(v.integer) : toLong(v.number, key);
        case LUA_TSTRING: {
            int64_t out = 0;
            const char* b = v.text.data();
            const char* e = b + v.text.size();
            // from_chars accepts a minus sign but no plus, so a leading plus is skipped: "+42"
            // gives 42.
            if (b != e && *b == '+') ++b;
            auto [p, ec] = std::from_chars(b, e, out);
            // The whole text must be used up, so "12px" and "3.5" are refused, as are an empty
            // string and a lone "+".
            if (ec != std::errc() || p != e || b == e) refuse(key);
            return out;
        }
        default:
            refuse(key);
    }
}

double RuntimePoolMetricsReader::ReadDouble(const LuaTable& table, std::string_view key) {
    const FieldValue v = readField(table, key);
    switch (v.type) {
        case LUA_TNIL:
            return 0;
        case LUA_TBOOLEAN:
            return v.boolean ? 1 : 0;
        case LUA_TNUMBER:
            // Passed on as it is, without the rounding and range test that ReadLong applies.
            return v.number;
        case LUA_TSTRING: {
            double out = 0;
            const char* b = v.text.data();
            const char* e = b + v.text.size();
            if (b != e && *b == '+') ++b;
            auto [p, ec] = std::from_chars(b, e, out);
            if (ec != std::errc() || p != e || b == e) refuse(key);
            return out;
        }
        default:
            refuse(key);
    }
}

RuntimePoolMetricsReader::Snapshot RuntimePoolMetricsReader::Read() {
    try {
        if (!runningLua()) return {};
        const LuaRef result = LuaScriptManager::Instance().Invoke<LuaRef>(SummaryFunction);
        if (!result.valid() || result.type() != LUA_TTABLE) return {};
        lua_State* L = runningLua()->L();
        const int top = lua_gettop(L);
        result.push(L);
        const LuaTable table(L, -1);
        // The table handle is used after its stack slot is gone, so it must hold its own reference
        // to the table.
        lua_settop(L, top);
        Snapshot s;
        s.PoolLoader3dCurSize = ReadLong(table, "poolLoader3dCurSize");
        s.PoolLoader3dResourceCount = ReadLong(table, "poolLoader3dResourceCount");
        s.PoolLoader3dMaxReached = ReadLong(table, "poolLoader3dMaxReached");
        s.PoolLoader3dExpireTotal = ReadLong(table, "poolLoader3dExpireTotal");
        s.PoolLoader3dOverflowTotal = ReadLong(table, "poolLoader3dOverflowTotal");
        s.PoolLoader3dHitRate = ReadDouble(table, "poolLoader3dHitRate");
        s.PoolResCurSize = ReadLong(table, "poolResCurSize");
        s.PoolObjCurSize = ReadLong(table, "poolObjCurSize");
        // Set last, once all eight fields have converted. A throw on the way discards the partly
        // filled snapshot.
        s.Available = true;
        return s;
    } catch (...) {
        return {};
    }
}

std::optional<int32_t> RuntimePoolMetricsReader::ReadMemoryLevel() {
    try {
        if (!runningLua()) return std::nullopt;
        const LuaRef result = LuaScriptManager::Instance().Invoke<LuaRef>(MemoryLevelFunction);
        // A missing function answers no value: the tier then counts as 0.
        if (!result.valid() || result.type() == LUA_TNIL) return 0;
        // Only a real number will do here; a numeric string, which ReadLong would parse, gives no
        // value.
        if (result.type() != LUA_TNUMBER) return std::nullopt;
        lua_State* L = runningLua()->L();
        const int top = lua_gettop(L);
        result.push(L);
        const double d = lua_tonumber(L, -1);
        lua_settop(L, top);
        if (!std::isfinite(d)) return std::nullopt;
        const double r = RAZoro::Orbit::Tools::Strings::RoundHalfToEven(d);
        // Both limits are included because a double holds them exactly. The test follows the
        // rounding, so 2147483647.4 becomes 2147483647 and passes.
        if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
        return static_cast<int32_t>(r);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace ROZazuvi
