// A battle driven from Lua through the bindings: the script adds fish on each kind of leg and
// bullets that hit, reads out parameters and absent results, and records every call it receives.
#include <gtest/gtest.h>

#include "tests/scene/SceneFixture.h"

namespace {

using scenetest::Battle;

// The test calls these functions in a fixed order, since they share globals: setUp makes fish1 to
// fish3, which the probes use, and fire makes the bullet that status reads. Everything worth
// checking goes through note into log, so the order of callbacks is tested along with their
// values. Fish 3 is born 1.5 s into a 1 s delay and a 1 s line and has half a second left. Fish 4
// is born at the very end of its only leg, so AddFish returns nil.
const char* kScript = R"lua(
local m = FishingSceneManager.Instance
log = {}
local function note(s) log[#log + 1] = s end

-- A fish that removes itself at the end of its path, and a bullet that removes itself and its fish
-- when it hits.
local function fishTable(id, legs)
    local f = newFish{ name = "fish" .. id, legs = legs, tier = id }
    function f:CSPathEnd() note("path end " .. id) m:RemoveFish(id) end
    function f:CSHandleNextPath(n) note("fish " .. id .. " leg " .. n) end
    return f
end

function setUp()
    local short = fishTable(1, { line({ 100, 540 }, { 140, 540 }, 0.1), standing({ 140, 540 }, 0.04) })
    local held = fishTable(2, { curve({ 1000, 540 }, { 1000, 540 }, { 1000, 540 }, 100) })
    local late = fishTable(3, { delay({ 10, 10 }, 1), line({ 0, 0 }, { 1, 1 }, 1) })
    fish1 = m:AddFish(1, short, 0, false, 100, 540)
    fish2 = m:AddFish(2, held, 0, false, 1000, 540)
    fish3 = m:AddFish(3, late, 1.5, false, 0, 0)
    note("duplicate " .. tostring(m:AddFish(2, held, 0, false, 0, 0)))
    note("ended " .. tostring(m:AddFish(4, fishTable(4, { delay({ 0, 0 }, 1) }), 1, false, 0, 0)))
    for _, f in ipairs({ fish1, fish2, fish3 }) do
        f:CreateCollider(0, 0, 100, 100)
        f:SetFishModelReady(true)
        f:SetCanMove(true)
    end
    fish2.Mirror = -1
    note("mirror " .. fish2.Mirror)
    local size = m.ScreenSize
    note(string.format("stage %.0fx%.0f, %.0f per world unit", size.x, size.y, m.WorldToStage))
end

function fire()
    local b, p = newBullet{ self = false, seat = 1, x = 1000, y = 540, speed = 0 }
    function b:CSCollideHandle(id, point, rot)
        note(string.format("hit %d at (%.0f, %.0f)", id, point.x, point.y))
        m:RemoveBullet(10)
        m:RemoveFish(id)
    end
    bullet = m:AddBullet(10, b, p)
    note("no params " .. tostring(m:AddBullet(11, b, nil)))
end

function probe()
    local x, y, z = fish2:GetCurrPos()
    local ok, lx, ly = fish2:TryGetLogicLockCenterPos()
    local c = fish2:GetLogicLockCenterPos()
    note(string.format("pos %.0f %.0f %.0f lock %s %.0f %.0f z %d", x, y, z, tostring(ok), lx, ly, c.z))
    note("touched " .. table.concat(m:GetTouchedFish(1000, -540) or {}, ","))
    note("in area " .. table.concat(m:GetFishInArea(Circle.New(Vector2.New(1000, -540), 10)) or {}, ","))
    note("best " .. m:GetBestFishIdInArea(1000, -540, 10) .. ", none " .. tostring(m:GetFishInArea(5, -5, 1)))
    fish2:SetInEntryState(true)  -- the centre of this frame is kept; from the next frame on there is none
end

function probeEntry()
    local ok, lx, ly = fish2:TryGetLogicLockCenterPos()
    note(string.format("entry %s %.0f %.0f", tostring(ok), lx, ly))
    fish2:SetInEntryState(false)
end

function status()
    return string.format("count %d, fish2 disposed %s, bullet disposed %s", m.FishCount, tostring(fish2.Disposed),
                         tostring(bullet.Disposed))
end
)lua";

TEST_F(Battle, ScriptsDriveABattleThroughTheBindings) {
    run(kScript);
    lua.Call("setUp");
    frames(1);
    lua.Call("probe");
    // probe sets the entry state after it has read the lock centre, which stays cached for that
    // frame. Without this frame probeEntry would still get the old centre.
    frames(1);
    lua.Call("probeEntry");
    frames(14);  // fish 1 runs its 0.1 s line and 0.04 s standing leg, then ends
    lua.Call("fire");
    frames(2);
    auto log = lua.GetTable("log");
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= log.length(); ++i)
        lines.push_back(log.at<std::string>(static_cast<lua_Integer>(i)));
    // The list is compared whole, so an extra callback fails as well as a missing one. Fish 3
    // starts in its second leg and sends no leg note; only fish 1 changes legs while it is
    // watched. Fish 1 must end its path before the bullet is fired, which the 14 frames above see
    // to.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "duplicate nil",
                         "ended nil",
                         "mirror -1",
                         "stage 2340x1080, 18 per world unit",
                         "pos 1000 -540 0 lock true 1000 540 z 0",
                         "touched 2",
                         "in area 2",
                         "best 2, none nil",
                         "entry false 0 0",
                         "fish 1 leg 2",
                         "path end 1",
                         "no params nil",
                         "hit 2 at (1000, 530)",
                     }));
    // Three fish were registered. Fish 1 removed itself at the end of its path and the bullet's
    // handler removed fish 2, which leaves fish 3. The script still holds fish2 and the bullet and
    // can read Disposed on them.
    EXPECT_EQ(lua.Invoke<std::string>("status"), "count 1, fish2 disposed true, bullet disposed true");
}

TEST_F(Battle, ScriptMistakesRaiseNamedErrors) {
    run(R"(
        function errorOf(f, ...)
            local ok, err = pcall(f, ...)
            return ok and "no error" or tostring(err)
        end
        m = FishingSceneManager.Instance
    )");
    // Each call defines the global probe anew around the given code and returns the error text, or
    // "no error" when the code runs through. The Lua errorOf catches the error with pcall, so it
    // does not reach the C++ side.
    auto errorOf = [&](const std::string& code) {
        run("function probe() return errorOf(function() " + code + " end) end");
        return lua.Invoke<std::string>("probe");
    };
    EXPECT_NE(errorOf("m:AddFish(1, {}, 0, false, 0, 0)").find("LFish.mirror: number expected"),
              std::string::npos);
    EXPECT_NE(errorOf("m:AddFish(1, 5, 0, false, 0, 0)").find("AddFish"), std::string::npos);
    // The query takes either a Circle or x, y and radius; two numbers fit neither, and the error
    // has to name the method.
    EXPECT_NE(errorOf("m:GetFishInArea(1, 2)").find("GetFishInArea"), std::string::npos);
    EXPECT_EQ(errorOf("m:ToggleCollisionBoxes(true)"), "no error");
    EXPECT_NE(errorOf("Bullet.New():Init(1, nil, {})").find("Bullet.Init LBullet is null. id=1"),
              std::string::npos);
}

// Scripts called while a fish or bullet starts may add one of the same id, or hand over values that are
// no numbers; the registry keeps one entry per id and refuses the values by name.
TEST_F(Battle, ScriptsCannotRegisterAnIdTwiceOrHandOverNonNumbers) {
    engine::LogCapture cap;
    // Both halves add an entry from inside the adding of another with the same id.
    // CSInitFishMoveType runs during the outer AddFish, so the inner fish is registered first and
    // the outer one is refused. For the bullet, userPos is set to nil because __index is consulted
    // only for absent keys; reading it then adds the inner bullet under id 10. newBullet returns
    // two values, and as the last argument it supplies both the table and its parameters.
    run(R"(
        m = FishingSceneManager.Instance
        local outer = newFish{ name = "outer" }
        function outer:CSInitFishMoveType() inner = m:AddFish(1, newFish{ name = "inner" }, 0, false, 0, 0) end
        outerResult = m:AddFish(1, outer, 0, false, 0, 0)

        local b, p = newBullet{}
        b.userPos = nil
        setmetatable(b, { __index = function(_, k)
            if k == "userPos" and not innerBullet then innerBullet = m:AddBullet(10, newBullet{}) end
            if k == "userPos" then return 1 end
        end })
        outerBullet = m:AddBullet(10, b, p)
        function errorOf(f) local ok, err = pcall(f) return ok and "no error" or tostring(err) end
        function eval(e) return tostring(assert(load("return " .. e))()) end
    )");
    EXPECT_EQ(lua.Invoke<std::string>(
                  "eval",
                  std::string(
                      "tostring(outerResult == nil) .. ' ' .. tostring(inner ~= nil) .. ' ' .. m.FishCount")),
              "true true 1");
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "Error Add Fish 1"), 1u);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "Error Add Bullet duplicate id 10"), 1u);
    run("m:RemoveFish(1)");
    frames(1);
    // After a refused and a removed fish, two new ones must be two different objects, which the
    // comparison of fresh[1] with fresh[2] checks.
    run("fresh = { m:AddFish(2, newFish{}, 0, false, 0, 0), m:AddFish(3, newFish{}, 0, false, 0, 0) }");
    frames(1);
    EXPECT_EQ(lua.Invoke<std::string>(
                  "eval", std::string("m.FishCount .. ' ' .. tostring(fresh[1] ~= fresh[2]) .. ' ' .. "
                                      "tostring(outerBullet == nil) .. ' ' .. tostring(innerBullet ~= nil)")),
              "2 true true true");

    struct Case {
        const char* call;
        const char* error;
    };
    // In Lua 0/0 is not a number and 1/0 is infinite. Both have the type number, so a check of the
    // type alone would let them through.
    for (const Case& c : {
             Case{"m:AddFish(7, newFish{}, 0/0, false, 0, 0)", "AddFish: BornTime must be a finite number"},
             Case{"m:AddFish(7, newFish{}, 0, false, 1/0, 0)", "AddFish: StartX must be a finite number"},
             Case{"m:AddFish(7, newFish{}, 0, false, 0, -1/0)", "AddFish: StartY must be a finite number"},
             Case{"fresh[1]:SetMoveSpeedRate(0/0)", "SetMoveSpeedRate: rate must be a finite number"},
         }) {
        run(std::string("function probe() return errorOf(function() ") + c.call + " end) end");
        EXPECT_NE(lua.Invoke<std::string>("probe").find(c.error), std::string::npos)
            << c.call << ": " << lua.Invoke<std::string>("probe");
    }
    // The count is still the two fresh fish: the refused calls with id 7 left nothing registered.
    EXPECT_EQ(lua.Invoke<std::string>("eval", std::string("m.FishCount")), "2");
}

TEST_F(Battle, ATargetQueryOfTheWrongKindIsLoggedOncePerBulletWithItsName) {
    engine::LogCapture cap;
    run(R"(
        m = FishingSceneManager.Instance
        m:AddBullet(12, newBullet{ x = 5000, y = 540, newTarget = "fish two" })
        m:AddBullet(13, newBullet{ x = 5000, y = 540, newTarget = "fish two" })
    )");
    // Ten frames give each bullet repeated chances to ask for a target, yet two error lines are
    // expected in all, one for each id. The bullets start at x 5000, far outside the 2340 wide
    // stage, and the test adds no fish.
    frames(10);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "GetNewTargetFish"), 2u);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "Bullet.GetNewTargetFish failed. id=12"), 1u);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "Bullet.GetNewTargetFish failed. id=13"), 1u);
}

}  // namespace
