/*
 * Runs a small battle for scene tests: Lua builders make the fish and bullet tables, C++ passes
 * those tables to the scene manager, and each tick of the player moves the game on. What the game
 * calls back on a table goes through `record` into the Lua list `calls`, which takeCalls brings to
 * C++ and empties, so a test sees just the calls since it last looked. A table has to be stored in
 * a Lua global first, because the C++ side picks it up by that global's name.
 */
#pragma once
// A battle as the scripts run it: a player with a fixed step of 0.02 s (one fixed step a frame), a
// Lua state with every binding, the registry, and Lua helpers that build fish and bullet tables whose
// functions record each call in `calls` ("CSHandleNextPath 2").
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/device/Screen.h"
#include "engine/lua/LuaState.h"
#include "game/scene/FishingSceneManager.h"

namespace scenetest {

// Recorded text depends on the Lua number type: integer 2 gives "2", float 0 gives "0.00", so
// expected strings must match the type the game passes. `select("#", ...)` counts nil arguments
// too, and the extra parentheses around `select(i, ...)` keep one value instead of all that
// follow. `o.self ~= false` and `o.isUp ~= false` make a missing option mean true. newBullet
// returns two tables, the bullet and its start parameters, so callers need two names on the left.
inline const char* kHelpers = R"lua(
calls = {}
local function text(v)
    if type(v) == "number" then
        if math.type(v) == "integer" then return tostring(v) end
        return string.format("%.2f", v)
    end
    return tostring(v)
end
function record(name, ...)
    local parts = { name }
    for i = 1, select("#", ...) do parts[#parts + 1] = text((select(i, ...))) end
    calls[#calls + 1] = table.concat(parts, " ")
end
function takeCalls()
    local out = calls
    calls = {}
    return out
end

-- Legs of a path; points are {x, y} tables in logic coordinates.
function line(from, to, time, o)
    o = o or {}
    return { type = 1, routeMoveTime = time, rate = 1, speed = o.speed or 0, routeRotLerp = o.rotLerp or 1,
             routeAngleType = o.angleType, playAni = o.playAni, routeBornPos = { x = from[1], y = from[2] },
             routeEndPos = { x = to[1], y = to[2] }, routeSpeedX = o.speedX or 0, routeSpeedY = o.speedY or 0,
             angle = o.angle or 0 }
end
function curve(from, mid, to, time, o)
    o = o or {}
    return { type = 2, routeMoveTime = time, rate = 1, speed = o.speed or 0, routeRotLerp = 1,
             routeAngleType = o.angleType, routeBornPos = Vector2.New(from[1], from[2]),
             routeMiddlePos = Vector2.New(mid[1], mid[2]), routeEndPos = Vector2.New(to[1], to[2]) }
end
function standing(at, time, o)
    o = o or {}
    return { type = 3, routeMoveTime = time, rate = 1, speed = o.speed or 0, routeRotLerp = 1,
             routeAngleType = o.angleType, routeBornPos = { x = at[1], y = at[2] }, routeEndPos = { x = at[1], y = at[2] } }
end
function delay(at, time, o)
    o = o or {}
    return { type = 4, routeMoveTime = time, rate = 1, speed = o.speed or 0, routeRotLerp = 1,
             routeAngleType = o.angleType, routeBornPos = { x = at[1], y = at[2] }, routeEndPos = { x = at[1], y = at[2] },
             angle = o.angle or 0 }
end

local fishFunctions = { "CSInitFishMoveType", "PlaySwordEffect", "CSSetRateLoaderScale", "CSUpdate", "CSPathEnd",
                        "CSHandleNextPath", "SetMoveActionSpeed", "IsNewTasksAvailable", "SetAction" }
local quiet = { CSUpdate = true, IsNewTasksAvailable = true }
-- o.legs: the path; o.record: also record CSUpdate and IsNewTasksAvailable.
function newFish(o)
    o = o or {}
    local go = GameObject.New(o.name or "fish")
    local path = { leftToRight = true }
    for i, leg in ipairs(o.legs or { line({ 0, 500 }, { 2000, 500 }, 10) }) do path[i] = leg end
    local f = {
        mirror = o.mirror or 1,
        fishInfo = { tierOrder = o.tier or 1, is_flip = o.isFlip or false },
        fishTransfrom = go.transform,
        _fishDepth = o.depth or 0,
        fishPathData = path,
        _bSwitchAction = o.switchAction or 1,
        _bSwitchActionTime = o.switchTimes or {},
        _bSwitchActionTimeIdel3 = {},
        FishPath = { fishAngle = o.fishAngle or 9999 },
        fishLockingColliderInfo = o.lock or {},
        range = o.range or { minX = 0, minY = 0, maxX = 2340, maxY = 1080 },
    }
    function f:CSGetInScreenRange() return self.range end
    for _, name in ipairs(fishFunctions) do
        if not quiet[name] or o.record then
            f[name] = function(self, ...) record(name, ...) end
        end
    end
    return f
end

function newBullet(o)
    o = o or {}
    local b = { targetParamFishId = o.target or 0, isSelfPlayer = o.self ~= false, userPos = o.seat or 1 }
    function b:CSCollideHandle(id, p, r) record("CSCollideHandle", id, p, r) end
    function b:HitBattleFishs(fish, p, r, flag) record("HitBattleFishs", fish.fishInfo.tierOrder, p, r, flag) end
    function b:GetNewTargetFish() record("GetNewTargetFish") return o.newTarget or 0 end
    return b, { x = o.x or 500, y = o.y or 500, r = o.r or 0, isUp = o.isUp ~= false, speed = o.speed or 0 }
end
)lua";

class Battle : public ::testing::Test {
protected:
    // The resolution is set before the tick because the registry takes its screen scale when it
    // starts. Libraries and bindings come before the helpers, which use string, math, table,
    // GameObject and Vector2 once called. The default size equals the range newFish gives a fish.
    explicit Battle(int screenWidth = 2340, int screenHeight = 1080) {
        engine::Screen::setResolution(screenWidth, screenHeight);
        lua.OpenLibs();
        lua.Bind();
        lua.DoString(kHelpers, "helpers");
        manager = Fishing::FishingSceneManager::Instance();
        player.tick();  // the registry starts: screen scale
    }

    lua_State* L() const { return lua.L(); }
    // A global table of the state as the registry takes it.
    Fishing::ScriptTable table(const char* name) { return Fishing::ScriptTable::global(L(), name); }
    void run(const std::string& code) { lua.DoString(code, "test"); }
    // The Lua side swaps in a new list, so a second call straight away returns an empty vector.
    // Tests also call it to drop what their setup recorded.
    std::vector<std::string> takeCalls() { return lua.Invoke<std::vector<std::string>>("takeCalls"); }
    // Adds the fish made by the Lua expression (stored as the global `name`).
    std::shared_ptr<Fishing::Fish> addFish(int id, const std::string& make, float bornTime = 0, float x = 0,
                                           float y = 500, const char* name = "F") {
        // The global is overwritten each time: a second fish under the default name F takes the
        // place of the first table there. Pass another name when a test needs both from Lua.
        run(std::string(name) + " = " + make);
        return manager->AddFish(id, table(name), bornTime, false, x, y);
    }
    // One frame is 0.02 s, so 50 frames make one second of game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }

    // Declared before the Lua state, so it is built first and destroyed after it.
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::lua::LuaState lua;
    Fishing::FishingSceneManager* manager = nullptr;
};

}  // namespace scenetest
