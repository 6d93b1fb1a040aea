-- A fish animation as the game plays one: loaded for a fish, given its data values, run, and
-- followed through the stage and event notifications until its director exits.
local fishanim = {}

-- The game's event names and its event hub; the real game defines both.
NotifyConsts = NotifyConsts or {}
NotifyConsts.FISH_SPAWN = NotifyConsts.FISH_SPAWN or "OnFishSpawn"
NotifyConsts.FISH_COINS = NotifyConsts.FISH_COINS or "OnFishCoins"
NotifyConsts.FISH_SWIM = NotifyConsts.FISH_SWIM or "OnFishSwim"
Notifier = Notifier or {}
-- Other demo parts share the hub: their events go on to the handlers they set.
local ownEvents = { [NotifyConsts.FISH_SPAWN] = true, [NotifyConsts.FISH_COINS] = true, [NotifyConsts.FISH_SWIM] = true }
local otherEvent, otherEventWith2 = Notifier.TriggerEvent, Notifier.TriggerEventWith2Pram
function Notifier:TriggerEvent(name, directorId, ...)
    if not ownEvents[name] then
        if otherEvent then return otherEvent(self, name, directorId, ...) end
        return
    end
    Demo.log("fishanim: event " .. name .. " from " .. directorId)
    if name == NotifyConsts.FISH_SWIM then
        -- The stage's animator clip has put the fish's state machine into its swim state.
        local clown = AnimManager.Instance:GetAsset(directorId, "clown")
        local animator = clown and clown:GetComponent(Animator)
        if animator then
            local state = animator:GetCurrentAnimatorStateInfo(0)
            Demo.log(string.format("fishanim: clown animator plays %s (%.2f), enabled %s", state.name,
                state.time, tostring(animator.enabled)))
        end
    end
end
function Notifier:TriggerEventWith2Pram(name, value, directorId, ...)
    if not ownEvents[name] then
        if otherEventWith2 then return otherEventWith2(self, name, value, directorId, ...) end
        return
    end
    Demo.log("fishanim: event " .. name .. " (" .. tostring(value) .. ") from " .. directorId)
end

-- The panels fish assets are shown in, by layer; the game's scene has them, the demo makes two.
local panels = {}
local function makePanel(name)
    panels[name] = GameObject.New(name):AddComponent(UIPanelComponent)
end

local function describePanel(name)
    local root = panels[name] and panels[name].root
    if not root then return name .. " is gone" end
    local names = {}
    for i = 0, root.numChildren - 1 do names[#names + 1] = root:GetChildAt(i).name end
    return name .. " holds " .. (#names > 0 and table.concat(names, ", ") or "nothing")
end

local fish = {}
function fish:Await()
    Demo.log("fishanim: director awake")
    Demo.log("fishanim: " .. describePanel("CommonFishPanel") .. "; " .. describePanel("DeadFishPanel"))
end
function fish:OnStagePlay(index) Demo.log("fishanim: stage " .. index .. " plays") end
function fish:Dispose() Demo.log("fishanim: director exited") end

function fishanim.run()
    makePanel("CommonFishPanel")
    makePanel("DeadFishPanel")
    local anims = AnimManager.Instance
    anims:LoadAnim("7", "5001", fish, function()
        local id = "7_5001"
        -- Every asset starts on the dead-fish layer; this one swims in the common panel.
        anims:SetAssetGameLayer(id, "clown", AnimLayerType.COMMON)
        anims:SetDataValueFloat3(id, "spawn_pos", -2, 1, 0)
        anims:SetDataValueIntList(id, "route", { 0 })
        anims:SetDataValueInt(id, "coins", 30)
        Demo.log("fishanim: " .. id .. " loaded, running")
        anims:RunDirector(id)
    end, true)
end

return fishanim
