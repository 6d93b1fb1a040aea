#pragma once
// References from C++ to Lua values (functions, tables, anything). A reference keeps its value alive
// until it is disposed or destroyed; it outlives its state safely (it then tests invalid). References are
// released on the main thread; dropping one on another thread queues the release for the next frame.
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/lua/LuaException.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

namespace detail {
// The part of a state's record that the call templates need.
struct CoreBase {
    lua_State* L = nullptr;
    bool closing = false;
    std::thread::id mainThread;
    std::string lastTraceback;  // written by the message handler of a failed call
    bool open() const { return L != nullptr && !closing; }
};

CoreBase* coreOf(lua_State* L);
std::weak_ptr<CoreBase> weakCoreOf(lua_State* L);
void releaseRef(const std::weak_ptr<CoreBase>& core, std::thread::id owner, int ref) noexcept;
// Message handler of our protected calls: keeps the traceback beside the message.
int messageHandler(lua_State* L);
// The failed call's error as an exception (the stack is restored by the caller's guard).
[[noreturn]] void throwCallError(CoreBase& c);
void logBadResult(lua_State* L, int idx, std::string_view what);
// Pushes t[key] for the table (or other value) at idx without letting a failing metamethod escape:
// missing or failing lookups give nil.
void pushField(lua_State* L, int idx, std::string_view key);

// Room for n more values above `top`. Lua guarantees LUA_MINSTACK slots to every C function (and to
// the main thread's base); beyond that it must be asked for.
inline void reserveStack(lua_State* L, int top, int n) {
    if (top + n > LUA_MINSTACK && !lua_checkstack(L, n)) throw LuaException("Lua stack overflow", "");
}

struct StackGuard {
    lua_State* L;
    int top;
    ~StackGuard() { lua_settop(L, top); }
};

template <class... A>
void pushAll([[maybe_unused]] lua_State* L, const A&... args) {
    (Stack<std::decay_t<A>>::push(L, args), ...);
}

// Stack (base+1 = message handler, function, arguments) -> results.
inline void protectedCall(CoreBase& c, int base, int nargs, int nresults) {
    c.lastTraceback.clear();
    if (lua_pcall(c.L, nargs, nresults, base + 1) != LUA_OK) throwCallError(c);
}

// The first result as R: R's default for nil or a value that does not convert (logged).
template <class R>
R resultAt(lua_State* L, int idx, std::string_view what) {
    if (lua_isnoneornil(L, idx)) return R{};
    if (Stack<R>::is(L, idx, false)) {
        try {
            return Stack<R>::get(L, idx);
        } catch (const ConversionError&) {
        }
    }
    logBadResult(L, idx, what);
    return R{};
}
}  // namespace detail

class LuaRef {
public:
    LuaRef() = default;
    // A reference to the value at idx of L (nil gives an empty reference).
    LuaRef(lua_State* L, int idx);
    LuaRef(const LuaRef& other);
    LuaRef& operator=(const LuaRef& other);
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(LuaRef&& other) noexcept;
    ~LuaRef() { Dispose(); }

    // Holds a value and its state is open.
    bool valid() const;
    explicit operator bool() const { return valid(); }
    void Dispose() noexcept;
    // Pushes the value (nil when invalid); false when invalid.
    bool push(lua_State* L) const;
    int type() const;
    // Same Lua value (raw equality); two invalid references are equal.
    friend bool operator==(const LuaRef& a, const LuaRef& b);

protected:
    std::shared_ptr<detail::CoreBase> lockOpen() const;

    std::weak_ptr<detail::CoreBase> core_;
    int ref_ = LUA_NOREF;
    std::thread::id owner_;
};

class LuaFunction : public LuaRef {
public:
    using LuaRef::LuaRef;

    // Calls with the arguments; false when the reference is invalid. Lua errors throw LuaException.
    template <class... A>
    bool Call(const A&... args) const {
        auto c = lockOpen();
        if (!c) return false;
        lua_State* L = c->L;
        detail::StackGuard guard{L, lua_gettop(L)};
        detail::reserveStack(L, guard.top, static_cast<int>(sizeof...(A)) + 4);
        lua_pushcfunction(L, detail::messageHandler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        detail::pushAll(L, args...);
        detail::protectedCall(*c, guard.top, static_cast<int>(sizeof...(A)), 0);
        return true;
    }

    // The first result as R; R's default when the reference is invalid.
    template <class R, class... A>
    R Invoke(const A&... args) const {
        auto c = lockOpen();
        if (!c) return R{};
        lua_State* L = c->L;
        detail::StackGuard guard{L, lua_gettop(L)};
        detail::reserveStack(L, guard.top, static_cast<int>(sizeof...(A)) + 4);
        lua_pushcfunction(L, detail::messageHandler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        detail::pushAll(L, args...);
        detail::protectedCall(*c, guard.top, static_cast<int>(sizeof...(A)), 1);
        return detail::resultAt<R>(L, -1, "function result");
    }
};

class LuaTable : public LuaRef {
public:
    using LuaRef::LuaRef;

    // Field as T; T's default when missing or of another type.
    template <class T>
    T get(std::string_view key) const {
        auto c = lockOpen();
        if (!c) return T{};
        lua_State* L = c->L;
        detail::StackGuard guard{L, lua_gettop(L)};
        detail::reserveStack(L, guard.top, 8);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        detail::pushField(L, -1, key);
        return detail::resultAt<T>(L, -1, key);
    }
    // Array item (1-based, raw).
    template <class T>
    T at(lua_Integer index) const {
        auto c = lockOpen();
        if (!c) return T{};
        lua_State* L = c->L;
        detail::StackGuard guard{L, lua_gettop(L)};
        detail::reserveStack(L, guard.top, 4);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        if (lua_type(L, -1) != LUA_TTABLE) return T{};
        lua_rawgeti(L, -1, index);
        return detail::resultAt<T>(L, -1, "array item");
    }
    // Sets a field (metamethods apply; a Lua error in them throws).
    template <class T>
    void set(std::string_view key, const T& value) const {
        auto c = lockOpen();
        if (!c) return;
        lua_State* L = c->L;
        detail::StackGuard guard{L, lua_gettop(L)};
        detail::reserveStack(L, guard.top, 8);
        lua_pushcfunction(L, detail::messageHandler);
        lua_pushcfunction(L, &setFieldThunk);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        lua_pushlstring(L, key.data(), key.size());
        Stack<std::decay_t<T>>::push(L, value);
        detail::protectedCall(*c, guard.top, 3, 0);
    }
    LuaFunction GetFunction(std::string_view key) const;
    // Raw length of the array part.
    std::size_t length() const;

    // table.name(table, args...): a function of the table called with the table as first argument.
    // False when there is no such function.
    template <class... A>
    bool CallMethod(std::string_view name, const A&... args) const {
        auto c = lockOpen();
        if (!c) return false;
        lua_State* L = c->L;
        detail::StackGuard guard{L, lua_gettop(L)};
        detail::reserveStack(L, guard.top, static_cast<int>(sizeof...(A)) + 8);
        if (!pushMethod(L, name)) return false;
        detail::pushAll(L, args...);
        detail::protectedCall(*c, guard.top, 1 + static_cast<int>(sizeof...(A)), 0);
        return true;
    }
    template <class R, class... A>
    R InvokeMethod(std::string_view name, const A&... args) const {
        auto c = lockOpen();
        if (!c) return R{};
        lua_State* L = c->L;
        detail::StackGuard guard{L, lua_gettop(L)};
        detail::reserveStack(L, guard.top, static_cast<int>(sizeof...(A)) + 8);
        if (!pushMethod(L, name)) return R{};
        detail::pushAll(L, args...);
        detail::protectedCall(*c, guard.top, 1 + static_cast<int>(sizeof...(A)), 1);
        return detail::resultAt<R>(L, -1, name);
    }

private:
    static int setFieldThunk(lua_State* L);
    // Pushes the message handler, the function and the table; false (stack unchanged) without a function.
    bool pushMethod(lua_State* L, std::string_view name) const;
};

template <>
struct Stack<LuaRef> {
    static void push(lua_State* L, const LuaRef& r) { r.push(L); }
    static bool is(lua_State*, int, bool) { return true; }
    static LuaRef get(lua_State* L, int idx) { return LuaRef(L, idx); }
};
template <>
struct Stack<LuaFunction> {
    static void push(lua_State* L, const LuaFunction& r) { r.push(L); }
    static bool is(lua_State* L, int idx, bool) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static LuaFunction get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_isfunction(L, idx)) detail::typeError(L, idx, "function");
        return LuaFunction(L, idx);
    }
};
template <>
struct Stack<LuaTable> {
    static void push(lua_State* L, const LuaTable& r) { r.push(L); }
    static bool is(lua_State* L, int idx, bool) { return lua_isnoneornil(L, idx) || lua_istable(L, idx); }
    static LuaTable get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        return LuaTable(L, idx);
    }
};

}  // namespace engine::lua
