/*
 * Turns registered C++ classes, functions and enumerations into Lua globals and carries calls,
 * property access and objects between the two sides. Registration fills ClassInfo, MethodSet and
 * Property records in a Core; bindAll runs the binders, then build orders the classes by depth,
 * merges inherited members and creates the Lua tables. Those tables hold raw pointers to the
 * records, which therefore have to stay in place while the Lua state is used. At run time a method
 * or property thunk finds its record, runs it inside catchAll and raises a failure as a Lua error.
 * Bound values travel as userdata that begin with a Box.
 */
#include "engine/lua/Bind.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/lua/LuaCore.h"

namespace engine::lua {

namespace {
// Function-local statics are created on first use, so addBinder also works when called from static
// initialisers of other source files.
std::mutex& bindersMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, Binder>& binders() {
    static std::map<std::string, Binder> b;
    return b;
}
}  // namespace

// False when the name is taken; the binder registered first then stays.
bool addBinder(const std::string& name, Binder binder) {
    std::lock_guard lock(bindersMutex());
    return binders().emplace(name, binder).second;
}

namespace detail {

// --- messages ---

int newTypeSlot() {
    // One sequence from 0 upwards for the whole process, atomic so that two threads cannot get the
    // same number. A Core indexes its own bySlot table with it.
    static std::atomic<int> next{0};
    return next++;
}

std::string typeNameAt(lua_State* L, int idx) {
    if (Box* box = toBox(L, idx)) return box->cls ? box->cls->name : "userdata";
    return luaL_typename(L, idx);
}

// The text names neither function nor argument, e.g. "number expected, got nil"; argError is what
// puts both around a problem text.
void typeError(lua_State* L, int idx, std::string_view expected) {
    throw ConversionError{std::string(expected) + " expected, got " + typeNameAt(L, idx)};
}

void rangeError() {
    throw ConversionError{"integer out of range"};
}

// Level 1 is the function that called the running C function, so a script caller adds a prefix
// such as "main.lua:12: ". Without line information luaL_where pushes an empty string, so there
// are still two strings to join.
void pushErrorMessage(lua_State* L, const char* what) {
    luaL_where(L, 1);
    lua_pushstring(L, what);
    lua_concat(L, 2);
}

void logRefusedPath(const std::string& member) {
    Debug::LogError(member + ": " + kNulPathProblem);
}

const std::string& Callable::memberName() const {
    static const std::string anonymous = "function";
    return set ? set->name : anonymous;
}

// Gives "Owner:name" for an instance method, "Owner.name" for a static and the bare name for a
// global function, whose set has no owner.
std::string Callable::displayName() const {
    if (!set) return "function";
    if (set->owner.empty()) return set->name;
    return set->owner + (set->isStatic ? "." : ":") + set->name;
}

void Callable::argError(int argNo, const std::string& problem) const {
    throw std::runtime_error("bad argument #" + std::to_string(argNo) + " to '" + displayName() + "' (" +
                             problem + ")");
}

// Limits 1 and 3 read "expected 1 to 3", equal limits a single number. given is -1 when a raw
// method is called without even its self, which RawMethod subtracts; that is shown as 0.
void Callable::arityError(int given, int least, int most) const {
    std::string expected =
        least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most);
    throw std::runtime_error("wrong number of arguments to '" + displayName() + "' (expected " + expected +
                             ", got " + std::to_string(given < 0 ? 0 : given) + ")");
}

// The verb picks the wording: "call" gives "calling 'f' on bad self", while a verb such as "get"
// gives "cannot get 'f'".
void badSelf(lua_State* L, int idx, const ClassInfo* expected, const std::string& member, const char* verb) {
    std::string what = std::strcmp(verb, "call") == 0 ? "calling '" + member + "' on bad self"
                                                      : "cannot " + std::string(verb) + " '" + member + "'";
    throw std::runtime_error(what + " (" + (expected ? expected->name : std::string("object")) +
                             " expected, got " + typeNameAt(L, idx) + ")");
}

// box->cls is read without a test, so the box must have its class set.
void deadSelf(const Box* box, const std::string& member, const char* verb) {
    const char* link = std::strcmp(verb, "call") == 0 ? " on a destroyed " : " of a destroyed ";
    throw std::runtime_error("attempt to " + std::string(verb) + " '" + member + "'" + link + box->cls->name);
}

// A lone overload is called directly, without the self check or matches. With several, self is
// checked first and the list is then tried twice, strictly and then loosely, so a strict match
// late in the list beats a loose one early in it. Within a pass the first match wins.
int MethodSet::dispatch(lua_State* L) const {
    if (overloads.size() == 1) return overloads.front()->call(L);
    int first = 1;
    if (!isStatic) {
        first = 2;
        Box* box = toBox(L, 1);
        if (!box) badSelf(L, 1, overloads.front()->selfClass, name, "call");
        if (!box->alive()) deadSelf(box, name, "call");
    }
    for (bool strict : {true, false})
        for (Callable* o : overloads)
            if (o->matches(L, strict)) return o->call(L);
    std::string args;
    for (int i = first, n = lua_gettop(L); i <= n; ++i) args += (args.empty() ? "" : ", ") + typeNameAt(L, i);
    std::string display = owner.empty() ? name : owner + (isStatic ? "." : ":") + name;
    throw std::runtime_error("no overload of '" + display + "' takes (" + args + ")");
}

// --- userdata ---

namespace {
// size has to cover at least a Box, which is constructed at the front of the block. The userdata
// has no metatable yet; until setMetatable follows, gcThunk will not destroy the Box.
Box* newBox(lua_State* L, std::size_t size) {
    return new (lua_newuserdatauv(L, size, 0)) Box();
}

void setMetatable(lua_State* L, const ClassInfo* cls) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
}

struct CallableHolder {
    std::unique_ptr<Callable> callable;
};

// Lua frees only the raw memory, so the destructor is run by hand to release the owned Callable.
int callableGc(lua_State* L) {
    static_cast<CallableHolder*>(lua_touserdata(L, 1))->~CallableHolder();
    return 0;
}

// The upvalue keeps the holder alive as long as the function exists. lua_error is reached only
// after catchAll has returned, so the C++ frames of the call are unwound before Lua leaves this
// function.
int callableThunk(lua_State* L) {
    auto* holder = static_cast<CallableHolder*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = catchAll(L, [&] { return holder->callable->call(L); });
    return n < 0 ? lua_error(L) : n;
}
}  // namespace

// Null for an unknown slot and also for a class that is recorded but not built, such as one
// refused because its global name was taken.
const ClassInfo* classBySlot(lua_State* L, int slot) {
    Core& c = coreRef(L);
    if (slot < 0 || static_cast<std::size_t>(slot) >= c.bySlot.size()) return nullptr;
    const ClassInfo* cls = c.bySlot[static_cast<std::size_t>(slot)];
    return cls && cls->built ? cls : nullptr;
}

std::string classNameOrType(lua_State* L, int slot, const std::type_info& type) {
    if (const ClassInfo* cls = classBySlot(L, slot)) return cls->name;
    return fullTypeName(type);
}

// Among the built object classes that obj is an instance of, the deepest wins: matches at depths 1
// and 3 give the one at 3. The answer is cached by type, a null one included, so later calls skip
// the search.
const ClassInfo* Core::classForObject(const Object* obj) {
    std::type_index type(typeid(*obj));
    if (auto it = byDynamicType.find(type); it != byDynamicType.end()) return it->second;
    const ClassInfo* best = nullptr;
    for (auto& cls : classes)
        if (cls->built && cls->isObject && cls->isInstance(obj) && (!best || cls->depth > best->depth))
            best = cls.get();
    byDynamicType.emplace(type, best);
    return best;
}

// The cache maps instance id to userdata, so pushing an object again yields the same Lua value
// while its entry exists. A null object becomes nil. On success exactly one value is left on the
// stack; without a class the cache table is popped before the throw.
void pushObject(lua_State* L, Object* obj) {
    if (isNull(obj)) return lua_pushnil(L);
    Core& c = coreRef(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.objectCacheRef);
    lua_Integer id = obj->GetInstanceID();
    if (lua_rawgeti(L, -1, id) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    const ClassInfo* cls = c.classForObject(obj);
    if (!cls) {
        lua_pop(L, 1);
        throw std::runtime_error("no Lua binding for " + obj->typeName());
    }
    Box* box = newBox(L, sizeof(Box));
    box->cls = cls;
    box->ptr = cls->fromObject(obj);
    box->object = obj;
    // keep shares ownership of what life() returns, so the raw life pointer beside it stays valid
    // for as long as the Box exists.
    box->keep = obj->life();
    box->life = obj->life().get();
    box->identity = box->life;
    setMetatable(L, cls);
    lua_pushvalue(L, -1);
    // The cache table lies below the userdata and its copy, hence -3. Storing uses up the copy,
    // and the remove then drops the table from under the userdata.
    lua_rawseti(L, -3, id);
    lua_remove(L, -2);
}

// The caller supplies identity, which eqThunk compares, and keep, which is held until the Box is
// destroyed. Nothing is cached here, so two pushes give two userdata that are equal only if their
// identities are.
void pushInstance(lua_State* L, int slot, const std::type_info& type, void* ptr, const void* identity,
                  std::shared_ptr<void> keep) {
    const ClassInfo* cls = classBySlot(L, slot);
    if (!cls) throw std::runtime_error(fullTypeName(type) + " has no Lua binding");
    Box* box = newBox(L, sizeof(Box));
    box->cls = cls;
    box->ptr = ptr;
    box->identity = identity;
    box->keep = std::move(keep);
    setMetatable(L, cls);
}

// Makes one userdata with the Box in front and room for the value behind it. The returned storage
// is raw: no value is constructed in it here.
void* pushValueBox(lua_State* L, int slot, const std::type_info& type, std::size_t size, std::size_t align,
                   Box** out) {
    const ClassInfo* cls = classBySlot(L, slot);
    if (!cls) throw std::runtime_error(fullTypeName(type) + " has no Lua binding");
    // Lua aligns userdata memory for its own scalars (8 bytes); more needs padding.
    constexpr std::size_t kLuaAlign =
        alignof(lua_Number) < alignof(void*) ? alignof(void*) : alignof(lua_Number);
    static_assert(sizeof(Box) % kLuaAlign == 0);
    // With a Lua alignment of 8, a 32-byte value aligned to 16 gets 16 spare bytes, and std::align
    // moves storage up to a multiple of 16. At 8 or less there is no padding and the value
    // directly follows the Box, whose size the static_assert keeps a multiple of 8.
    std::size_t pad = align > kLuaAlign ? align : 0;
    void* mem = lua_newuserdatauv(L, sizeof(Box) + size + pad, 0);
    void* storage = static_cast<char*>(mem) + sizeof(Box);
    std::size_t space = size + pad;
    std::align(align, size, storage, space);
    Box* box = new (mem) Box();
    box->cls = cls;
    box->ptr = storage;
    box->identity = storage;
    setMetatable(L, cls);
    *out = box;
    return storage;
}

// Null for a value without a Box, a Box that is no longer alive or a slot without a built class;
// otherwise castBox decides.
void* castTo(lua_State* L, int idx, int slot) {
    Box* box = toBox(L, idx);
    if (!box || !box->alive()) return nullptr;
    const ClassInfo* target = classBySlot(L, slot);
    return target ? castBox(box, target) : nullptr;
}

void pushCallable(lua_State* L, std::unique_ptr<Callable> callable) {
    auto* holder = new (lua_newuserdatauv(L, sizeof(CallableHolder), 0)) CallableHolder{std::move(callable)};
    (void)holder;
    // The metatable is pushed either way, but only the first call per state gets true and fills
    // it. __gc must be there before lua_setmetatable, as Lua marks a userdata for finalization
    // only if it finds the field at that moment.
    if (luaL_newmetatable(L, "engine.lua.function")) {
        lua_pushcfunction(L, callableGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, callableThunk, 1);
}

// Gives the same Delegate for the same Lua function while something still holds it: a Lua table
// maps the function to a number, and c.delegates maps the number to a weak reference. Once that
// has expired, a new Delegate gets a new number, which replaces the old one in the table.
std::shared_ptr<Delegate> delegateFor(lua_State* L, int idx) {
    Core& c = coreRef(L);
    // Made absolute because the pushes below would shift a negative index.
    idx = lua_absindex(L, idx);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.delegateKeysRef);
    lua_pushvalue(L, idx);
    if (lua_rawget(L, -2) == LUA_TNUMBER) {
        auto it = c.delegates.find(lua_tointeger(L, -1));
        if (it != c.delegates.end()) {
            if (auto live = it->second.lock()) {
                lua_pop(L, 2);
                return live;
            }
        }
    }
    lua_pop(L, 1);
    // Expired entries are swept only at a threshold, which then becomes twice the number of
    // survivors but at least 64: 10 survivors give 64, 100 give 200. That spreads the cost of a
    // sweep over many new delegates.
    if (c.delegates.size() >= c.delegatePurgeAt) {
        std::erase_if(c.delegates, [](auto& e) { return e.second.expired(); });
        c.delegatePurgeAt = std::max<std::size_t>(64, 2 * c.delegates.size());
    }
    auto d = std::make_shared<Delegate>();
    d->fn = LuaFunction(L, idx);
    lua_Integer id = ++c.nextDelegate;
    c.delegates.emplace(id, d);
    lua_pushvalue(L, idx);
    lua_pushinteger(L, id);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return d;
}

// --- metamethods ---

int methodThunk(lua_State* L) {
    auto* set = static_cast<const MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = catchAll(L, [&] { return set->dispatch(L); });
    return n < 0 ? lua_error(L) : n;
}

namespace {
// The upvalue table holds methods as functions and properties as light userdata. A function is
// returned as it is and an unknown name gives nil, not an error; only a property runs its getter,
// with self at index 1.
int indexThunk(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return 1;
    auto* prop = static_cast<const Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    int n = catchAll(L, [&] {
        prop->get->push(L, 1);
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

// Methods sit in the same table but are not light userdata, so assigning to one is reported like
// an unknown name, as having no such property.
int newindexThunk(lua_State* L) {
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushvalue(L, 2);
    const Property* prop = nullptr;
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA)
        prop = static_cast<const Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!prop || !prop->set) {
        const char* key = luaL_tolstring(L, 2, nullptr);
        if (prop) return luaL_error(L, "property '%s' of %s is read-only", key, cls->name.c_str());
        return luaL_error(L, "%s has no property '%s'", cls->name.c_str(), key);
    }
    int n = catchAll(L, [&] {
        prop->set->assign(L, 1, 3);
        return 0;
    });
    return n < 0 ? lua_error(L) : 0;
}

// The contained value goes before the Box, because destroyValue and ptr are read from the Box. The
// block itself is freed by Lua.
int gcThunk(lua_State* L) {
    if (Box* box = toBox(L, 1)) {
        box->magic = 0;
        if (box->destroyValue) box->destroyValue(box->ptr);
        box->~Box();
    }
    return 0;
}

// Lua asks this only for two tables or two userdata, so comparing a destroyed object with nil is
// plainly false; IsNull is the test for that.
int eqThunk(lua_State* L) {
    Box* a = toBox(L, 1);
    Box* b = toBox(L, 2);
    lua_pushboolean(L, a && b && a->identity == b->identity);
    return 1;
}

// An object reads "name (Class)" while alive and "null" afterwards, so name() is not called on a
// destroyed one. Other values show class and address.
int tostringThunk(lua_State* L) {
    Box* box = toBox(L, 1);
    if (!box) {
        lua_pushstring(L, luaL_typename(L, 1));
    } else if (box->object) {
        if (box->alive())
            lua_pushfstring(L, "%s (%s)", box->object->name().c_str(), box->cls->name.c_str());
        else
            lua_pushliteral(L, "null");
    } else {
        lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->ptr);
    }
    return 1;
}

int staticIndexThunk(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return 1;
    auto* prop = static_cast<const Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    int n = catchAll(L, [&] {
        prop->get->push(L, 0);
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

// Lua calls __newindex only for keys the class table lacks, so assigning to a bound static
// function replaces it without coming here. Static properties are kept in a separate table so that
// access to them does reach these thunks.
int staticNewindexThunk(lua_State* L) {
    lua_pushvalue(L, 2);
    const Property* prop = nullptr;
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA)
        prop = static_cast<const Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!prop) {
        // Scripts may add their own fields to class tables.
        lua_rawset(L, 1);
        return 0;
    }
    if (!prop->set) {
        auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
        return luaL_error(L, "property '%s' of %s is read-only", prop->name.c_str(), cls->name.c_str());
    }
    int n = catchAll(L, [&] {
        prop->set->assign(L, 0, 3);
        return 0;
    });
    return n < 0 ? lua_error(L) : 0;
}

// True for nil, a missing argument and a Box that is no longer alive; numbers, tables and other
// values give false, not an error.
int isNullThunk(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
    } else {
        Box* box = toBox(L, 1);
        lua_pushboolean(L, box && !box->alive());
    }
    return 1;
}

// Only the address goes into the closure, so set has to be a map entry that outlives the function,
// not a temporary.
void pushMethodSet(lua_State* L, const MethodSet& set) {
    lua_pushlightuserdata(L, const_cast<MethodSet*>(&set));
    lua_pushcclosure(L, methodThunk, 1);
}

// With what the base class has; own members first, so they win overload ties.
void merge(std::map<std::string, MethodSet>& all, const std::map<std::string, MethodSet>* inherited,
           std::map<std::string, MethodSet>& own, const std::string& owner, bool isStatic) {
    // The copied sets share the base's Callable pointers. Base overloads [a, b] and an own [c]
    // give [c, a, b], and the base's map is unchanged.
    if (inherited) all = *inherited;
    for (auto& [name, set] : own) {
        set.owner = owner;
        set.isStatic = isStatic;
        MethodSet& m = all[name];
        m.overloads.insert(m.overloads.begin(), set.overloads.begin(), set.overloads.end());
        m.name = name;
        m.owner = owner;
        m.isStatic = isStatic;
    }
    // Sets that were only inherited take the derived owner too, which shows in the messages of
    // dispatch. A Callable still points at the set it was added to, so its own messages name the
    // declaring class.
    for (auto& [name, set] : all) {
        set.owner = owner;
        set.isStatic = isStatic;
    }
}

void mergeProps(std::map<std::string, const Property*>& all,
                const std::map<std::string, const Property*>* inherited,
                const std::map<std::string, std::unique_ptr<Property>>& own) {
    if (inherited) all = *inherited;
    for (auto& [name, p] : own) all[name] = p.get();
}

// The base has to be merged already, since its all* maps are copied here.
void buildClass(Core& c, ClassInfo& cls) {
    lua_State* L = c.L;
    ClassInfo* base = cls.base;
    merge(cls.allMethods, base ? &base->allMethods : nullptr, cls.methods, cls.name, false);
    merge(cls.allStatics, base ? &base->allStatics : nullptr, cls.statics, cls.name, true);
    for (auto& [name, set] : cls.metamethods) set.owner = cls.name;
    mergeProps(cls.allProperties, base ? &base->allProperties : nullptr, cls.properties);
    mergeProps(cls.allStaticProperties, base ? &base->allStaticProperties : nullptr, cls.staticProperties);

    // Instances. Without properties the members table itself is __index, the fastest lookup Lua has.
    lua_newtable(L);  // metatable
    lua_newtable(L);  // members
    for (auto& [name, set] : cls.allMethods) {
        pushMethodSet(L, set);
        lua_setfield(L, -2, name.c_str());
    }
    for (auto& [name, prop] : cls.allProperties) {
        lua_pushlightuserdata(L, const_cast<Property*>(prop));
        lua_setfield(L, -2, name.c_str());
    }
    if (cls.allProperties.empty()) {
        lua_pushvalue(L, -1);
    } else {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, indexThunk, 1);
    }
    lua_setfield(L, -3, "__index");
    // The members table is still on top of the stack and becomes upvalue 1, the class pointer
    // upvalue 2, the order in which newindexThunk reads them.
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, newindexThunk, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, gcThunk);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, eqThunk);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, tostringThunk);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, cls.name.c_str());
    lua_setfield(L, -2, "__name");
    // Set after the standard entries, so a class's own __eq or __tostring replaces the default.
    // Metamethods are taken from this class only, not from its base.
    for (auto& [name, set] : cls.metamethods) {
        pushMethodSet(L, set);
        lua_setfield(L, -2, name.c_str());
    }
    cls.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // The class table.
    lua_newtable(L);
    for (auto& [name, set] : cls.allStatics) {
        pushMethodSet(L, set);
        lua_setfield(L, -2, name.c_str());
    }
    // Written after the static functions, so a constant wins over a function of the same name.
    for (auto& [name, push] : cls.constants) {
        push(L);
        lua_setfield(L, -2, name.c_str());
    }
    lua_newtable(L);  // its metatable
    lua_pushlightuserdata(L, &cls);
    lua_setfield(L, -2, "__class");
    if (!cls.allStaticProperties.empty()) {
        lua_newtable(L);
        for (auto& [name, prop] : cls.allStaticProperties) {
            lua_pushlightuserdata(L, const_cast<Property*>(prop));
            lua_setfield(L, -2, name.c_str());
        }
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, staticIndexThunk, 1);
        lua_setfield(L, -3, "__index");
        lua_pushlightuserdata(L, &cls);
        lua_pushcclosure(L, staticNewindexThunk, 2);
        lua_setfield(L, -2, "__newindex");
    }
    lua_setmetatable(L, -2);
    // An existing global is left alone: its value and the class table are popped, and built stays
    // false, so classBySlot and classForObject pass the class over and byName does not list it.
    if (lua_getglobal(L, cls.name.c_str()) != LUA_TNIL) {
        lua_pop(L, 2);
        Debug::LogError("Lua binding: the global '" + cls.name + "' exists already; class not bound");
        return;
    }
    lua_pop(L, 1);
    lua_setglobal(L, cls.name.c_str());
    cls.built = true;
    c.byName[cls.name] = &cls;
}

// Depth 0 means not worked out yet; a class without a base gets 1 and its child 2. Base pointers
// have to be linked before the first call.
int depthOf(ClassInfo& cls) {
    if (cls.depth == 0) cls.depth = cls.base ? depthOf(*cls.base) + 1 : 1;
    return cls.depth;
}

void build(Core& c) {
    std::unordered_map<std::type_index, ClassInfo*> byType;
    for (auto& cls : c.classes)
        if (!cls->name.empty()) byType.emplace(cls->type, cls.get());
    std::vector<ClassInfo*> order;
    for (auto& cls : c.classes) {
        // A record has no name when members were added to a type that declareClass was not called
        // for; it is logged and left unbuilt.
        if (cls->name.empty()) {
            Debug::LogError("Lua binding: members added to " + fullTypeName(*cls->typeInfo) +
                            ", which no binder declares");
            continue;
        }
        // typeid(void) means no base. If the base has no binding, the class is still built, as a
        // root without inherited members.
        if (cls->baseType != typeid(void)) {
            auto it = byType.find(cls->baseType);
            if (it == byType.end())
                Debug::LogError("Lua binding: the base class of " + cls->name + " has no binding");
            else
                cls->base = it->second;
        }
        order.push_back(cls.get());
    }
    for (ClassInfo* cls : order) depthOf(*cls);
    // Bases now come before the classes that copy from them; the stable sort keeps the order of
    // recording within a depth.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    for (ClassInfo* cls : order) buildClass(c, *cls);

    lua_State* L = c.L;
    // Unlike class tables, these names are set without looking at what they hold already.
    for (auto& [name, set] : c.globals) {
        pushMethodSet(L, set);
        lua_setglobal(L, name.c_str());
    }
    for (auto& [name, fn] : c.rawGlobals) lua_register(L, name.c_str(), fn);
    for (auto& [name, values] : c.enums) {
        lua_createtable(L, 0, static_cast<int>(values.size()));
        for (auto& [key, v] : values) {
            lua_pushinteger(L, v);
            lua_setfield(L, -2, key.c_str());
        }
        lua_setglobal(L, name.c_str());
    }
}
}  // namespace

// --- introspection ---

namespace {
// Returns how many values it pushed: the kind, a list of {least, most} pairs and, given a set, the
// function. Overloads taking 1 to 2 and exactly 3 arguments give {{1, 2}, {3, 3}}; without a set
// the list is empty and no function follows.
int pushShape(lua_State* L, const char* kind, const MethodSet* set) {
    lua_pushstring(L, kind);
    lua_newtable(L);
    if (!set) return 2;
    lua_Integer i = 0;
    for (const Callable* o : set->overloads) {
        auto [least, most] = o->arity();
        lua_createtable(L, 2, 0);
        lua_pushinteger(L, least);
        lua_rawseti(L, -2, 1);
        lua_pushinteger(L, most);
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, ++i);
    }
    pushMethodSet(L, *set);
    return 3;
}
}  // namespace

}  // namespace detail

// Looks up a member by class name, or a global function under "_G". No results at all means that
// the name is unknown.
int describeMember(lua_State* L) {
    using namespace detail;
    if (!lua_isstring(L, 1) || !lua_isstring(L, 2)) return luaL_error(L, "class and member names expected");
    std::string clsName = lua_tostring(L, 1);
    std::string member = lua_tostring(L, 2);
    Core& c = coreRef(L);
    if (clsName == "_G") {
        auto g = c.globals.find(member);
        if (g != c.globals.end()) return pushShape(L, "static", &g->second);
        for (auto& [name, fn] : c.rawGlobals)
            if (name == member) return pushShape(L, "static", nullptr);  // counts unknown
        return 0;
    }
    auto it = c.byName.find(clsName);
    if (it == c.byName.end()) return 0;
    const ClassInfo& cls = *it->second;
    auto onInstances = [&]() -> int {
        if (auto m = cls.allMethods.find(member); m != cls.allMethods.end())
            return pushShape(L, "method", &m->second);
        if (cls.allProperties.count(member)) return pushShape(L, "property", nullptr);
        return 0;
    };
    auto onClass = [&]() -> int {
        if (auto m = cls.allStatics.find(member); m != cls.allStatics.end())
            return pushShape(L, "static", &m->second);
        if (cls.allStaticProperties.count(member)) return pushShape(L, "staticProperty", nullptr);
        for (auto& [name, push] : cls.constants)
            if (name == member) return pushShape(L, "constant", nullptr);
        return 0;
    };
    // A name may be bound on both sides (Object.Destroy and obj:Destroy); the side asked for wins.
    bool classFirst = lua_isstring(L, 3) && std::strcmp(lua_tostring(L, 3), "class") == 0;
    // pushShape returns at least 2, so 0 can only mean that the member is not on that side, and
    // the other side is tried.
    if (int n = classFirst ? onClass() : onInstances()) return n;
    return classFirst ? onInstances() : onClass();
}

namespace detail {

// --- registration ---

ClassInfo& classRecord(Core& c, int slot, const std::type_info& type) {
    auto index = static_cast<std::size_t>(slot);
    // Slots are numbered across the process, so a Core may meet them out of order: slot 7 grows a
    // table of 3 entries to 8, with null in the gaps.
    if (index >= c.bySlot.size()) c.bySlot.resize(index + 1, nullptr);
    if (ClassInfo* cls = c.bySlot[index]) return *cls;
    auto cls = std::make_unique<ClassInfo>();
    cls->type = type;
    cls->typeInfo = &type;
    cls->slot = slot;
    c.bySlot[index] = cls.get();
    // The record lives behind a unique_ptr, so the returned reference and the pointer in bySlot
    // stay valid when the vector grows.
    c.classes.push_back(std::move(cls));
    return *c.classes.back();
}

// Repeating the same name for a type is accepted; a different name, a name that another type has,
// or a call once the Core is bound throws.
void declareClass(Core& c, ClassInfo& cls, std::string name) {
    if (c.bound) throw std::logic_error("Lua classes are bound already");
    if (!cls.name.empty() && cls.name != name)
        throw std::runtime_error("class " + cls.name + " declared again as " + name);
    for (auto& other : c.classes)
        if (other.get() != &cls && other->name == name) throw std::runtime_error("two classes named " + name);
    cls.name = std::move(name);
}

// cls.callables owns the Callable, while the set only lists it. The stored &set stays valid
// because std::map entries do not move when others are inserted, so the map passed in must be the
// lasting one, not a copy.
void addCallable(ClassInfo& cls, std::map<std::string, MethodSet>& to, const std::string& name, bool isStatic,
                 std::unique_ptr<Callable> callable) {
    MethodSet& set = to[name];
    set.name = name;
    set.isStatic = isStatic;
    callable->selfClass = isStatic ? nullptr : &cls;
    callable->set = &set;
    set.overloads.push_back(callable.get());
    cls.callables.push_back(std::move(callable));
}

// A second property of the same name destroys and replaces the first, so references to the earlier
// one become invalid.
Property& addProperty(ClassInfo& cls, std::map<std::string, std::unique_ptr<Property>>& to,
                      const std::string& name) {
    auto& p = to[name];
    p = std::make_unique<Property>();
    p->name = name;
    p->owner = &cls;
    return *p;
}

void addGlobalFunction(Core& c, const std::string& name, std::unique_ptr<Callable> callable) {
    MethodSet& set = c.globals[name];
    set.name = name;
    set.isStatic = true;
    callable->set = &set;
    set.overloads.push_back(callable.get());
    c.globalCallables.push_back(std::move(callable));
}

namespace {
// Wraps a C function that reads the Lua stack itself; only the argument count is checked here.
// self_ is 1 for methods and 0 for statics: obj:f(a, b) puts 3 values on the stack, so n is 2.
class RawMethod final : public Callable {
public:
    RawMethod(lua_CFunction fn, int least, int most, int self = 1)
        : fn_(fn), least_(least), most_(most), self_(self) {}
    // The strict flag is ignored, so among overloads a raw function whose count fits can win in
    // the first pass, whatever the argument types.
    bool matches(lua_State* L, bool) const override {
        int n = lua_gettop(L) - self_;
        return n >= least_ && n <= most_;
    }
    int call(lua_State* L) override {
        int n = lua_gettop(L) - self_;
        if (n < least_ || n > most_) arityError(n, least_, most_);
        return fn_(L);
    }
    std::pair<int, int> arity() const override { return {least_, most_}; }

private:
    lua_CFunction fn_;
    int least_, most_, self_;
};
}  // namespace

std::unique_ptr<Callable> makeRawMethod(lua_CFunction fn, int least, int most) {
    return std::make_unique<RawMethod>(fn, least, most);
}

std::unique_ptr<Callable> makeRawStatic(lua_CFunction fn, int least, int most) {
    return std::make_unique<RawMethod>(fn, least, most, 0);
}

// Kept as a bare function without a MethodSet, so nothing here checks its argument count and
// describeMember can only give an empty list.
void addRawGlobal(Core& c, const std::string& name, lua_CFunction fn) {
    c.rawGlobals.emplace_back(name, fn);
}

void addEnumeration(Core& c, std::string name, std::vector<std::pair<std::string, lua_Integer>> values) {
    c.enums.emplace_back(std::move(name), std::move(values));
}

// Does nothing on a Core that is bound already or not open. Tables are created only after the
// binders have run, so the order in which they declare bases and derived classes does not matter.
void bindAll(Core& c) {
    if (c.bound || !c.open()) return;
    Registrar r(c);
    r.rawFunction("IsNull", isNullThunk);
    bindEngineTypes(r);
    std::map<std::string, Binder> all;
    {
        // Copied so that the binders run without the lock; one that calls addBinder would
        // otherwise wait for a mutex its own thread holds. A binder added that way is not run by
        // this call.
        std::lock_guard lock(bindersMutex());
        all = binders();
    }
    for (auto& [name, binder] : all) {
        // Binders run in name order, and one that throws is logged without stopping the rest. What
        // it registered before the exception stays and is built.
        try {
            binder(r);
        } catch (const std::exception& e) {
            Debug::LogError("Lua bindings '" + name + "' failed: " + e.what());
        }
    }
    build(c);
    c.bound = true;
}

}  // namespace detail
}  // namespace engine::lua
