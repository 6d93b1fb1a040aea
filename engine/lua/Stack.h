#pragma once
// Conversions between C++ values and the Lua stack.
//
//   Stack<T>::push(L, value)      pushes one value
//   Stack<T>::is(L, idx, strict)  whether the value converts (strict: the exact Lua type, for overloads)
//   Stack<T>::get(L, idx)         converts, or throws ConversionError
//
// Numbers, booleans, texts and enumerations map to Lua's own types (64-bit integers to Lua integers).
// Engine objects go by pointer and become handles that test dead once the object is destroyed; other
// bound classes go by pointer (borrowed: the object must outlive its use in Lua), by shared_ptr (shared)
// or by value (a copy lives in the userdata, as for Vector3); an engine object by shared_ptr is a
// handle that keeps it alive.
#include <lua.hpp>

#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/LuaTypes.h"

namespace engine::lua {

template <class T, class Enable = void>
struct Stack;

namespace detail {
template <class T>
const void* identityOf(const T* p) {
    if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<const void*>(p);
    else
        return p;
}
}  // namespace detail

// Bound classes by value.
template <class T, class Enable>
struct Stack {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static_assert(!std::is_base_of_v<Object, T>, "engine objects go to Lua by pointer");

    static void push(lua_State* L, const T& v) {
        detail::Box* box = nullptr;
        void* mem = detail::pushValueBox(L, detail::typeSlot<T>(), typeid(T), sizeof(T), alignof(T), &box);
        new (mem) T(v);
        if constexpr (!std::is_trivially_destructible_v<T>)
            box->destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
    }
    static bool is(lua_State* L, int idx, bool) {
        return detail::castTo(L, idx, detail::typeSlot<T>()) != nullptr;
    }
    static const T& ref(lua_State* L, int idx) {
        if (void* p = detail::castTo(L, idx, detail::typeSlot<T>())) return *static_cast<const T*>(p);
        detail::typeError(L, idx, detail::classNameOrType(L, detail::typeSlot<T>(), typeid(T)));
    }
    static T get(lua_State* L, int idx) { return ref(L, idx); }
};

template <>
struct Stack<bool> {
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool is(lua_State* L, int idx, bool strict) {
        int t = lua_type(L, idx);
        return t == LUA_TBOOLEAN || (!strict && t <= LUA_TNIL);
    }
    static bool get(lua_State* L, int idx) {
        if (lua_type(L, idx) > LUA_TBOOLEAN) detail::typeError(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static bool is(lua_State* L, int idx, bool strict) {
        if (strict) return lua_isinteger(L, idx);
        int ok = 0;
        lua_tointegerx(L, idx, &ok);
        return ok && lua_type(L, idx) == LUA_TNUMBER;
    }
    static T get(lua_State* L, int idx) {
        int ok = 0;
        lua_Integer v = lua_tointegerx(L, idx, &ok);
        if (!ok) detail::typeError(L, idx, "integer");
        if constexpr (sizeof(T) < sizeof(lua_Integer)) {
            if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
                v > static_cast<lua_Integer>(std::numeric_limits<T>::max()))
                detail::rangeError();
        }
        // 64-bit unsigned values keep their bits (Lua integers are signed).
        return static_cast<T>(v);
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool is(lua_State* L, int idx, bool strict) {
        return lua_type(L, idx) == LUA_TNUMBER && (!strict || !lua_isinteger(L, idx));
    }
    static T get(lua_State* L, int idx) {
        int ok = 0;
        lua_Number v = lua_tonumberx(L, idx, &ok);
        if (!ok) detail::typeError(L, idx, "number");
        return static_cast<T>(v);
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void push(lua_State* L, T v) { Stack<U>::push(L, static_cast<U>(v)); }
    static bool is(lua_State* L, int idx, bool strict) { return Stack<U>::is(L, idx, strict); }
    static T get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::get(L, idx)); }
};

template <>
struct Stack<std::string_view> {
    static void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool is(lua_State* L, int idx, bool strict) {
        return strict ? lua_type(L, idx) == LUA_TSTRING : lua_isstring(L, idx) != 0;
    }
    // Valid while the value stays on the stack (as it does for the arguments of a call).
    static std::string_view get(lua_State* L, int idx) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        if (!s) detail::typeError(L, idx, "string");
        return {s, n};
    }
};

template <>
struct Stack<std::string> {
    static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool is(lua_State* L, int idx, bool strict) { return Stack<std::string_view>::is(L, idx, strict); }
    static std::string get(lua_State* L, int idx) {
        return std::string(Stack<std::string_view>::get(L, idx));
    }
};

template <>
struct Stack<const char*> {
    static void push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
    static bool is(lua_State* L, int idx, bool strict) {
        return lua_isnil(L, idx) || Stack<std::string_view>::is(L, idx, strict);
    }
    static const char* get(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return nullptr;
        return Stack<std::string_view>::get(L, idx).data();
    }
};
template <>
struct Stack<char*> : Stack<const char*> {};

// Bound classes by pointer: engine objects as handles, others borrowed.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    using U = std::remove_cv_t<T>;
    static constexpr bool kObject = std::is_base_of_v<Object, U>;

    static void push(lua_State* L, T* p) {
        if constexpr (kObject) {
            detail::pushObject(L, const_cast<U*>(p));
        } else {
            if (!p) return lua_pushnil(L);
            detail::pushInstance(L, detail::typeSlot<U>(), typeid(U), const_cast<U*>(p),
                                 detail::identityOf(p), {});
        }
    }
    static bool is(lua_State* L, int idx, bool) {
        if (lua_isnil(L, idx)) return true;
        if constexpr (kObject) {
            detail::Box* box = detail::toBox(L, idx);
            if (!box || !box->object) return false;
            return !box->alive() || dynamic_cast<U*>(box->object) != nullptr;
        } else {
            return detail::castTo(L, idx, detail::typeSlot<U>()) != nullptr;
        }
    }
    // Nil and destroyed engine objects give null.
    static T* get(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return nullptr;
        if constexpr (kObject) {
            detail::Box* box = detail::toBox(L, idx);
            if (box && box->object) {
                if (!box->alive()) return nullptr;
                if (auto* t = dynamic_cast<U*>(box->object)) return t;
            }
        } else {
            if (void* p = detail::castTo(L, idx, detail::typeSlot<U>())) return static_cast<U*>(p);
        }
        detail::typeError(L, idx, detail::classNameOrType(L, detail::typeSlot<U>(), typeid(U)));
    }
};

// Shared C++ objects: Lua holds a share for as long as the userdata lives. An engine object that no
// scene owns (a downloaded texture, say) goes as its handle, which then keeps a share of it; such
// objects come back from Lua by pointer only.
template <class T>
struct Stack<std::shared_ptr<T>> {
    using U = std::remove_cv_t<T>;
    static constexpr bool kObject = std::is_base_of_v<Object, U>;

    static void push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) return lua_pushnil(L);
        if constexpr (kObject) {
            detail::pushObject(L, const_cast<U*>(p.get()));
            if (detail::Box* box = detail::toBox(L, -1)) box->keep = std::const_pointer_cast<U>(p);
        } else {
            std::shared_ptr<void> keep = std::const_pointer_cast<U>(p);
            detail::pushInstance(L, detail::typeSlot<U>(), typeid(U), const_cast<U*>(p.get()),
                                 detail::identityOf(p.get()), std::move(keep));
        }
    }
    static bool is(lua_State* L, int idx, bool strict) {
        if (lua_isnil(L, idx)) return true;
        if constexpr (kObject) {
            return false;
        } else {
            detail::Box* box = detail::toBox(L, idx);
            return box && box->keep && !box->life && Stack<U*>::is(L, idx, strict);
        }
    }
    static std::shared_ptr<T> get(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return nullptr;
        detail::Box* box = detail::toBox(L, idx);
        void* p = kObject ? nullptr : detail::castTo(L, idx, detail::typeSlot<U>());
        if (!box || !p || !box->keep || box->life)
            detail::typeError(L, idx,
                              "shared " + detail::classNameOrType(L, detail::typeSlot<U>(), typeid(U)));
        return std::shared_ptr<T>(box->keep, static_cast<U*>(p));
    }
};

template <class T>
struct Stack<Ref<T>> {
    static void push(lua_State* L, const Ref<T>& r) { Stack<T*>::push(L, r.get()); }
    static bool is(lua_State* L, int idx, bool strict) { return Stack<T*>::is(L, idx, strict); }
    static Ref<T> get(lua_State* L, int idx) { return Ref<T>(Stack<T*>::get(L, idx)); }
};

template <class T>
struct Stack<std::optional<T>> {
    static void push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::push(L, *v);
        else
            lua_pushnil(L);
    }
    static bool is(lua_State* L, int idx, bool strict) {
        return lua_isnil(L, idx) || Stack<T>::is(L, idx, strict);
    }
    static std::optional<T> get(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return std::nullopt;
        return Stack<T>::get(L, idx);
    }
};

// Arrays: Lua sequences (1..n).
template <class T, class A>
struct Stack<std::vector<T, A>> {
    static void push(lua_State* L, const std::vector<T, A>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 0;
        for (const auto& item : v) {
            Stack<T>::push(L, item);
            lua_rawseti(L, -2, ++i);
        }
    }
    static bool is(lua_State* L, int idx, bool) { return lua_istable(L, idx); }
    static std::vector<T, A> get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        std::vector<T, A> out;
        auto n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        out.reserve(static_cast<std::size_t>(n));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            if (!Stack<T>::is(L, -1, false)) {
                lua_pop(L, 1);
                detail::typeError(L, idx, "array of convertible items");
            }
            out.push_back(Stack<T>::get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
};

namespace detail {
// Value classes can be read in place; the types above are converted.
template <class D>
concept ReadsInPlace = requires(lua_State* L) {
    { Stack<D>::ref(L, 1) } -> std::same_as<const D&>;
};

// Pushes a result that a function returned by reference: engine objects and mutable references to bound
// classes by reference, everything else as a copy.
template <class R>
void pushReference(lua_State* L, R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_base_of_v<Object, D> ||
                  (ReadsInPlace<D> && !std::is_const_v<std::remove_reference_t<R>>))
        Stack<D*>::push(L, const_cast<D*>(&r));
    else
        Stack<D>::push(L, r);
}

template <class Fn>
void pushResultOf(lua_State* L, Fn&& fn) {
    using R = decltype(fn());
    if constexpr (std::is_lvalue_reference_v<R>)
        pushReference<R>(L, fn());
    else
        Stack<std::remove_cvref_t<R>>::push(L, fn());
}
}  // namespace detail

}  // namespace engine::lua
