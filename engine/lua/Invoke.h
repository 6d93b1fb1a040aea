/*
 * Wraps C++ callables in Callable records whose template arguments settle at compile time where
 * each parameter comes from. makeMethod and makeFunction take a signature apart through CalleeOf
 * and pick the Overload; its matches tests the Lua arguments, and call converts them into a tuple
 * of holders, runs the callable and pushes the results. Arg is the rule for a single parameter,
 * shared by Overload and the property setters. Stack<std::function> works in both directions:
 * pushing builds a static Overload, reading wraps a Delegate.
 */
#pragma once
// Calling C++ from Lua: the overload records that bind a C++ callable (free function, member function,
// lambda) to Lua arguments, and the conversion of std::function to and from Lua functions.
//
// Parameters: each parameter takes the next Lua argument, except non-const lvalue references, which are
// out parameters: they take no argument and their final values come back as extra results, after the
// return value. Trailing parameters may have defaults.
#include <lua.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/lua/LuaRef.h"
#include "engine/lua/LuaTypes.h"
#include "engine/lua/PathText.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

// Default values of the last parameters that take Lua arguments: method("Move", &T::Move, defaults(1.0f)).
template <class... V>
struct Defaults {
    std::tuple<V...> values;
};
template <class... V>
Defaults<std::decay_t<V>...> defaults(V&&... values) {
    // Values are stored decayed, so defaults("x") keeps a const char* and defaults(1) an int. The
    // conversion to the parameter's own type comes later, in Arg::fromDefault, at each call that
    // leaves the argument out.
    return {std::tuple<std::decay_t<V>...>(std::forward<V>(values)...)};
}

namespace detail {

template <class... T>
struct TypeList {};

// Left undefined for an empty list, so a method callable without an object parameter, or a setter
// without a value, fails to compile.
template <class L>
struct ListHead;
template <class H, class... T>
struct ListHead<TypeList<H, T...>> {
    using Head = H;
    using Tail = TypeList<T...>;
};

template <class F>
struct Callee;
template <class R, class... A>
struct Callee<R (*)(A...)> {
    using Ret = R;
    using Params = TypeList<A...>;
    using Class = void;
};
template <class R, class... A>
struct Callee<R (*)(A...) noexcept> : Callee<R (*)(A...)> {};
template <class R, class C, class... A>
struct Callee<R (C::*)(A...)> {
    using Ret = R;
    using Params = TypeList<A...>;
    using Class = C;
};
// The const and noexcept forms inherit the plain one, so constness is dropped: a const member
// function yields the same Ret, Params and Class.
template <class R, class C, class... A>
struct Callee<R (C::*)(A...) const> : Callee<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callee<R (C::*)(A...) noexcept> : Callee<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callee<R (C::*)(A...) const noexcept> : Callee<R (C::*)(A...)> {};

// Taking &F::operator() needs a single, non-template call operator, so a generic lambda or a
// functor with several overloads does not compile here. Class is void because the functor is
// stored whole and is no member of a bound class.
template <class F>
struct FunctorCallee {
    using M = Callee<decltype(&F::operator())>;
    using Ret = typename M::Ret;
    using Params = typename M::Params;
    using Class = void;
};
// conditional_t only names both alternatives without instantiating them, so Callee<F> may stay
// undefined when F is a lambda.
template <class F>
using CalleeOf = std::conditional_t<std::is_pointer_v<F> || std::is_member_function_pointer_v<F>, Callee<F>,
                                    FunctorCallee<F>>;

// How one parameter is fed from Lua.
template <class A>
struct Arg {
    using D = std::remove_cvref_t<A>;
    // float& is an out parameter; float, const float& and float&& all take a Lua argument.
    static constexpr bool kOut =
        std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;
    // For these types the holder is a pointer to the object Lua holds, not a copy, so the argument
    // must stay on the Lua stack until the callable has returned.
    static constexpr bool kInPlace = !kOut && ReadsInPlace<D>;
    using Holder = std::conditional_t<kInPlace, const D*, D>;

    static Holder read(lua_State* L, int idx) {
        if constexpr (kInPlace)
            return &Stack<D>::ref(L, idx);
        else
            return Stack<D>::get(L, idx);
    }
    template <class V>
    static Holder fromDefault(const V& v) {
        if constexpr (kInPlace) {
            // The holder points straight at the stored default, so its type has to be D exactly; a
            // converted value would be a temporary, gone before the call.
            static_assert(std::is_same_v<V, D>, "give defaults of bound classes as that class");
            return &v;
        } else {
            return Holder(v);
        }
    }
    // By-value and rvalue parameters are moved out of their holder, so each holder is passed only
    // once. An out parameter binds to the holder itself, which is where pushOut later finds what
    // the callable wrote.
    static A pass(Holder& h) {
        if constexpr (kInPlace)
            return *h;
        else if constexpr (std::is_lvalue_reference_v<A>)
            return h;
        else
            return std::move(h);
    }
};

enum class CallKind { Static, Member, FreeSelf };

template <CallKind K, class Self, class SelfParam, class F, class Params, class Defs>
class Overload;

// K: Static (arguments from 1), Member (self at 1, F a member function), FreeSelf (self at 1 passed as
// F's first parameter of type SelfParam).
template <CallKind K, class Self, class SelfParam, class F, class... A, class... V>
class Overload<K, Self, SelfParam, F, TypeList<A...>, std::tuple<V...>> final : public Callable {
public:
    Overload(F fn, std::tuple<V...> defs) : fn_(std::move(fn)), defs_(std::move(defs)) {}

    // n leaves out self. For a method with three inputs and one default, a stack height of 3 gives
    // n = 3 - 2 + 1 = 2 and is accepted, while height 2 gives 1 and is not. The object at index 1
    // is not tested here; call looks it up.
    bool matches(lua_State* L, bool strict) const override {
        int n = lua_gettop(L) - kFirst + 1;
        if (n < kIn - kDefaults || n > kIn) return false;
        return checkAll(L, n, strict, std::index_sequence_for<A...>{});
    }

    int call(lua_State* L) override {
        Self* self = nullptr;
        if constexpr (K != CallKind::Static)
            self = static_cast<Self*>(selfOf(L, 1, selfClass, memberName(), "call"));
        int n = lua_gettop(L) - kFirst + 1;
        // Tested here as well as in matches, because hold depends on it: an argument neither given
        // nor defaulted would have no value to use.
        if (n < kIn - kDefaults || n > kIn) arityError(n, kIn - kDefaults, kIn);
        return invoke(L, n, self, std::index_sequence_for<A...>{});
    }

    std::pair<int, int> arity() const override { return {kIn - kDefaults, kIn}; }

private:
    static constexpr int kFirst = K == CallKind::Static ? 1 : 2;
    // The extra false keeps the array non-empty for a callable without parameters.
    static constexpr std::array<bool, sizeof...(A) + 1> kOutFlags{Arg<A>::kOut..., false};
    // With parameters (int, float&, bool), kIn is 2 and kOutCount is 1.
    static constexpr int kIn = (0 + ... + (Arg<A>::kOut ? 0 : 1));
    static constexpr int kOutCount = static_cast<int>(sizeof...(A)) - kIn;
    static constexpr int kDefaults = static_cast<int>(sizeof...(V));
    static_assert(kDefaults <= kIn, "more defaults than parameters");

    // Counts the inputs before parameter I, which is its offset from kFirst. For a method taking
    // (int, float&, bool), inPos<2>() is 1, so the bool is read at stack index 2 + 1 = 3.
    template <std::size_t I>
    static constexpr int inPos() {
        int n = 0;
        for (std::size_t j = 0; j < I; ++j)
            if (!kOutFlags[j]) ++n;
        return n;
    }
    template <std::size_t I>
    using ArgAt = Arg<std::tuple_element_t<I, std::tuple<A...>>>;

    template <std::size_t... I>
    bool checkAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int n, [[maybe_unused]] bool strict,
                  std::index_sequence<I...>) const {
        // Stops at the first argument that does not fit; an empty parameter list gives true.
        return (check<I>(L, n, strict) && ...);
    }
    template <std::size_t I>
    bool check(lua_State* L, int n, bool strict) const {
        using P = ArgAt<I>;
        if constexpr (P::kOut) {
            return true;
        } else {
            constexpr int pos = inPos<I>();
            // A position past the last argument passes, since matches has already made sure that a
            // default covers it.
            return pos >= n || Stack<typename P::D>::is(L, kFirst + pos, strict);
        }
    }

    template <std::size_t I>
    typename ArgAt<I>::Holder hold(lua_State* L, int n) const {
        using P = ArgAt<I>;
        using H = typename P::Holder;
        if constexpr (P::kOut) {
            // Out parameters start value-initialized, so the callable sees 0 or an empty object
            // there; D must be default constructible.
            return H{};
        } else {
            constexpr int pos = inPos<I>();
            // Index into the defaults, which belong to the last inputs. With three inputs and one
            // default, pos 2 gives d = 0, the stored value, and pos 1 gives -1, meaning the
            // argument is required.
            constexpr int d = pos - (kIn - kDefaults);
            // lua_gettop counts an explicit nil, so a nil in this position is converted like other
            // arguments and does not select the default.
            if (pos < n) {
                try {
                    return P::read(L, kFirst + pos);
                } catch (const ConversionError& e) {
                    // The reported number is 1-based and leaves out self: a method's first
                    // argument is number 1 although it sits at stack index 2.
                    argError(pos + 1, e.problem);
                }
            }
            if constexpr (d >= 0)
                return P::fromDefault(std::get<d>(defs_));
            else
                return H{};  // not reached: the argument count was checked
        }
    }

    template <std::size_t I, class Tuple>
    static void pushOut(lua_State* L, Tuple& holders) {
        using P = ArgAt<I>;
        if constexpr (P::kOut) Stack<typename P::D>::push(L, std::get<I>(holders));
    }

    // Whether argument I is a path text that holds a NUL byte.
    template <std::size_t I, class Tuple>
    static bool refusedPath(const Tuple& holders) {
        using P = ArgAt<I>;
        if constexpr (!P::kOut && std::is_same_v<typename P::D, PathText>)
            return std::get<I>(holders).refused;
        else if constexpr (!P::kOut && std::is_same_v<typename P::D, std::optional<PathText>>)
            return std::get<I>(holders) && std::get<I>(holders)->refused;
        else
            return false;
    }

    // A refused path text: logged, and the member's empty result, with nil for each out parameter.
    template <class R>
    int refuse(lua_State* L) const {
        logRefusedPath(displayName());
        using D = std::remove_cvref_t<R>;
        // The number of results must equal that of a normal call, so that values keep their places
        // in a Lua multiple assignment. A function bool(PathText, int&) gives false, nil and
        // returns 2.
        int results = kOutCount;
        if constexpr (!std::is_void_v<R>) {
            if constexpr (std::is_same_v<D, bool>)
                lua_pushboolean(L, 0);
            else if constexpr (std::is_same_v<D, std::string>)
                lua_pushliteral(L, "");
            else
                lua_pushnil(L);
            ++results;
        }
        for (int i = 0; i < kOutCount; ++i) lua_pushnil(L);
        return results;
    }

    template <std::size_t... I>
    int invoke(lua_State* L, [[maybe_unused]] int n, [[maybe_unused]] Self* self, std::index_sequence<I...>) {
        // Braced initialization converts from left to right, so with several bad arguments the
        // first one is reported. The tuple must outlive the call, since reference parameters refer
        // to its elements and pushOut reads them afterwards.
        std::tuple<typename Arg<A>::Holder...> h{hold<I>(L, n)...};
        // decltype(auto) keeps a returned reference a reference, so pushResultOf sees the
        // callable's real return type.
        auto run = [&]() -> decltype(auto) {
            if constexpr (K == CallKind::Static)
                return std::invoke(fn_, Arg<A>::pass(std::get<I>(h))...);
            else if constexpr (K == CallKind::Member)
                return std::invoke(fn_, self, Arg<A>::pass(std::get<I>(h))...);
            else if constexpr (std::is_pointer_v<SelfParam>)
                return std::invoke(fn_, self, Arg<A>::pass(std::get<I>(h))...);
            else
                return std::invoke(fn_, *self, Arg<A>::pass(std::get<I>(h))...);
        };
        // The compile-time test spares callables without path parameters from instantiating
        // refuse. The run-time test comes before run, so a refused path never reaches the
        // callable.
        if constexpr (((std::is_same_v<typename Arg<A>::D, PathText> ||
                        std::is_same_v<typename Arg<A>::D, std::optional<PathText>>) ||
                       ...))
            if ((refusedPath<I>(h) || ...)) return refuse<decltype(run())>(L);
        int results = kOutCount;
        if constexpr (std::is_void_v<decltype(run())>) {
            run();
        } else {
            // Lua receives results in push order, so the return value goes first. Out holders may
            // be read only after run has filled them.
            pushResultOf(L, run);
            ++results;
        }
        (pushOut<I>(L, h), ...);
        return results;
    }

    F fn_;
    std::tuple<V...> defs_;
};

// Overload record for fn as a method of Self (member function, or callable whose first parameter is self).
template <class Self, class F, class... V>
std::unique_ptr<Callable> makeMethod(F fn, Defaults<V...> defs) {
    using C = CalleeOf<F>;
    if constexpr (std::is_member_function_pointer_v<F>) {
        static_assert(std::is_base_of_v<typename C::Class, Self>, "member of another class");
        return std::make_unique<
            Overload<CallKind::Member, Self, void, F, typename C::Params, std::tuple<V...>>>(
            std::move(fn), std::move(defs.values));
    } else {
        using P = ListHead<typename C::Params>;
        using S0 = typename P::Head;
        using SelfClass = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<S0>>>;
        // S0 may be a pointer, reference or value, const or not. A base of Self is accepted too,
        // so a helper written for a base class can serve a derived one.
        static_assert(std::is_base_of_v<SelfClass, Self>, "the first parameter of a method is its object");
        return std::make_unique<
            Overload<CallKind::FreeSelf, Self, S0, F, typename P::Tail, std::tuple<V...>>>(
            std::move(fn), std::move(defs.values));
    }
}

// Self and SelfParam are void: the first parameter is an ordinary one, read from stack index 1.
template <class F, class... V>
std::unique_ptr<Callable> makeFunction(F fn, Defaults<V...> defs) {
    using C = CalleeOf<F>;
    static_assert(!std::is_member_function_pointer_v<F>, "a static function cannot be a member function");
    return std::make_unique<Overload<CallKind::Static, void, void, F, typename C::Params, std::tuple<V...>>>(
        std::move(fn), std::move(defs.values));
}

// Pushes a Lua function that calls the record (kept alive by the function).
void pushCallable(lua_State* L, std::unique_ptr<Callable> callable);

// --- properties ---

template <class Self, class G>
class GetterImpl final : public Getter {
public:
    explicit GetterImpl(G g) : g_(std::move(g)) {}
    void push(lua_State* L, int selfIdx) override {
        // prop is used without a test, here and in the setters, so it must be set before the
        // accessor runs.
        auto* self = static_cast<Self*>(selfOf(L, selfIdx, prop->owner, prop->name, "read"));
        if constexpr (std::is_member_object_pointer_v<G>) {
            const auto& value = std::as_const(*self).*g_;
            using M = std::remove_cvref_t<decltype(value)>;
            Stack<M>::push(L, value);
        } else if constexpr (std::is_member_function_pointer_v<G>) {
            pushResultOf(L, [&]() -> decltype(auto) { return std::invoke(g_, self); });
        } else {
            using S0 = typename ListHead<typename CalleeOf<G>::Params>::Head;
            if constexpr (std::is_pointer_v<S0>)
                pushResultOf(L, [&]() -> decltype(auto) { return std::invoke(g_, self); });
            else
                pushResultOf(L, [&]() -> decltype(auto) { return std::invoke(g_, *self); });
        }
    }

private:
    G g_;
};

template <class Param>
typename Arg<Param>::Holder readValue(lua_State* L, int idx, const Property& prop) {
    try {
        return Arg<Param>::read(L, idx);
    } catch (const ConversionError& e) {
        // Adds the property's name, which ConversionError does not get here; other exceptions pass
        // through unchanged.
        throw std::runtime_error("bad value for '" + prop.name + "' (" + e.problem + ")");
    }
}

template <class Self, class S>
class SetterImpl final : public Setter {
public:
    explicit SetterImpl(S s) : s_(std::move(s)) {}
    void assign(lua_State* L, int selfIdx, int valueIdx) override {
        auto* self = static_cast<Self*>(selfOf(L, selfIdx, prop->owner, prop->name, "write"));
        if constexpr (std::is_member_object_pointer_v<S>) {
            using M = std::remove_cvref_t<decltype(self->*s_)>;
            // Read as const M&, because Arg would treat M& as an out parameter. A type read in
            // place is then assigned directly from Lua's object, with no holder copy between.
            auto h = readValue<const M&>(L, valueIdx, *prop);
            self->*s_ = Arg<const M&>::pass(h);
        } else if constexpr (std::is_member_function_pointer_v<S>) {
            using V = typename ListHead<typename Callee<S>::Params>::Head;
            auto h = readValue<V>(L, valueIdx, *prop);
            // Whatever the setter returns is dropped.
            std::invoke(s_, self, Arg<V>::pass(h));
        } else {
            using P = ListHead<typename CalleeOf<S>::Params>;
            using S0 = typename P::Head;
            using V = typename ListHead<typename P::Tail>::Head;
            auto h = readValue<V>(L, valueIdx, *prop);
            if constexpr (std::is_pointer_v<S0>)
                std::invoke(s_, self, Arg<V>::pass(h));
            else
                std::invoke(s_, *self, Arg<V>::pass(h));
        }
    }

private:
    S s_;
};

// Static properties: a callable R() / void(V), or a pointer to a variable.
template <class G>
class StaticGetter final : public Getter {
public:
    explicit StaticGetter(G g) : g_(std::move(g)) {}
    void push(lua_State* L, int) override {
        // Function pointers are pointers too, hence the second test. A variable is read through
        // its pointer at each access, so Lua sees its current value, and it must outlive this
        // getter.
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>)
            Stack<std::remove_cv_t<std::remove_pointer_t<G>>>::push(L, *g_);
        else
            pushResultOf(L, [&]() -> decltype(auto) { return std::invoke(g_); });
    }

private:
    G g_;
};

template <class S>
class StaticSetter final : public Setter {
public:
    explicit StaticSetter(S s) : s_(std::move(s)) {}
    void assign(lua_State* L, int, int valueIdx) override {
        if constexpr (std::is_pointer_v<S> && !std::is_function_v<std::remove_pointer_t<S>>) {
            using M = std::remove_cv_t<std::remove_pointer_t<S>>;
            auto h = readValue<const M&>(L, valueIdx, *prop);
            *s_ = Arg<const M&>::pass(h);
        } else {
            using V = typename ListHead<typename CalleeOf<S>::Params>::Head;
            auto h = readValue<V>(L, valueIdx, *prop);
            std::invoke(s_, Arg<V>::pass(h));
        }
    }

private:
    S s_;
};

// --- delegates ---

// One Lua function handed to C++: the same function always maps to the same live record, and its
// reference goes when the last std::function made from it is dropped.
struct Delegate {
    LuaFunction fn;
};
std::shared_ptr<Delegate> delegateFor(lua_State* L, int idx);

}  // namespace detail

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    using Fn = std::function<R(A...)>;
    static void push(lua_State* L, const Fn& fn) {
        if (!fn) return lua_pushnil(L);
        // The record holds its own copy of fn, so assigning to the original later does not change
        // what Lua calls.
        detail::pushCallable(L, detail::makeFunction(fn, Defaults<>{}));
    }
    // Nil fits even under strict matching, so an overload with a callback parameter accepts nil
    // there, and get turns it into an empty function.
    static bool is(lua_State* L, int idx, bool) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static Fn get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_isfunction(L, idx)) detail::typeError(L, idx, "function");
        std::shared_ptr<detail::Delegate> d = detail::delegateFor(L, idx);
        // Copies of this std::function share the one Delegate through d. A Lua error leaves the
        // call as a LuaException; once the reference is invalid, the call does nothing and yields
        // R's default.
        return [d](A... args) -> R {
            if constexpr (std::is_void_v<R>)
                d->fn.Call(args...);
            else
                return d->fn.template Invoke<R>(args...);
        };
    }
};

}  // namespace engine::lua
