/*
 * Runs Lua functions as engine coroutines and adds the functions that start, pause and stop them
 * to Lua's coroutine table. startThunk moves a function and its arguments onto a new Lua thread
 * and has the host start runRoutine, which resumes that thread, reads what it yielded, waits
 * accordingly and resumes again. The wait functions reach runRoutine through the three values that
 * yieldWait yields. Core::routines maps a Lua thread to its engine coroutine, so that stopThunk
 * and LuaState::Close can find it.
 */
#include "engine/lua/LuaRoutines.h"

#include "engine/core/Routine.h"
#include "engine/lua/LuaCore.h"

namespace engine::lua {

namespace detail {
// A result read for its truth, as Lua's `if` reads it.
struct Truthy {
    bool value = false;
};
}  // namespace detail

// Accepts every type, so a condition that returns nil or a number is no type error: nil and false
// read as false, while 0 reads as true.
template <>
struct Stack<detail::Truthy> {
    static bool is(lua_State*, int, bool) { return true; }
    static detail::Truthy get(lua_State* L, int idx) { return {lua_toboolean(L, idx) != 0}; }
};

namespace detail {
namespace {

enum WaitKind : lua_Integer { kFrames = 1, kSeconds = 2, kUntil = 3 };
// Marks the values our wait functions yield, so that a plain yield still reads as "next frame".
char waitMarker;

// Releases the coroutine and forgets the routine, however the routine ends.
struct RoutineGuard {
    std::weak_ptr<CoreBase> core;
    int ref;
    lua_State* co;
    ~RoutineGuard() {
        auto locked = core.lock();
        // A closed state has no registry left to release into.
        if (!locked || !locked->open()) return;
        auto& c = static_cast<Core&>(*locked);
        c.routines.erase(co);
        luaL_unref(c.L, LUA_REGISTRYINDEX, ref);
    }
};

Routine runRoutine(std::weak_ptr<CoreBase> weak, int ref, lua_State* co, int nargs) {
    RoutineGuard guard{weak, ref, co};
    for (;;) {
        lua_Integer kind = kFrames, frames = 1;
        double seconds = 0;
        LuaFunction until;
        {
            // The lock ends with this block, before any co_await, so a waiting routine does not
            // keep the core alive.
            auto locked = weak.lock();
            if (!locked || !locked->open()) co_return;
            auto& c = static_cast<Core&>(*locked);
            lua_State* from = c.running ? c.running : c.L;
            // One routine can start another while it runs, so the outer thread is remembered and
            // put back after the resume.
            lua_State* outer = c.running;
            c.running = co;
            int nres = 0;
            int status = lua_resume(co, from, nargs, &nres);
            c.running = outer;
            // Only the first resume passes the arguments; later ones pass nothing, so the wait
            // functions return no values to Lua.
            nargs = 0;
            if (status == LUA_OK) co_return;
            if (status != LUA_YIELD) {
                const char* msg = lua_tostring(co, -1);
                std::string message = msg ? msg : "(error object is not a string)";
                luaL_traceback(c.L, co, nullptr, 0);
                std::string traceback = lua_tostring(c.L, -1);
                lua_pop(c.L, 1);
                throw LuaException(std::move(message), std::move(traceback));
            }
            // With 5 values on the stack and 3 of them yielded, first is 3: the marker is at 3,
            // the kind at 4 and the value at 5.
            int first = lua_gettop(co) - nres + 1;
            if (nres >= 3 && lua_touserdata(co, first) == &waitMarker) {
                kind = lua_tointeger(co, first + 1);
                if (kind == kFrames) frames = lua_tointeger(co, first + 2);
                if (kind == kSeconds) seconds = lua_tonumber(co, first + 2);
                if (kind == kUntil) until = LuaFunction(co, first + 2);
            }
            lua_pop(co, nres);
        }
        if (kind == kSeconds) {
            co_await waitSeconds(seconds);
        } else if (kind == kUntil) {
            // An error in the condition is kept and ends the wait, then is rethrown here, so it
            // ends the routine as an error in its body would.
            std::exception_ptr error;
            co_await waitUntil([&until, &error] {
                try {
                    return !until.valid() || until.Invoke<Truthy>().value;
                } catch (...) {
                    error = std::current_exception();
                    return true;
                }
            });
            if (error) std::rethrow_exception(error);
        } else {
            for (lua_Integer i = 0; i < frames; ++i) co_await nextFrame();
        }
    }
}

int startThunk(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    Core& c = coreRef(L);
    Behaviour* host = c.routineHost.get();
    if (!host) return luaL_error(L, "coroutine.start: the routine host is gone");
    int n = lua_gettop(L);
    lua_State* co = lua_newthread(L);
    for (int i = 1; i <= n; ++i) lua_pushvalue(L, i);
    // For start(fn, a, b), n is 3: all three values move to the new thread, and nargs is 2 because
    // the function does not count.
    lua_xmove(L, co, n);
    lua_pushvalue(L, -1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    int r = catchAll(L, [&] {
        Coroutine routine = host->StartCoroutine(runRoutine(c.weak_from_this(), ref, co, n - 1));
        // A function that finished without waiting must stay out of the map: its guard has already
        // run, so nothing would erase the entry.
        if (routine.running()) c.routines[co] = routine;
        return 1;
    });
    return r < 0 ? lua_error(L) : 1;
}

int stopThunk(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    Core& c = coreRef(L);
    auto it = co ? c.routines.find(co) : c.routines.end();
    if (it == c.routines.end()) return 0;
    // A copy, because stopping can run RoutineGuard, which erases the map entry.
    Coroutine routine = it->second;
    if (Behaviour* host = c.routineHost.get()) host->StopCoroutine(routine);
    return 0;
}

// Expects the value alone on the stack, which is why the callers clear it first.
int yieldWait(lua_State* L, WaitKind kind) {
    lua_pushlightuserdata(L, &waitMarker);
    lua_pushinteger(L, kind);
    lua_rotate(L, -3, 2);  // marker, kind, value
    return lua_yield(L, 3);
}

int waitThunk(lua_State* L) {
    lua_Number seconds = luaL_checknumber(L, 1);
    lua_settop(L, 0);
    lua_pushnumber(L, seconds);
    return yieldWait(L, kSeconds);
}

int stepThunk(lua_State* L) {
    lua_Integer frames = luaL_optinteger(L, 1, 1);
    lua_settop(L, 0);
    lua_pushinteger(L, frames < 1 ? 1 : frames);
    return yieldWait(L, kFrames);
}

int waitUntilThunk(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    return yieldWait(L, kUntil);
}
}  // namespace

void openRoutines(Core& c) {
    static const luaL_Reg functions[] = {{"start", startThunk},         {"stop", stopThunk},
                                         {"wait", waitThunk},           {"step", stepThunk},
                                         {"waitUntil", waitUntilThunk}, {nullptr, nullptr}};
    lua_State* L = c.L;
    if (lua_getglobal(L, "coroutine") != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "coroutine");
    }
    luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
}

}  // namespace detail

void RegisterRoutines(LuaState& state, Behaviour* host) {
    detail::Core& c = state.core();
    if (!c.open()) return;
    c.routineHost = host;
    detail::openRoutines(c);
}

}  // namespace engine::lua
