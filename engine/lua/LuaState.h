#pragma once
// One Lua state: owns the interpreter (closed with the object), its bound classes, its references and
// its scripts' loader. Main thread only.
//
//   engine::lua::LuaState lua;
//   lua.OpenLibs();            // standard libraries, `pb`, the profiler module
//   lua.Bind();                // every registered binder
//   lua.AddSearchPath("/data/lua");
//   lua.DoFile("Game");
//   lua.Call("Game.InitRes");              // a missing function does nothing
//   int n = lua.Invoke<int>("Game.Count"); // 0 when there is nothing to call
#include <lua.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/Invoke.h"
#include "engine/lua/LuaException.h"
#include "engine/lua/LuaRef.h"

namespace engine::lua {

namespace detail {
struct Core;
// Pushes the message handler and the function that `name` resolves to ("Game.Init", "a.b:c" passes a.b
// as self), with the tables on the way below it. Returns how many arguments it pushed (0, or 1 for
// self), or -1 when there is no such function (stack back at `top`; logged only when asked).
int pushNamedFunction(Core& core, std::string_view name, bool reportMissing, int top);
}  // namespace detail

// Where the state reads the scripts it runs and requires. The default searches folders; the host may
// install its own (a script pack, say).
class ScriptLoader {
public:
    virtual ~ScriptLoader() = default;
    // Adds a search pattern, a folder followed by "/?.lua"; false when it is there already.
    virtual bool AddSearchPath(const std::string& pattern, bool front);
    // The bytes of a script ("Game", "ui/panel", "Game.lua"); nothing when not found.
    virtual std::optional<std::string> ReadFile(const std::string& fileName);
    // Where the script was looked for, one "\n\tno file '...'" line per place.
    virtual std::string FindFileError(const std::string& fileName);
    // The first existing file among the patterns; empty when none.
    std::string FindFile(const std::string& fileName) const;
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    // The one search over patterns, shared by every loader. A pattern gives a path by putting the
    // script name ("ui/panel", "ui/panel.lua") in place of each "?"; the name is taken as it is, so
    // a "?" in the name stays a "?". FindIn: "" for an empty name, an absolute name as it is (with
    // ".lua"), else the first existing file; nothing when none exists.
    static std::string ExpandPattern(std::string_view pattern, std::string_view fileName);
    static std::optional<std::string> FindIn(const std::vector<std::string>& patterns,
                                             const std::string& fileName);
    static std::string DescribeSearch(const std::vector<std::string>& patterns, const std::string& fileName);

protected:
    std::vector<std::string> searchPaths_;
};

struct ProfileSample {
    std::string function;  // "Game.lua:12 Update"
    long long calls = 0;
    double seconds = 0;  // inclusive processor time
};

// Tag: report a missing function (as an error line) instead of ignoring it.
struct ReportMissing {};
inline constexpr ReportMissing reportMissing{};

class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Standard libraries, the protobuf module `pb` and the profiler module ("profiler").
    void OpenLibs();
    void SetTop(int top);
    int GetTop() const;
    // Runs every registered binder and builds the classes; once per state.
    void Bind();
    // Finishes set-up before scripts run: libraries and bindings if not done yet.
    void Start();
    // Closes the interpreter now; calls then do nothing and references test invalid.
    void Close();
    bool closed() const;

    // Adds an absolute folder to the script search (front: searched first). A relative path is refused
    // (false and an error line: path + " is not a full path").
    bool AddSearchPath(const std::string& fullPath, bool front = false);
    void SetScriptLoader(std::shared_ptr<ScriptLoader> loader);
    ScriptLoader& scriptLoader() const;

    // Runs a script by name through the loader. Missing scripts and Lua errors throw LuaException.
    void DoFile(const std::string& name);
    void DoString(std::string_view code, const std::string& chunkName = "chunk");
    // require(name) as a table; empty when the module gave something else.
    LuaTable Require(const std::string& module);

    // Calls a global function by dotted name with any number of arguments. Nothing to call: nothing
    // happens, and false. Lua errors throw LuaException.
    template <class... A>
    bool Call(std::string_view name, const A&... args) {
        return callNamed(name, false, args...);
    }
    template <class... A>
    bool Call(ReportMissing, std::string_view name, const A&... args) {
        return callNamed(name, true, args...);
    }
    // The function's first result as R; R's default when there is nothing to call.
    template <class R, class... A>
    R Invoke(std::string_view name, const A&... args) {
        detail::CoreBase& c = *base_;
        if (!c.open()) return R{};
        detail::StackGuard guard{c.L, lua_gettop(c.L)};
        detail::reserveStack(c.L, guard.top, static_cast<int>(sizeof...(A)) + 12);
        int self = detail::pushNamedFunction(*core_, name, false, guard.top);
        if (self < 0) return R{};
        detail::pushAll(c.L, args...);
        detail::protectedCall(c, guard.top, self + static_cast<int>(sizeof...(A)), 1);
        return detail::resultAt<R>(c.L, -1, name);
    }

    // References; empty when the name does not lead to a function / table.
    LuaFunction GetFunction(std::string_view name);
    LuaTable GetTable(std::string_view name);

    // The message followed by the current Lua call stack.
    std::string Traceback(std::string_view message = {}) const;
    // Frees references dropped on other threads and forgets delegates that C++ no longer holds.
    void RefreshDelegateMap();
    // What the profiler module collected since the last clear.
    const std::vector<ProfileSample>& profilerData() const;
    void ClearProfilerData();
    lua_State* L() const;
    detail::Core& core() const { return *core_; }

private:
    template <class... A>
    bool callNamed(std::string_view name, bool report, const A&... args) {
        detail::CoreBase& c = *base_;
        if (!c.open()) return false;
        detail::StackGuard guard{c.L, lua_gettop(c.L)};
        detail::reserveStack(c.L, guard.top, static_cast<int>(sizeof...(A)) + 12);
        int self = detail::pushNamedFunction(*core_, name, report, guard.top);
        if (self < 0) return false;
        detail::pushAll(c.L, args...);
        detail::protectedCall(c, guard.top, self + static_cast<int>(sizeof...(A)), 0);
        return true;
    }

    std::shared_ptr<detail::Core> core_;
    detail::CoreBase* base_;  // the same record, as the call templates see it
};

}  // namespace engine::lua
