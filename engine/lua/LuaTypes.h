#pragma once
// Internal records of the binding layer: what a bound class is, what a Lua userdata of ours holds, and
// the type-erased overloads that the templates in Bind.h generate. Subsystems use Bind.h, not this.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/LuaException.h"

namespace engine {
struct ComponentType;
}

namespace engine::lua::detail {

struct ClassInfo;
struct MethodSet;
struct Property;

// A value on the stack that does not convert; the caller says which argument it was.
struct ConversionError {
    std::string problem;  // "number expected, got string"
};
[[noreturn]] void typeError(lua_State* L, int idx, std::string_view expected);
[[noreturn]] void rangeError();

// Process-wide small integer per C++ type, so that a state finds its class record by index.
int newTypeSlot();
template <class T>
int typeSlot() {
    static const int slot = newTypeSlot();
    return slot;
}

// One overload of a bound function.
class Callable {
public:
    virtual ~Callable() = default;
    // Whether the arguments on the stack fit; strict asks for the exact Lua types (first pass of overload
    // resolution), otherwise Lua's usual conversions count too.
    virtual bool matches(lua_State* L, bool strict) const = 0;
    // Converts the arguments, calls and pushes the results; throws on bad arguments.
    virtual int call(lua_State* L) = 0;
    // The Lua argument counts it takes, self not counted: least and most.
    virtual std::pair<int, int> arity() const = 0;

    // "GameObject:SetActive", "Vector3.New", or "function" for anonymous ones.
    std::string displayName() const;
    const std::string& memberName() const;
    [[noreturn]] void argError(int argNo, const std::string& problem) const;
    [[noreturn]] void arityError(int given, int least, int most) const;

    const ClassInfo* selfClass = nullptr;  // the class whose instances this is called on; null for statics
    const MethodSet* set = nullptr;
};

struct MethodSet {
    std::string name;
    std::string owner;  // class name, empty for globals
    bool isStatic = false;
    std::vector<Callable*> overloads;
    int dispatch(lua_State* L) const;
};

struct Getter {
    virtual ~Getter() = default;
    virtual void push(lua_State* L, int selfIdx) = 0;  // selfIdx 0: static property
    const Property* prop = nullptr;
};
struct Setter {
    virtual ~Setter() = default;
    virtual void assign(lua_State* L, int selfIdx, int valueIdx) = 0;
    const Property* prop = nullptr;
};

struct Property {
    std::string name;
    const ClassInfo* owner = nullptr;
    std::unique_ptr<Getter> get;
    std::unique_ptr<Setter> set;
};

struct ClassInfo {
    std::string name;  // empty while only extended and not declared
    std::type_index type = typeid(void);
    const std::type_info* typeInfo = &typeid(void);
    int slot = -1;
    bool isValue = false;

    std::type_index baseType = typeid(void);
    void* (*toBase)(void*) = nullptr;
    ClassInfo* base = nullptr;  // resolved when the classes are built
    int depth = 0;

    // Engine objects.
    bool isObject = false;
    void* (*fromObject)(Object*) = nullptr;
    bool (*isInstance)(const Object*) = nullptr;
    const ComponentType* componentType = nullptr;

    // As registered.
    std::vector<std::unique_ptr<Callable>> callables;
    std::map<std::string, MethodSet> methods, statics, metamethods;
    std::map<std::string, std::unique_ptr<Property>> properties, staticProperties;
    std::vector<std::pair<std::string, std::function<void(lua_State*)>>> constants;

    // With what the base classes add, built once.
    std::map<std::string, MethodSet> allMethods, allStatics;
    std::map<std::string, const Property*> allProperties, allStaticProperties;
    bool built = false;
    int metatableRef = LUA_NOREF;

    bool derivesFrom(const ClassInfo* other) const {
        for (const ClassInfo* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
};

// What a userdata of ours holds: a handle to an engine object, a shared or borrowed C++ object, or a
// value stored in the userdata itself.
struct Box {
    static constexpr std::uint64_t kMagic = 0x6c75615f626f7821ull;
    std::uint64_t magic = kMagic;
    const ClassInfo* cls = nullptr;  // most derived bound class; ptr is of its type
    void* ptr = nullptr;
    const void* identity = nullptr;  // same object, same identity
    Object* object = nullptr;        // engine objects: only dereferenced while `life` says alive
    ::engine::detail::Life* life = nullptr;
    std::shared_ptr<void> keep;  // the object's life record, or the owner of a shared object
    void (*destroyValue)(void*) = nullptr;

    bool alive() const { return life == nullptr || (life->obj != nullptr && object->alive()); }
};

inline Box* toBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) < sizeof(Box)) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, idx));
    return box->magic == Box::kMagic ? box : nullptr;
}

// Pointer to `target` inside the box (following the base classes); null when the box is of another class.
inline void* castBox(const Box* box, const ClassInfo* target) {
    void* p = box->ptr;
    for (const ClassInfo* c = box->cls; c; c = c->base) {
        if (c == target) return p;
        if (!c->toBase) return nullptr;
        p = c->toBase(p);
    }
    return nullptr;
}

[[noreturn]] void badSelf(lua_State* L, int idx, const ClassInfo* expected, const std::string& member,
                          const char* verb);
[[noreturn]] void deadSelf(const Box* box, const std::string& member, const char* verb);

// `self` of a method or property: the live instance of `cls` at idx, or an error that names the member.
inline void* selfOf(lua_State* L, int idx, const ClassInfo* cls, const std::string& member,
                    const char* verb) {
    Box* box = toBox(L, idx);
    if (!box) badSelf(L, idx, cls, member, verb);
    if (!box->alive()) deadSelf(box, member, verb);
    if (box->cls == cls) return box->ptr;
    void* p = castBox(box, cls);
    if (!p) badSelf(L, idx, cls, member, verb);
    return p;
}

// Bound class of a C++ type in the state of L; null when not bound.
const ClassInfo* classBySlot(lua_State* L, int slot);
std::string classNameOrType(lua_State* L, int slot, const std::type_info& type);
// Name of the value's type for messages: the class name for our userdata.
std::string typeNameAt(lua_State* L, int idx);

void pushObject(lua_State* L, Object* obj);
void pushInstance(lua_State* L, int slot, const std::type_info& type, void* ptr, const void* identity,
                  std::shared_ptr<void> keep);
// Pushes a value box of the bound class and returns the storage to construct the value in.
void* pushValueBox(lua_State* L, int slot, const std::type_info& type, std::size_t size, std::size_t align,
                   Box** box);
// Pointer to the bound class `slot` inside our userdata at idx; null otherwise (dead objects included).
void* castTo(lua_State* L, int idx, int slot);

// Runs fn; a C++ exception becomes an error message on the stack and -1, so that the caller raises it
// with lua_error from a frame that owns no C++ objects.
void pushErrorMessage(lua_State* L, const char* what);
template <class F>
int catchAll(lua_State* L, F&& fn) noexcept {
    try {
        return fn();
    } catch (const ConversionError& e) {
        pushErrorMessage(L, e.problem.c_str());
    } catch (const LuaException& e) {
        pushErrorMessage(L, e.message().c_str());
    } catch (const std::exception& e) {
        pushErrorMessage(L, e.what());
    } catch (...) {
        pushErrorMessage(L, "unknown C++ exception");
    }
    return -1;
}

int methodThunk(lua_State* L);

}  // namespace engine::lua::detail
