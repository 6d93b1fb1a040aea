/*
 * Owns a Lua state and gives C++ a way to load scripts, look up functions and tables by name, and
 * hold Lua values. A Core shared by the state and weakly by its references carries the lua_State,
 * so a reference that outlives the state turns empty instead of dangling. Files go through the
 * ScriptLoader, for DoFile as for Lua's require. Names such as "a.b:c" are parsed once, cached
 * while there is room, and walked from the globals table. Errors in calls pass through
 * messageHandler, which saves the traceback that throwCallError puts into a LuaException.
 * References dropped on other threads are queued until drainPending runs on the state's behalf.
 */
#include "engine/lua/LuaState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/lua/LuaCore.h"
#include "engine/lua/Pb.h"

namespace engine::lua {

// The base class is initialised first, so it can still read both strings before they are moved.
// Message "x" with traceback "t" gives "x", a line break and "t" as what().
LuaException::LuaException(std::string message, std::string traceback)
    : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
      message_(std::move(message)),
      traceback_(std::move(traceback)) {}

namespace detail {

// The pointer sits in the extra space that the constructor fills. Lua copies the main thread's
// extra space into each new thread, so a coroutine finds the same core.
CoreBase* coreOf(lua_State* L) {
    return *static_cast<CoreBase**>(lua_getextraspace(L));
}

std::weak_ptr<CoreBase> weakCoreOf(lua_State* L) {
    return static_cast<Core*>(coreOf(L))->weak_from_this();
}

// A Lua state must not be used from two threads at once, so only the owner thread unrefs directly.
// Other threads queue the number for drainPending.
void releaseRef(const std::weak_ptr<CoreBase>& weak, std::thread::id owner, int ref) noexcept {
    auto locked = weak.lock();
    if (!locked) return;
    auto& c = static_cast<Core&>(*locked);
    if (std::this_thread::get_id() == owner) {
        if (c.open()) luaL_unref(c.L, LUA_REGISTRYINDEX, ref);
        return;
    }
    try {
        std::lock_guard lock(c.pendingMutex);
        c.pendingRefs.push_back(ref);
        c.hasPending.store(true, std::memory_order_release);
    } catch (...) {
        // Out of memory: the value stays referenced until the state closes.
    }
}

void Core::drainPending() {
    if (!hasPending.load(std::memory_order_acquire)) return;
    // The queue is swapped out under the lock and released after it, so other threads wait only
    // for the swap. If the state is closed, the numbers are simply dropped.
    std::vector<int> refs;
    {
        std::lock_guard lock(pendingMutex);
        refs.swap(pendingRefs);
        hasPending.store(false, std::memory_order_release);
    }
    if (open())
        for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// Runs at the point of the error, before the stack unwinds, because the traceback is lost
// afterwards. It returns the message and leaves the traceback in the core for throwCallError.
int messageHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        // A __tostring that returns something other than a string is ignored, and the type name is
        // reported instead.
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            msg = lua_tostring(L, -1);
        else
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler itself out of the traceback.
    luaL_traceback(L, L, nullptr, 1);
    std::size_t n = 0;
    const char* tb = lua_tolstring(L, -1, &n);
    // A C++ exception must not pass through Lua's C frames, so running out of memory here costs
    // the traceback and not the message.
    try {
        coreOf(L)->lastTraceback.assign(tb, n);
    } catch (...) {
    }
    lua_pop(L, 1);
    lua_pushstring(L, msg);
    return 1;
}

// Reads the error value on top of the stack without popping it. It must run before another failing
// call overwrites lastTraceback.
void throwCallError(CoreBase& c) {
    const char* msg = lua_tostring(c.L, -1);
    throw LuaException(msg ? msg : "(error object is not a string)", c.lastTraceback);
}

void logBadResult(lua_State* L, int idx, std::string_view what) {
    Debug::LogError("Lua: " + std::string(what) + " has an unexpected type (" + typeNameAt(L, idx) + ")");
}

namespace {
// Expects the container at 1 and the key at 2. Being a C function, it can run under lua_pcall,
// which catches an error raised by __index.
int getFieldThunk(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Pushes v[key] for the value at idx; a metamethod runs protected and its failure reads as nil.
void pushFieldAt(lua_State* L, int idx, std::string_view key) {
    // The pushes below would shift a relative index.
    idx = lua_absindex(L, idx);
    int t = lua_type(L, idx);
    if (t == LUA_TTABLE) {
        lua_pushlstring(L, key.data(), key.size());
        // Either way out leaves one value on top: the one found, or nil, since lua_getmetatable
        // pushes nothing when there is no metatable.
        if (lua_rawget(L, idx) != LUA_TNIL || !lua_getmetatable(L, idx)) return;
        lua_pop(L, 2);
    } else if (t != LUA_TUSERDATA) {
        lua_pushnil(L);
        return;
    }
    lua_pushcfunction(L, getFieldThunk);
    lua_pushvalue(L, idx);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Splits "a.b:c" into a, b and c and sets selfCall. Rejects an empty name, "a..b", a trailing
// separator, and "a:b.c", where the ':' is not the last separator.
bool parseName(std::string_view name, NamePath& out) {
    // pushPath pushes segments as C strings, which a NUL would cut short.
    if (name.find('\0') != std::string_view::npos) return false;
    out.name.assign(name);
    out.segments.clear();
    out.selfCall = false;
    std::size_t start = 0;
    // Runs one step past the end, so the end of the name closes the last segment as a separator
    // would.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '.' && name[i] != ':') continue;
        if (i == start || (out.selfCall && i < name.size()))
            return false;  // empty, or ':' not before the last
        out.segments.emplace_back(name.substr(start, i - start));
        if (i < name.size() && name[i] == ':') out.selfCall = true;
        start = i + 1;
    }
    return !out.segments.empty() && (!out.selfCall || out.segments.size() >= 2);
}

// Equal texts of equal length; short names without a library call.
[[gnu::always_inline]] inline bool sameText(const char* a, const char* b, std::size_t n) {
    if (n < 8) return std::memcmp(a, b, n) == 0;
    std::uint64_t a0, b0, a1, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&b0, b, 8);
    // The last 8 bytes may overlap the first 8. For n = 11 the words cover bytes 0 to 7 and 3 to
    // 10; for n = 20 bytes 8 to 11 remain, and the memcmp below checks those.
    std::memcpy(&a1, a + n - 8, 8);
    std::memcpy(&b1, b + n - 8, 8);
    if (a0 != b0 || a1 != b1) return false;
    return n <= 16 || std::memcmp(a + 8, b + 8, n - 16) == 0;
}

[[gnu::always_inline]] inline const NamePath* namePath(Core& c, std::string_view name) {
    auto& recent =
        c.recentNames[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % std::size(c.recentNames)];
    // The address only picks the slot and gives a quick test. The text is compared too, because a
    // buffer can be reused for another name at the same address.
    if (recent.data == name.data() && recent.path->name.size() == name.size() &&
        sameText(recent.path->name.data(), name.data(), name.size()))
        return recent.path;
    const NamePath* found = nullptr;
    if (auto it = c.names.find(name); it != c.names.end()) {
        found = &it->second;
    } else {
        NamePath path;
        if (!parseName(name, path)) return nullptr;
        if (c.names.size() >= Core::kMaxCachedNames) {
            // With the cache full, the result lives in one shared slot that the next uncached name
            // overwrites. It therefore must not be entered in recentNames.
            c.scratchName = std::move(path);
            return &c.scratchName;
        }
        found = &c.names.emplace(std::string(name), std::move(path)).first->second;
    }
    recent = {name.data(), found};
    return found;
}

// A failed lookup reads as nil, so that nothing is called; but it is no missing function (a module
// with a syntax error behind a lazy-loading __index, say), so the first failure of each name is
// logged. Replaces the error value on top with nil.
[[gnu::noinline, gnu::cold]] void lookupFailed(lua_State* L, const NamePath& path) {
    if (!path.lookupFailureLogged) {
        path.lookupFailureLogged = true;
        const char* msg = lua_tostring(L, -1);
        Debug::LogError("Lua: looking up '" + path.name + "' failed: " +
                        (msg ? std::string(msg) : "(error object is a " + typeNameAt(L, -1) + " value)"));
    }
    lua_pop(L, 1);
    lua_pushnil(L);
}

// Pushes what the path leads to, above the tables it went through (nil when it leads nowhere), and
// then, for a self call, the last table again; returns the type of what it leads to, or LUA_TNONE when
// the stack has no room. Raw lookups first; a table's __index, or a userdata's, runs protected and a
// failure reads as nil (and is logged once per name).
[[gnu::always_inline]] inline int pushPath(lua_State* L, const NamePath& path) {
    std::size_t n = path.segments.size();
    // Callers reserve 12 slots: the handler, the globals, 6 levels, self and 3 for a protected lookup.
    if (n > 6 && !lua_checkstack(L, static_cast<int>(n) + 8)) return LUA_TNONE;
    int type = lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    // Each pass leaves exactly one more value on the stack, nil included, so -2 is always the
    // container of the value on top. For "a.b:c" the stack ends as globals, a, b, c, and the self
    // call then pushes b again.
    for (std::size_t i = 0; i < n; ++i) {
        if (type == LUA_TTABLE) {
            // The segment's text never moves, so this hits Lua's string cache.
            lua_pushstring(L, path.segments[i].c_str());
            type = lua_rawget(L, -2);
            if (type != LUA_TNIL || !lua_getmetatable(L, -2)) continue;
            lua_pop(L, 2);  // the metatable and the nil
        } else if (type != LUA_TUSERDATA) {
            // Once a level is missing, the remaining segments just add nils, which keeps the one
            // value per level.
            lua_pushnil(L);
            type = LUA_TNIL;
            continue;
        }
        lua_pushcfunction(L, getFieldThunk);
        lua_pushvalue(L, -2);
        lua_pushlstring(L, path.segments[i].data(), path.segments[i].size());
        // The protected call replaces its three values with one, a result or an error, and
        // lookupFailed swaps the error for nil, so the height is the same either way.
        if (lua_pcall(L, 2, 1, 0) != LUA_OK) lookupFailed(L, path);
        type = lua_type(L, -1);
    }
    if (path.selfCall) lua_pushvalue(L, -2);
    return type;
}
}  // namespace

void pushField(lua_State* L, int idx, std::string_view key) {
    pushFieldAt(L, idx, key);
}

// Returns 1 when the self table lies above the function, 0 when the function is on top, and -1
// when there is none. On success the handler stays below the path's tables; on failure the stack
// goes back to top. A table with __call does not count as a function.
int pushNamedFunction(Core& c, std::string_view name, bool reportMissing, int top) {
    if (const NamePath* path = namePath(c, name)) {
        lua_State* L = c.L;
        lua_pushcfunction(L, messageHandler);
        if (pushPath(L, *path) == LUA_TFUNCTION) return path->selfCall ? 1 : 0;
        lua_settop(L, top);
    }
    if (reportMissing) Debug::LogError("Lua function '" + std::string(name) + "' does not exist");
    return -1;
}

namespace {
int searchScript(lua_State* L) {
    Core& c = coreRef(L);
    std::size_t len = 0;
    const char* module = luaL_checklstring(L, 1, &len);
    // The C++ strings live only inside this lambda, because lua_error below may jump out without
    // running destructors. What is needed later is left on the Lua stack.
    int found = catchAll(L, [&] {
        std::string file(module, len);
        // Module "ui.main" is looked up as "ui/main" and reported as "ui/main.lua".
        std::replace(file.begin(), file.end(), '.', '/');
        if (auto bytes = c.loader->ReadFile(file)) {
            if (!file.ends_with(".lua")) file += ".lua";
            lua_pushlstring(L, bytes->data(), bytes->size());
            lua_pushstring(L, file.c_str());
            return 2;
        }
        std::string error = c.loader->FindFileError(file);
        // require puts "\n\t" before each searcher's text itself.
        if (error.starts_with("\n\t")) error.erase(0, 2);
        lua_pushstring(L, error.c_str());
        return 1;
    });
    if (found < 0) return lua_error(L);
    // A lone string tells require why this searcher found nothing, and it goes on to the next one.
    if (found == 1) return 1;
    std::size_t n = 0;
    // The pointer stays valid because the bytes remain on the stack until the function returns.
    const char* code = lua_tolstring(L, -2, &n);  // bytes, file name
    lua_pushfstring(L, "@%s", lua_tostring(L, -1));
    if (luaL_loadbuffer(L, code, n, lua_tostring(L, -1)) != LUA_OK)
        return luaL_error(L, "error loading module '%s':\n\t%s", module, lua_tostring(L, -1));
    lua_pushvalue(L, -3);  // the file name, as the loader's second argument
    return 2;
}

void runChunk(Core& c, std::string_view code, const std::string& chunkName) {
    lua_State* L = c.L;
    StackGuard guard{L, lua_gettop(L)};
    reserveStack(L, guard.top, 4);
    lua_pushcfunction(L, messageHandler);
    // A syntax error happens before any code runs, so there is no traceback to attach. The guard
    // restores the stack as the exception leaves.
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != LUA_OK)
        throw LuaException(lua_tostring(L, -1), "");
    protectedCall(c, guard.top, 0, 0);
}
}  // namespace

}  // namespace detail

// --- ScriptLoader ---

bool ScriptLoader::AddSearchPath(const std::string& pattern, bool front) {
    // A pattern already listed keeps its place, even when front is set.
    if (std::find(searchPaths_.begin(), searchPaths_.end(), pattern) != searchPaths_.end()) return false;
    if (front)
        searchPaths_.insert(searchPaths_.begin(), pattern);
    else
        searchPaths_.push_back(pattern);
    return true;
}

// Replaces every '?' with the name minus its ".lua", so "/game/?.lua" and "ui/main.lua" give
// "/game/ui/main.lua", with no doubled extension.
std::string ScriptLoader::ExpandPattern(std::string_view pattern, std::string_view fileName) {
    std::string_view name = fileName.ends_with(".lua") ? fileName.substr(0, fileName.size() - 4) : fileName;
    std::string path;
    path.reserve(pattern.size() + name.size());
    for (char ch : pattern) {
        if (ch == '?')
            path += name;
        else
            path += ch;
    }
    return path;
}

std::optional<std::string> ScriptLoader::FindIn(const std::vector<std::string>& patterns,
                                                const std::string& fileName) {
    namespace fs = std::filesystem;
    if (fileName.empty()) return std::string();
    // An absolute path skips the patterns and is not checked for existence; a missing file shows
    // up when ReadFile opens it.
    if (fs::path(fileName).is_absolute()) return fileName.ends_with(".lua") ? fileName : fileName + ".lua";
    for (const std::string& pattern : patterns) {
        std::string path = ExpandPattern(pattern, fileName);
        std::error_code ec;
        // The error_code overload makes an unreadable path count as not found instead of throwing.
        if (fs::is_regular_file(path, ec)) return path;
    }
    return std::nullopt;
}

// Each entry starts with a line break and a tab, so DoFile can append the text straight to its
// message, while searchScript strips the first pair.
std::string ScriptLoader::DescribeSearch(const std::vector<std::string>& patterns,
                                         const std::string& fileName) {
    std::string out;
    for (const std::string& pattern : patterns)
        out += "\n\tno file '" + ExpandPattern(pattern, fileName) + "'";
    return out;
}

std::string ScriptLoader::FindFile(const std::string& fileName) const {
    return FindIn(searchPaths_, fileName).value_or(std::string());
}

// An empty file yields an empty string, which differs from nullopt for a file that is missing or
// cannot be read.
std::optional<std::string> ScriptLoader::ReadFile(const std::string& fileName) {
    std::string path = FindFile(fileName);
    if (path.empty()) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A read error discards the part already read, so a truncated script is not run.
    if (failed) return std::nullopt;
    return bytes;
}

std::string ScriptLoader::FindFileError(const std::string& fileName) {
    return DescribeSearch(searchPaths_, fileName);
}

// --- LuaState ---

LuaState::LuaState() : core_(std::make_shared<detail::Core>()), base_(core_.get()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::bad_alloc();
    core_->L = L;
    core_->owner = this;
    // References compare against this thread to decide whether they may release directly.
    core_->mainThread = std::this_thread::get_id();
    core_->loader = std::make_shared<ScriptLoader>();
    *static_cast<detail::CoreBase**>(lua_getextraspace(L)) = core_.get();

    // Builds a table whose metatable has the given __mode and returns its registry reference. Weak
    // values ("v") or weak keys ("k") do not keep the objects they name from being collected.
    auto weakTable = [L](const char* mode) {
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    };
    core_->objectCacheRef = weakTable("v");
    core_->delegateKeysRef = weakTable("k");
}

LuaState::~LuaState() {
    Close();
}

// Can be called again after closing, as the destructor does, because a null L returns at once.
void LuaState::Close() {
    detail::Core& c = *core_;
    if (!c.L) return;
    // Routines first, while their references can still be released.
    if (Behaviour* host = c.routineHost.get()) {
        // Stopping a routine can erase its entry in c.routines through RoutineGuard, so the loop
        // walks a copy.
        auto routines = c.routines;
        for (auto& [thread, routine] : routines) host->StopCoroutine(routine);
    }
    c.routines.clear();
    c.routineHost = nullptr;
    // Set before lua_close, which runs finalizers while L is still non-null.
    c.closing = true;
    lua_close(c.L);
    c.L = nullptr;
}

bool LuaState::closed() const {
    return !base_->open();
}

lua_State* LuaState::L() const {
    return base_->open() ? base_->L : nullptr;
}

void LuaState::OpenLibs() {
    detail::Core& c = *core_;
    if (!c.open() || c.libsOpen) return;
    lua_State* L = c.L;
    luaL_openlibs(L);
    // The last argument also makes the module a global. The call leaves the module on the stack,
    // hence the pop.
    luaL_requiref(L, "pb", luaopen_pb, 1);
    lua_pop(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    // An entry in package.preload is run only when a script first requires "profiler".
    lua_pushcfunction(L, detail::openProfilerModule);
    lua_setfield(L, -2, "profiler");
    lua_pop(L, 1);
    // Scripts come from the loader only: it takes the place of the file searcher on package.path,
    // and the native searchers (package.cpath) go, with loadlib: scripts never load native code.
    lua_getfield(L, -1, "searchers");
    lua_pushcfunction(L, detail::searchScript);
    lua_rawseti(L, -2, 2);
    // Clears from the end down to slot 3, so only the preload searcher at 1 and searchScript at 2
    // remain.
    for (lua_Integer i = luaL_len(L, -1); i > 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 1);
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pop(L, 1);
    c.libsOpen = true;
}

void LuaState::SetTop(int top) {
    if (!closed()) lua_settop(base_->L, top);
}

int LuaState::GetTop() const {
    return closed() ? 0 : lua_gettop(base_->L);
}

void LuaState::Bind() {
    if (!closed()) detail::bindAll(*core_);
}

void LuaState::Start() {
    OpenLibs();
    Bind();
}

// Returns false both for a path that is not absolute, which is logged, and for a folder already
// listed.
bool LuaState::AddSearchPath(const std::string& fullPath, bool front) {
    if (!std::filesystem::path(fullPath).is_absolute()) {
        Debug::LogError(fullPath + " is not a full path");
        return false;
    }
    // Trailing slashes go before the pattern is added, so "/game/lua" and "/game/lua/" both become
    // "/game/lua/?.lua" and count as duplicates. The size test keeps the root "/" from becoming
    // empty.
    std::string folder = fullPath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return core_->loader->AddSearchPath(folder + "/?.lua", front);
}

// Search paths belong to the loader, so those added earlier do not carry over to the new one. A
// null loader is ignored.
void LuaState::SetScriptLoader(std::shared_ptr<ScriptLoader> loader) {
    if (loader) core_->loader = std::move(loader);
}

ScriptLoader& LuaState::scriptLoader() const {
    return *core_->loader;
}

void LuaState::DoFile(const std::string& name) {
    detail::Core& c = *core_;
    if (!c.open()) return;
    auto bytes = c.loader->ReadFile(name);
    if (!bytes) throw LuaException("cannot open " + name + c.loader->FindFileError(name), "");
    // Lua treats a chunk name starting with '@' as a file name in its messages; the '=' used by
    // DoString shows the name as it stands.
    detail::runChunk(c, *bytes, "@" + (name.ends_with(".lua") ? name : name + ".lua"));
}

void LuaState::DoString(std::string_view code, const std::string& chunkName) {
    if (!closed()) detail::runChunk(*core_, code, "=" + chunkName);
}

LuaTable LuaState::Require(const std::string& module) {
    detail::Core& c = *core_;
    if (!c.open()) return {};
    lua_State* L = c.L;
    detail::StackGuard guard{L, lua_gettop(L)};
    detail::reserveStack(L, guard.top, 16);
    lua_pushcfunction(L, detail::messageHandler);
    lua_getglobal(L, "require");
    lua_pushstring(L, module.c_str());
    detail::protectedCall(c, guard.top, 1, 1);
    // A module that returns no table, such as one for which require gives true, has still been run
    // but yields an empty LuaTable.
    return lua_istable(L, -1) ? LuaTable(L, -1) : LuaTable();
}

LuaFunction LuaState::GetFunction(std::string_view name) {
    detail::Core& c = *core_;
    if (!c.open()) return {};
    lua_State* L = c.L;
    detail::StackGuard guard{L, lua_gettop(L)};
    detail::reserveStack(L, guard.top, 16);
    int self = detail::pushNamedFunction(c, name, false, guard.top);
    if (self < 0) return {};
    // For "a.f" self is 0 and the function is at -1; for "a:f" self is 1 and the function is at
    // -2, below the table.
    return LuaFunction(L, -1 - self);
}

LuaTable LuaState::GetTable(std::string_view name) {
    detail::Core& c = *core_;
    if (!c.open()) return {};
    lua_State* L = c.L;
    detail::StackGuard guard{L, lua_gettop(L)};
    detail::reserveStack(L, guard.top, 16);
    const detail::NamePath* path = detail::namePath(c, name);
    // A name with ':' asks for a method, so it yields no table.
    if (!path || path->selfCall || detail::pushPath(L, *path) != LUA_TTABLE) return {};
    return LuaTable(L, -1);
}

std::string LuaState::Traceback(std::string_view message) const {
    const detail::Core& c = *core_;
    if (!c.open()) return std::string(message);
    lua_State* L = c.L;
    detail::StackGuard guard{L, lua_gettop(L)};
    detail::reserveStack(L, guard.top, 16);
    std::string msg(message);
    // While a routine runs, its own thread holds the calls worth showing, not the main one. An
    // empty message is passed as null, so no blank first line appears.
    luaL_traceback(L, c.running ? c.running : L, msg.empty() ? nullptr : msg.c_str(), 0);
    return lua_tostring(L, -1);
}

void LuaState::RefreshDelegateMap() {
    detail::Core& c = *core_;
    c.drainPending();
    // Only entries whose target has expired go; live delegates keep theirs.
    std::erase_if(c.delegates, [](auto& e) { return e.second.expired(); });
}

const std::vector<ProfileSample>& LuaState::profilerData() const {
    return core_->profile;
}

void LuaState::ClearProfilerData() {
    core_->profile.clear();
}

// --- references ---

LuaRef::LuaRef(lua_State* L, int idx) {
    // nil and an absent value leave the reference empty and take no registry slot.
    if (lua_isnoneornil(L, idx)) return;
    auto& c = static_cast<detail::Core&>(*detail::coreOf(L));
    // Taking a new reference is also a moment to release those queued by other threads.
    c.drainPending();
    // luaL_ref pops its value, so a copy is pushed and the caller's stack stays as it was.
    lua_pushvalue(L, idx);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    core_ = c.weak_from_this();
    owner_ = c.mainThread;
}

LuaRef::LuaRef(const LuaRef& other) {
    *this = other;
}

// The copy gets a registry slot of its own, so each reference releases its own slot exactly once.
// Copying an empty reference, or one whose state is closed, gives an empty one.
LuaRef& LuaRef::operator=(const LuaRef& other) {
    if (this == &other) return *this;
    Dispose();
    if (auto c = other.lockOpen()) {
        lua_rawgeti(c->L, LUA_REGISTRYINDEX, other.ref_);
        ref_ = luaL_ref(c->L, LUA_REGISTRYINDEX);
        core_ = other.core_;
        owner_ = other.owner_;
    }
    return *this;
}

// The source is left with LUA_NOREF, so its destructor does not release the slot that now belongs
// here.
LuaRef::LuaRef(LuaRef&& other) noexcept
    : core_(std::move(other.core_)), ref_(std::exchange(other.ref_, LUA_NOREF)), owner_(other.owner_) {}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        Dispose();
        core_ = std::move(other.core_);
        ref_ = std::exchange(other.ref_, LUA_NOREF);
        owner_ = other.owner_;
    }
    return *this;
}

// LUA_NOREF is negative and skips the release, so disposing twice is harmless.
void LuaRef::Dispose() noexcept {
    if (ref_ >= 0) detail::releaseRef(core_, owner_, ref_);
    ref_ = LUA_NOREF;
    core_.reset();
}

// The returned pointer keeps the core alive while the caller uses its lua_State. Null means empty,
// destroyed or closed.
std::shared_ptr<detail::CoreBase> LuaRef::lockOpen() const {
    if (ref_ < 0) return nullptr;
    auto c = core_.lock();
    return c && c->open() ? c : nullptr;
}

bool LuaRef::valid() const {
    return lockOpen() != nullptr;
}

// Pushes exactly one value in either case, so callers can count on the stack height.
bool LuaRef::push(lua_State* L) const {
    if (!lockOpen()) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

int LuaRef::type() const {
    auto c = lockOpen();
    if (!c) return LUA_TNIL;
    int t = lua_rawgeti(c->L, LUA_REGISTRYINDEX, ref_);
    lua_pop(c->L, 1);
    return t;
}

// Two references that are empty or closed are equal, and values from different states are not. The
// raw comparison ignores __eq.
bool operator==(const LuaRef& a, const LuaRef& b) {
    auto ca = a.lockOpen();
    auto cb = b.lockOpen();
    if (!ca || !cb) return !ca && !cb;
    if (ca != cb) return false;
    lua_State* L = ca->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, a.ref_);
    lua_rawgeti(L, LUA_REGISTRYINDEX, b.ref_);
    bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

// Expects table, key and value at 1 to 3. As a C function it can run protected, so that an error
// from __newindex can be caught.
int LuaTable::setFieldThunk(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

// Leaves handler, function and table, the table being the self argument. It uses ref_ unchecked,
// so the caller must have made sure that the state is open. On false the three pushed values stay
// for the caller to remove.
bool LuaTable::pushMethod(lua_State* L, std::string_view name) const {
    lua_pushcfunction(L, detail::messageHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    detail::pushField(L, -1, name);
    if (!lua_isfunction(L, -1)) return false;
    lua_insert(L, -2);
    return true;
}

LuaFunction LuaTable::GetFunction(std::string_view key) const {
    auto c = lockOpen();
    if (!c) return {};
    lua_State* L = c->L;
    detail::StackGuard guard{L, lua_gettop(L)};
    detail::reserveStack(L, guard.top, 16);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    detail::pushField(L, -1, key);
    return lua_isfunction(L, -1) ? LuaFunction(L, -1) : LuaFunction();
}

std::size_t LuaTable::length() const {
    auto c = lockOpen();
    if (!c) return 0;
    lua_rawgeti(c->L, LUA_REGISTRYINDEX, ref_);
    // The raw length ignores a __len metamethod, so no Lua code runs here.
    std::size_t n = lua_rawlen(c->L, -1);
    lua_pop(c->L, 1);
    return n;
}

}  // namespace engine::lua
