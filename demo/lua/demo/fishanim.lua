-- A fish animation as the game plays one: loaded for a fish, given its data values, run, and
-- followed through the stage and event notifications until its director exits.
local fishanim = {}

-- The game's event names and its event hub; the real game defines both.
NotifyConsts = NotifyConsts or {}
NotifyConsts.FISH_SPAWN = NotifyConsts.FISH_SPAWN or "OnFishSpawn"
NotifyConsts.FISH_COINS = NotifyConsts.FISH_COINS or "OnFishCoins"
Notifier = Notifier or {}
-- Other demo parts share the hub: their events go on to the handlers they set.
local ownEvents = { [NotifyConsts.FISH_SPAWN] = true, [NotifyConsts.FISH_COINS] = true }
local otherEvent, otherEventWith2 = Notifier.TriggerEvent, Notifier.TriggerEventWith2Pram
function Notifier:TriggerEvent(name, directorId, ...)
    if not ownEvents[name] then
        if otherEvent then return otherEvent(self, name, directorId, ...) end
        return
    end
    Demo.log("fishanim: event " .. name .. " from " .. directorId)
end
function Notifier:TriggerEventWith2Pram(name, value, directorId, ...)
    if not ownEvents[name] then
        if otherEventWith2 then return otherEventWith2(self, name, value, directorId, ...) end
        return
    end
    Demo.log("fishanim: event " .. name .. " (" .. tostring(value) .. ") from " .. directorId)
end

local fish = {}
function fish:Await() Demo.log("fishanim: director awake") end
function fish:OnStagePlay(index) Demo.log("fishanim: stage " .. index .. " plays") end
function fish:Dispose() Demo.log("fishanim: director exited") end

function fishanim.run()
    local anims = AnimManager.Instance
    anims:LoadAnim("7", "5001", fish, function()
        local id = "7_5001"
        anims:SetDataValueFloat3(id, "spawn_pos", -2, 1, 0)
        anims:SetDataValueIntList(id, "route", { 0 })
        anims:SetDataValueInt(id, "coins", 30)
        Demo.log("fishanim: " .. id .. " loaded, running")
        anims:RunDirector(id)
    end, true)
end

return fishanim
