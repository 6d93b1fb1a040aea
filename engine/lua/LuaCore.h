#pragma once
// The record behind a LuaState (private to engine/lua): classes, caches, delegates, routines.
#include <lua.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/lua/Invoke.h"
#include "engine/lua/LuaRef.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTypes.h"

namespace engine::lua {
class Registrar;
}

namespace engine::lua::detail {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// A dotted name split once; the segments' texts stay put, which lets Lua's string cache find them.
struct NamePath {
    std::string name;
    std::vector<std::string> segments;
    bool selfCall = false;  // "a.b:c"
    // A lookup on the way raised (an __index that failed): logged the first time only.
    mutable bool lookupFailureLogged = false;
};

struct Core : CoreBase, std::enable_shared_from_this<Core> {
    LuaState* owner = nullptr;
    bool libsOpen = false;
    bool bound = false;

    // Classes, by type slot / dynamic type / Lua name.
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<ClassInfo*> bySlot;
    std::unordered_map<std::type_index, const ClassInfo*> byDynamicType;
    std::unordered_map<std::string, ClassInfo*> byName;
    std::map<std::string, MethodSet> globals;
    std::vector<std::unique_ptr<Callable>> globalCallables;
    std::vector<std::pair<std::string, lua_CFunction>> rawGlobals;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, lua_Integer>>>> enums;
    int objectCacheRef = LUA_NOREF;  // instance id -> userdata, weak values

    // References dropped on other threads.
    std::mutex pendingMutex;
    std::vector<int> pendingRefs;
    std::atomic<bool> hasPending{false};

    // Delegates: Lua function -> id (weak keys) on the Lua side, id -> record here.
    int delegateKeysRef = LUA_NOREF;
    std::unordered_map<lua_Integer, std::weak_ptr<Delegate>> delegates;
    lua_Integer nextDelegate = 0;
    std::size_t delegatePurgeAt = 64;

    // Dotted names of Call / Invoke.
    static constexpr std::size_t kMaxCachedNames = 1024;
    std::unordered_map<std::string, NamePath, StringHash, std::equal_to<>> names;
    NamePath scratchName;
    // Callers mostly pass the same literals: a small cache by address in front of the map (the text is
    // still compared, so a reused buffer with another name cannot hit).
    struct RecentName {
        const char* data = nullptr;
        const NamePath* path = nullptr;
    };
    RecentName recentNames[16];

    // Lua routines.
    Ref<Behaviour> routineHost;
    std::unordered_map<const void*, Coroutine> routines;
    lua_State* running = nullptr;  // the Lua routine being resumed, for tracebacks

    std::vector<ProfileSample> profile;
    std::shared_ptr<ScriptLoader> loader;

    void drainPending();
    const ClassInfo* classForObject(const Object* obj);
};

inline Core& coreRef(lua_State* L) {
    return static_cast<Core&>(*coreOf(L));
}

void bindAll(Core& core);
void bindEngineTypes(Registrar& r);
void openRoutines(Core& core);
int openProfilerModule(lua_State* L);

}  // namespace engine::lua::detail
