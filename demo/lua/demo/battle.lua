-- A headless fishing battle: four fish swim a line, a curve, a standing and a delayed leg; three
-- bullets fly: one bounces off the edges, one locks on a fish, one hits what it meets. The lines it
-- prints show the hits, the path ends and the fish count.
local battle = {}

local frame = 0
local hits, pathEnds = 0, 0
local manager
local views = {}

local function pos(x, y) return { x = x, y = y } end

local function leg(kind, from, to, time, extra)
    local r = { type = kind, routeMoveTime = time, rate = 1, speed = 1, routeRotLerp = 0.2,
                routeBornPos = pos(from[1], from[2]), routeEndPos = pos(to[1], to[2]),
                routeSpeedX = 0, routeSpeedY = 0, angle = 0 }
    for k, v in pairs(extra or {}) do r[k] = v end
    return r
end

local function addFish(id, kind, legs)
    local go = GameObject.New("battle fish " .. id)
    local path = { leftToRight = true }
    for i, l in ipairs(legs) do path[i] = l end
    local f = {
        id = id, kind = kind, mirror = 1, fishInfo = { tierOrder = id, is_flip = false },
        fishTransfrom = go.transform, _fishDepth = 10, fishPathData = path,
        _bSwitchAction = 1, _bSwitchActionTime = {}, _bSwitchActionTimeIdel3 = {},
        FishPath = { fishAngle = 9999 }, fishLockingColliderInfo = {},
    }
    function f:CSGetInScreenRange() return { minX = 0, minY = 0, maxX = 1920, maxY = 1080 } end
    function f:CSInitFishMoveType() end
    function f:CSPathEnd()
        pathEnds = pathEnds + 1
        Demo.log(string.format("battle: fish %d (%s) reached its path end", self.id, self.kind))
        manager:RemoveFish(self.id)
    end
    local first = legs[1].routeBornPos
    local fish = manager:AddFish(id, f, 0, false, first.x, first.y)
    fish:CreateCollider(0, 0, 160, 80)
    fish:SetFishModelReady(true)
    fish:SetCanMove(true)
end

local function fire(id, x, y, r, speed, target)
    local b = { id = id, targetParamFishId = target or 0, isSelfPlayer = true, userPos = 1 }
    function b:CSCollideHandle(fishId)
        hits = hits + 1
        Demo.log(string.format("battle: bullet %d hit fish %d", self.id, fishId))
        manager:RemoveBullet(self.id)
    end
    function b:HitBattleFishs(fish)
        hits = hits + 1
        Demo.log(string.format("battle: bullet %d hit fish %d (locked)", self.id, fish.id))
        manager:RemoveBullet(self.id)
    end
    function b:GetNewTargetFish() return 0 end
    local bullet = manager:AddBullet(id, b, { x = x, y = y, r = r, isUp = true, speed = speed })
    local view = GLoader3D.New()
    bullet:SetLoader(view)
    views[id] = { view = view, rotation = view.rotation, bullet = bullet }
end

-- A bounce shows as a turn of the bullet's view.
local function watchViews()
    for id, v in pairs(views) do
        if v.bullet.Disposed then
            views[id] = nil
        elseif v.view.rotation ~= v.rotation then
            Demo.log(string.format("battle: bullet %d bounced at (%.0f, %.0f), heading %.0f -> %.0f", id, v.view.x,
                                   v.view.y, v.rotation, v.view.rotation))
            v.rotation = v.view.rotation
        end
    end
end

function battle.update()
    if not Demo.started then return end
    frame = frame + 1
    if frame == 1 then
        manager = FishingSceneManager.Instance  -- starts next frame: screen scale
    elseif frame == 3 then
        local size = manager.ScreenSize
        Demo.log(string.format("battle: stage %.0fx%.0f", size.x, size.y))
        addFish(1, "line", { leg(1, { 300, 540 }, { 1600, 540 }, 1.0) })
        addFish(2, "curve", { leg(2, { 300, 300 }, { 1600, 300 }, 1.0, { routeMiddlePos = pos(960, 900) }) })
        addFish(3, "standing", { leg(3, { 960, 700 }, { 960, 700 }, 0.9) })
        addFish(4, "delay", { leg(4, { 200, 900 }, { 200, 900 }, 0.4), leg(1, { 200, 900 }, { 700, 900 }, 0.5) })
        fire(1, 100, 600, -60, 1000)
        fire(2, 960, 1050, 0, 1500, 3)
        fire(3, 1700, 1000, 0, 1200)
        Demo.log("battle: " .. manager.FishCount .. " fish, 3 bullets")
    elseif frame > 3 and frame <= 100 then
        watchViews()
        if frame % 30 == 0 then Demo.log("battle: frame " .. frame .. ", fish count " .. manager.FishCount) end
        if frame == 100 then
            Demo.log(string.format("battle over: %d hits, %d path ends, fish count %d", hits, pathEnds,
                                   manager.FishCount))
        end
    end
end

Demo.afterUpdate(battle.update)

return battle
