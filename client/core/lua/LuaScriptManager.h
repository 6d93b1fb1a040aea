#pragma once
// Owner of the client's one Lua state: creates it during start-up, starts the scripts at launch and
// lets every subsystem call named global Lua functions.
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Routine.h"
#include "engine/lua/LuaLooper.h"
#include "engine/lua/LuaState.h"

namespace ROZazuvi {

class LuaScriptManager : public Singleton<LuaScriptManager> {
public:
    // Creates the state over the next frames (routine on the application root).
    void Init();
    // Search paths, start, looper, then the entry script "Game" and its five start functions, one
    // per frame (routine on the application root).
    void LuaStart();

    // Calls a global function by dotted name; nothing happens without a state or without such a
    // function. Lua errors come back as engine::lua::LuaException.
    template <class... A>
    void Call(const std::string& functionName, const A&... args) {
        if (mLState && !mLState->closed()) mLState->Call(functionName, args...);
    }
    // Call for hooks and handlers: a Lua error is logged with its traceback and goes no further, so
    // the rest of the hook still runs. False when the call failed.
    template <class... A>
    bool TryCall(const std::string& functionName, const A&... args) {
        try {
            Call(functionName, args...);
            return true;
        } catch (...) {
            ReportFailure(std::current_exception());
            return false;
        }
    }
    // The function's first result, or R's default without a state or function.
    template <class R, class... A>
    R Invoke(const std::string& functionName, const A&... args) {
        if (!mLState || mLState->closed()) return R{};
        return mLState->Invoke<R>(functionName, args...);
    }
    // Logs a failure that no script handled. A Lua error is written to the engine's error log as
    // SCRIPT_FAILURE_HEAD followed by its message and Lua traceback (so that crash reports carry the
    // traceback as frames); anything else through DIDid.Exception.
    static void ReportFailure(std::exception_ptr error);
    static constexpr const char* SCRIPT_FAILURE_HEAD = "Unhandled Exception: engine.lua.LuaScriptException: ";
    void CleanDelegateMap();
    // The message followed by the current Lua call stack; the message alone without a state.
    std::string StackTraceback(const std::string& traceMessage = "");
    void AttachProfiler();
    void DetachProfiler();

    engine::lua::LuaState* LuaState() const { return mLState.get(); }
    bool bInitedLua() const { return mInitedLua; }
    // Why the scripts did not start (a missing entry script, a Lua error in a start function); empty
    // while nothing failed.
    const std::string& StartError() const { return mStartError; }
    // A step of the launch before the scripts failed for good: keeps the first cause, as a failed
    // start of the scripts does.
    void FailStart(const std::string& cause) {
        if (mStartError.empty()) mStartError = cause.empty() ? "the launch failed" : cause;
    }

    // The two search folders, in search order, for the current build switches and language.
    static std::vector<std::string> ScriptFolders();

    ~LuaScriptManager() override;

protected:
    // Drops the looper and the profiler and closes the state.
    void OnRelease() override;

private:
    engine::Routine AsyncInit();
    engine::Routine AsyncLuaStart();
    engine::Routine LuaEnvStart();
    void SetSearchPaths();

    std::unique_ptr<engine::lua::LuaState> mLState;
    engine::Ref<engine::lua::LuaLooper> mLLooper;
    bool mInitedLua = false;
    std::string mStartError;
    std::chrono::system_clock::time_point mStartTime;
    engine::lua::LuaTable profiler;
};

}  // namespace ROZazuvi
