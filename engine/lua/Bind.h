#pragma once
// Binding C++ classes to Lua. Each subsystem describes its classes in its own bindings.cpp:
//
//   #include "engine/lua/Bind.h"
//   FISH_LUA_BINDINGS(Resources) {
//       r.beginClass<ResourceManager>("ResourceManager")
//           .staticProperty("Instance", [] { return &ResourceManager::Instance(); })
//           .method("LoadResourceLua", &ResourceManager::LoadResourceLua, lua::defaults(false));
//       r.extend<engine::Transform>()
//           .method("FindChildByPath", &TransformExtention::FindChildByPath);
//   }
//
// and names the binder in its CMakeLists.txt so that the linker keeps it:
//   fish_lua_bindings(fish_resources Resources)
//
// Every state runs all binders when it binds (the engine's own classes first, then the binders by name),
// and builds the Lua side once all are in, so the order of subsystems does not matter: a class may
// extend or derive from one that another binder declares.
//
// What scripts see: every class is a global table named by its class name; statics and static
// properties by dot (`GameObject.Find("x")`, `DOZuvora.Instance`), instance members by colon
// (`go:SetActive(false)`), properties as fields (`go.name = "x"`); inherited members included.
// Overloads are chosen by argument count and type (registration order breaks ties).
#include <lua.hpp>

#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Component.h"
#include "engine/lua/Invoke.h"

namespace engine::lua {

namespace detail {
struct Core;
ClassInfo& classRecord(Core& core, int slot, const std::type_info& type);
void declareClass(Core& core, ClassInfo& cls, std::string name);
void addCallable(ClassInfo& cls, std::map<std::string, MethodSet>& to, const std::string& name, bool isStatic,
                 std::unique_ptr<Callable> callable);
Property& addProperty(ClassInfo& cls, std::map<std::string, std::unique_ptr<Property>>& to,
                      const std::string& name);
void addGlobalFunction(Core& core, const std::string& name, std::unique_ptr<Callable> callable);
std::unique_ptr<Callable> makeRawMethod(lua_CFunction fn, int least, int most);
std::unique_ptr<Callable> makeRawStatic(lua_CFunction fn, int least, int most);
void addRawGlobal(Core& core, const std::string& name, lua_CFunction fn);
void addEnumeration(Core& core, std::string name, std::vector<std::pair<std::string, lua_Integer>> values);
}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(detail::ClassInfo& cls) : cls_(&cls) {}

    // An instance method: a member function of T (or of a base), or a callable whose first parameter is
    // the object (T* or T&) — the way extension methods of helper classes attach to engine types.
    template <class F, class... V>
    ClassBuilder& method(const std::string& name, F fn, Defaults<V...> defs = {}) {
        detail::addCallable(*cls_, cls_->methods, name, false,
                            detail::makeMethod<T>(std::move(fn), std::move(defs)));
        return *this;
    }

    // A method as a Lua C function that gets its object as Lua passed it, destroyed or not (the one
    // member that may be called on a dead object is the test for it), and least..most arguments
    // besides. It reports failures by throwing, never with lua_error.
    ClassBuilder& rawMethod(const std::string& name, lua_CFunction fn, int least = 0, int most = 0) {
        detail::addCallable(*cls_, cls_->methods, name, false, detail::makeRawMethod(fn, least, most));
        return *this;
    }

    // A function of the class table as a Lua C function of least..most arguments, for results whose
    // type the function picks (an object pushed as its most derived bound class). It reports
    // failures by throwing, never with lua_error.
    ClassBuilder& rawStaticFunction(const std::string& name, lua_CFunction fn, int least = 0, int most = 0) {
        detail::addCallable(*cls_, cls_->statics, name, true, detail::makeRawStatic(fn, least, most));
        return *this;
    }

    // A function of the class table, called with a dot.
    template <class F, class... V>
    ClassBuilder& staticFunction(const std::string& name, F fn, Defaults<V...> defs = {}) {
        detail::addCallable(*cls_, cls_->statics, name, true,
                            detail::makeFunction(std::move(fn), std::move(defs)));
        return *this;
    }

    // A field backed by a getter (member function, data member, or callable taking the object) and an
    // optional setter; without a setter it is read-only.
    template <class G>
    ClassBuilder& property(const std::string& name, G getter) {
        auto& p = detail::addProperty(*cls_, cls_->properties, name);
        p.get = std::make_unique<detail::GetterImpl<T, G>>(std::move(getter));
        p.get->prop = &p;
        return *this;
    }
    template <class G, class S>
    ClassBuilder& property(const std::string& name, G getter, S setter) {
        property(name, std::move(getter));
        auto& p = *cls_->properties.at(name);
        p.set = std::make_unique<detail::SetterImpl<T, S>>(std::move(setter));
        p.set->prop = &p;
        return *this;
    }
    // A data member, read and written.
    template <class M>
    ClassBuilder& field(const std::string& name, M T::*member) {
        return property(name, member, member);
    }

    // A field of the class table: getter R() (and setter void(V)), or a pointer to a variable.
    template <class G>
    ClassBuilder& staticProperty(const std::string& name, G getter) {
        auto& p = detail::addProperty(*cls_, cls_->staticProperties, name);
        p.get = std::make_unique<detail::StaticGetter<G>>(std::move(getter));
        p.get->prop = &p;
        return *this;
    }
    template <class G, class S>
    ClassBuilder& staticProperty(const std::string& name, G getter, S setter) {
        staticProperty(name, std::move(getter));
        auto& p = *cls_->staticProperties.at(name);
        p.set = std::make_unique<detail::StaticSetter<S>>(std::move(setter));
        p.set->prop = &p;
        return *this;
    }
    template <class M>
    ClassBuilder& staticVariable(const std::string& name, M* variable) {
        return staticProperty(name, variable, variable);
    }

    // A value stored in the class table when the state binds.
    template <class V>
    ClassBuilder& constant(const std::string& name, V value) {
        cls_->constants.emplace_back(name, [value](lua_State* L) { Stack<V>::push(L, value); });
        return *this;
    }

    // `T.New(args...)`: a value for value classes, a shared object otherwise.
    template <class... A, class... V>
    ClassBuilder& constructor(Defaults<V...> defs = {}) {
        static_assert(!std::is_base_of_v<Object, T>,
                      "engine objects are created through their own factories");
        if constexpr (std::is_copy_constructible_v<T>) {
            if (cls_->isValue)
                return staticFunction(
                    "New", [](A... a) { return T(std::forward<A>(a)...); }, std::move(defs));
        }
        return staticFunction(
            "New", [](A... a) { return std::make_shared<T>(std::forward<A>(a)...); }, std::move(defs));
    }

    // A metamethod of the instances ("__add", "__tostring", ...); arguments as Lua passes them.
    template <class F>
    ClassBuilder& metamethod(const std::string& name, F fn) {
        detail::addCallable(*cls_, cls_->metamethods, name, true,
                            detail::makeFunction(std::move(fn), Defaults<>{}));
        return *this;
    }

private:
    detail::ClassInfo* cls_;
};

class Registrar {
public:
    explicit Registrar(detail::Core& core) : core_(core) {}

    // A class by reference (engine objects as handles, others borrowed or shared). Base: a bound base class.
    template <class T, class Base = void>
    ClassBuilder<T> beginClass(std::string name) {
        auto& cls = declare<T, Base>(std::move(name));
        return ClassBuilder<T>(cls);
    }
    // A class by value: Lua holds copies (Vector3). Gets __eq when T has ==.
    template <class T>
    ClassBuilder<T> beginValue(std::string name) {
        static_assert(std::is_copy_constructible_v<T> && !std::is_base_of_v<Object, T>);
        auto& cls = declare<T, void>(std::move(name));
        cls.isValue = true;
        ClassBuilder<T> b(cls);
        if constexpr (std::equality_comparable<T>)
            b.metamethod("__eq", [](const T& a, const T& b) { return a == b; });
        return b;
    }
    // More members for a class that this or another binder declares.
    template <class T>
    ClassBuilder<T> extend() {
        return ClassBuilder<T>(detail::classRecord(core_, detail::typeSlot<T>(), typeid(T)));
    }

    // A global function.
    template <class F, class... V>
    void function(const std::string& name, F fn, Defaults<V...> defs = {}) {
        detail::addGlobalFunction(core_, name, detail::makeFunction(std::move(fn), std::move(defs)));
    }
    void rawFunction(const std::string& name, lua_CFunction fn) { detail::addRawGlobal(core_, name, fn); }

    // A global table of the enumeration's values (as integers, which is also how they pass).
    template <class E>
    void enumeration(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
        static_assert(std::is_enum_v<E>);
        std::vector<std::pair<std::string, lua_Integer>> v;
        for (auto& [n, e] : values) v.emplace_back(n, static_cast<lua_Integer>(e));
        detail::addEnumeration(core_, std::move(name), std::move(v));
    }

private:
    template <class T, class Base>
    detail::ClassInfo& declare(std::string name) {
        auto& cls = detail::classRecord(core_, detail::typeSlot<T>(), typeid(T));
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>, "not a base class");
            cls.baseType = typeid(Base);
            cls.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        }
        if constexpr (std::is_base_of_v<Object, T>) {
            // Handles keep an Object*; a static_cast back to T needs non-virtual inheritance.
            static_assert(
                requires(Object * o) { static_cast<T*>(o); }, "engine classes derive without virtual bases");
            cls.isObject = true;
            cls.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
            cls.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
            if constexpr (std::is_base_of_v<Component, T>) cls.componentType = &ComponentType::of<T>();
        }
        detail::declareClass(core_, cls, std::move(name));
        return cls;
    }

    detail::Core& core_;
};

// A Lua function for checks of the script surface: (className, member[, side]) -> kind, arities,
// function; side "class" looks on the class table first, otherwise instances come first.
// kind is "method", "static", "property", "staticProperty" or "constant" (nil when not bound; the class
// "_G" names the global functions); arities lists {least, most} per overload, self not counted; the
// function is the bound method or static, called as scripts call it.
int describeMember(lua_State* L);

using Binder = void (*)(Registrar&);
// Adds a binder that every state runs when it binds; false when the name is taken (the first stays).
bool addBinder(const std::string& name, Binder binder);

}  // namespace engine::lua

// Defines the binder of a subsystem; `id` is unique in the program and is the name given to
// fish_lua_bindings() in CMake, which makes the linker keep this file.
#define FISH_LUA_BINDINGS(id)                                                             \
    static void fishLuaBind_##id(::engine::lua::Registrar& r);                            \
    extern "C" {                                                                          \
    extern const bool fish_lua_bindings_##id;                                             \
    const bool fish_lua_bindings_##id = ::engine::lua::addBinder(#id, &fishLuaBind_##id); \
    }                                                                                     \
    static void fishLuaBind_##id([[maybe_unused]] ::engine::lua::Registrar& r)
