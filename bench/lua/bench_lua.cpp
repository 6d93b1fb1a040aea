// Our binding layer against the same work written directly on the Lua C API, side by side:
//   Method*:      a C++ method called from a Lua loop (1000 calls per iteration)
//   DottedCall*:  a dotted global Lua function ("Game.Tick") called from C++
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/lua/Bind.h"
#include "engine/lua/LuaState.h"

namespace {

struct Counter {
    std::int64_t total = 0;
    std::int64_t Add(std::int64_t n) { return total += n; }
};

// The same class, with a property beside the method (instances then look members up through a function).
struct PropCounter {
    std::int64_t total = 0;
    std::int64_t Add(std::int64_t n) { return total += n; }
};

constexpr int kCallsPerLoop = 1000;
constexpr const char* kLoop = R"lua(
    function loop(c, n)
        for i = 1, n do c:Add(i) end
    end
    Game = { ticks = 0 }
    function Game.Tick(dt) Game.ticks = Game.ticks + 1 end
)lua";

// --- the raw C API version of Counter ---
constexpr const char* kRawCounter = "RawCounter";
constexpr const char* kRawPropCounter = "RawPropCounter";

int rawAdd(lua_State* L) {
    auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, kRawCounter));
    lua_pushinteger(L, c->Add(luaL_checkinteger(L, 2)));
    return 1;
}

int rawPropAdd(lua_State* L) {
    auto* c = *static_cast<PropCounter**>(luaL_checkudata(L, 1, kRawPropCounter));
    lua_pushinteger(L, c->Add(luaL_checkinteger(L, 2)));
    return 1;
}

// Methods first, then the property.
int rawPropIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    const char* key = lua_tostring(L, 2);
    if (key && std::string_view(key) == "total") {
        auto* c = *static_cast<PropCounter**>(luaL_checkudata(L, 1, kRawPropCounter));
        lua_pushinteger(L, c->total);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

void pushRawCounter(lua_State* L, Counter* c) {
    *static_cast<Counter**>(lua_newuserdatauv(L, sizeof(Counter*), 0)) = c;
    if (luaL_newmetatable(L, kRawCounter)) {
        lua_newtable(L);
        lua_pushcfunction(L, rawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

void pushRawPropCounter(lua_State* L, PropCounter* c) {
    *static_cast<PropCounter**>(lua_newuserdatauv(L, sizeof(PropCounter*), 0)) = c;
    if (luaL_newmetatable(L, kRawPropCounter)) {
        lua_newtable(L);
        lua_pushcfunction(L, rawPropAdd);
        lua_setfield(L, -2, "Add");
        lua_pushcclosure(L, rawPropIndex, 1);
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

struct Bench {
    Bench() {
        lua.OpenLibs();
        lua.Bind();
        lua.DoString(kLoop);
    }
    engine::lua::LuaState lua;
};

// Runs loop(c, kCallsPerLoop) with the object on top of the stack.
void runLoop(benchmark::State& state, lua_State* L) {
    int obj = lua_gettop(L);
    for (auto _ : state) {
        lua_getglobal(L, "loop");
        lua_pushvalue(L, obj);
        lua_pushinteger(L, kCallsPerLoop);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
    lua_settop(L, obj - 1);
}

void MethodBinding(benchmark::State& state) {
    Bench b;
    Counter c;
    lua_State* L = b.lua.L();
    engine::lua::Stack<Counter*>::push(L, &c);
    runLoop(state, L);
    benchmark::DoNotOptimize(c.total);
}

void MethodRawCApi(benchmark::State& state) {
    Bench b;
    Counter c;
    lua_State* L = b.lua.L();
    pushRawCounter(L, &c);
    runLoop(state, L);
    benchmark::DoNotOptimize(c.total);
}

void MethodWithPropertiesBinding(benchmark::State& state) {
    Bench b;
    PropCounter c;
    lua_State* L = b.lua.L();
    engine::lua::Stack<PropCounter*>::push(L, &c);
    runLoop(state, L);
    benchmark::DoNotOptimize(c.total);
}

void MethodWithPropertiesRawCApi(benchmark::State& state) {
    Bench b;
    PropCounter c;
    lua_State* L = b.lua.L();
    pushRawPropCounter(L, &c);
    runLoop(state, L);
    benchmark::DoNotOptimize(c.total);
}

void DottedCallBinding(benchmark::State& state) {
    Bench b;
    for (auto _ : state) b.lua.Call("Game.Tick", 0.02f);
}

void DottedCallRawCApi(benchmark::State& state) {
    Bench b;
    lua_State* L = b.lua.L();
    for (auto _ : state) {
        lua_getglobal(L, "Game");
        lua_getfield(L, -1, "Tick");
        lua_pushnumber(L, 0.02f);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
}

// The raw C API doing what our path guarantees: a message handler for the traceback, and lookups that
// cannot raise (raw gets; a failing __index would otherwise escape unprotected and abort).
int tracebackHandler(lua_State* L) {
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

void DottedCallRawCApiSameGuarantees(benchmark::State& state) {
    Bench b;
    lua_State* L = b.lua.L();
    for (auto _ : state) {
        int top = lua_gettop(L);
        lua_pushcfunction(L, tracebackHandler);
        lua_pushglobaltable(L);
        lua_pushstring(L, "Game");
        if (lua_rawget(L, -2) == LUA_TTABLE) {
            lua_pushstring(L, "Tick");
            if (lua_rawget(L, -2) == LUA_TFUNCTION) {
                lua_pushnumber(L, 0.02f);
                if (lua_pcall(L, 1, 0, top + 1) != LUA_OK) {
                    state.SkipWithError(lua_tostring(L, -1));
                    break;
                }
            }
        }
        lua_settop(L, top);
    }
}

// For comparison: a function reference held by C++ (no name lookup at all).
void FunctionRefBinding(benchmark::State& state) {
    Bench b;
    engine::lua::LuaFunction tick = b.lua.GetFunction("Game.Tick");
    for (auto _ : state) tick.Call(0.02f);
}

}  // namespace

FISH_LUA_BINDINGS(Bench) {
    r.beginClass<Counter>("BenchCounter").method("Add", &Counter::Add);
    r.beginClass<PropCounter>("BenchPropCounter")
        .method("Add", &PropCounter::Add)
        .property("total", &PropCounter::total);
}

BENCHMARK(MethodBinding);
BENCHMARK(MethodRawCApi);
BENCHMARK(MethodWithPropertiesBinding);
BENCHMARK(MethodWithPropertiesRawCApi);
BENCHMARK(DottedCallBinding);
BENCHMARK(DottedCallRawCApi);
BENCHMARK(DottedCallRawCApiSameGuarantees);
BENCHMARK(FunctionRefBinding);

BENCHMARK_MAIN();
