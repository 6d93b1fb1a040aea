-- One instance per class with instance members in the lists, as scripts would come by it.
local samples = {}

local function object(name) return GameObject.New(name or "api sample") end

samples.GameObject = function() return object() end
samples.Transform = function() return object().transform end
samples.DOZuvora = function() return DOZuvora.Instance end
samples.StartPanel = function() return StartPanel.Instance end
samples.GuiConsole = function() return GuiConsole.Instance end
samples.QKTouchSource = function() return QKTouchSource.Instance end
samples.GameManager = function() return GameManager.Instance end
samples.FishingSceneManager = function() return FishingSceneManager.Instance end
samples.Circle = function() return Circle.New(Vector2.New(0, 0), 1) end
samples.Bullet = function() return Bullet.New() end
samples.Fish = function()
    local fish = {
        mirror = 1, fishInfo = { tierOrder = 1, is_flip = false }, fishTransfrom = object("api fish").transform,
        _fishDepth = 0, _bSwitchAction = 1, _bSwitchActionTime = {}, _bSwitchActionTimeIdel3 = {},
        FishPath = { fishAngle = 9999 }, fishLockingColliderInfo = {},
        fishPathData = { { type = 3, routeMoveTime = 10, rate = 1, speed = 0, routeRotLerp = 1,
                           routeBornPos = Vector2.New(0, 0), routeEndPos = Vector2.New(0, 0) } },
    }
    function fish:CSGetInScreenRange() return { minX = 0, minY = 0, maxX = 1, maxY = 1 } end
    return FishingSceneManager.Instance:AddFish(900001, fish, 0, false, 0, 0)
end

return samples
