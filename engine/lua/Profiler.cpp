#include "engine/lua/Profiler.h"

#include "engine/lua/LuaCore.h"

namespace engine::lua {

namespace detail {
namespace {
// Counts calls and inclusive time per function through a call/return hook on the main thread.
constexpr const char* kProfilerSource = R"lua(
local record = ...
local getinfo, sethook, clock, format = debug.getinfo, debug.sethook, os.clock, string.format
local M = {}
local calls, times, names = {}, {}, {}
local stackF, stackT, depth = {}, {}, 0

local function close()
    local f = stackF[depth]
    times[f] = (times[f] or 0) + (clock() - stackT[depth])
    stackF[depth], stackT[depth] = nil, nil
    depth = depth - 1
end

local function hook(event)
    if event == "return" then
        if depth > 0 then close() end
        return
    end
    local f = getinfo(2, "f").func
    if event == "tail call" and depth > 0 then close() end
    calls[f] = (calls[f] or 0) + 1
    if not names[f] then
        local i = getinfo(2, "Sn")
        names[f] = format("%s:%d %s", i.short_src, i.linedefined, i.name or "?")
    end
    depth = depth + 1
    stackF[depth], stackT[depth] = f, clock()
end

function M:start()
    calls, times, names, stackF, stackT, depth = {}, {}, {}, {}, {}, 0
    sethook(hook, "cr")
end

function M:flush()
    for f, n in pairs(calls) do record(names[f] or "?", n, times[f] or 0) end
    calls, times = {}, {}
end

function M:stop()
    sethook()
    self:flush()
    stackF, stackT, depth = {}, {}, 0
end

return M
)lua";

int recordSample(lua_State* L) {
    std::size_t n = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    lua_Integer calls = luaL_checkinteger(L, 2);
    lua_Number seconds = luaL_checknumber(L, 3);
    int r = catchAll(L, [&] {
        auto& profile = coreRef(L).profile;
        std::string_view key(name, n);
        for (ProfileSample& s : profile) {
            if (s.function == key) {
                s.calls += calls;
                s.seconds += seconds;
                return 0;
            }
        }
        profile.push_back({std::string(key), calls, seconds});
        return 0;
    });
    return r < 0 ? lua_error(L) : 0;
}
}  // namespace

int openProfilerModule(lua_State* L) {
    if (luaL_loadbuffer(L, kProfilerSource, std::char_traits<char>::length(kProfilerSource), "=profiler") !=
        LUA_OK)
        return lua_error(L);
    lua_pushcfunction(L, recordSample);
    lua_call(L, 1, 1);
    return 1;
}
}  // namespace detail

void AttachProfiler(LuaState& state, LuaTable& profiler) {
    if (profiler.valid()) return;
    profiler = state.Require("profiler");
    profiler.CallMethod("start");
}

void DetachProfiler(LuaState& state, LuaTable& profiler) {
    if (!profiler.valid()) return;
    profiler.CallMethod("stop");
    profiler.Dispose();
    state.ClearProfilerData();
}

}  // namespace engine::lua
