-- An idle timeline on a fish model: its event clips reach Notifier, its effect clips switch the
-- model's glow (on while the timeline is inside its clip) and splash (on from its clip on).
local timeline = {}

local function report(format, ...)
    Demo.log("timeline: " .. string.format(format, ...))
end

local function playing()
    local ids = TimelineIdleManager.ActiveTimelineIdleIdsCsv
    return ids ~= "" and ids or "none"
end

local function onOff(go)
    return go.activeSelf and "on" or "off"
end

function timeline.run()
    local model = GameObject.New("QK_1001 model")
    local glow = model:CreateChild(nil)
    glow.name = "Glow"
    glow:SetActive(false)
    local splash = model:CreateChild(nil)
    splash.name = "Splash"
    splash:SetActive(false)

    local director = model:AddComponent(PlayableDirector)
    director.playableAsset = TimelineAsset.Load("timeline/fish_idle.json")
    director.extrapolationMode = DirectorWrapMode.Loop
    local idle = model:AddComponent(TimelineIdleManager)
    idle:SetId("QK_1001_idle")
    idle:SetLuaTable({
        id = "QK_1001_idle",
        Dispose = function(self) report("disposed %s, playing ids: %s", self.id, playing()) end,
    })

    -- The scripts' side of the events: keys by event name, and what each key does.
    NotifyConsts = NotifyConsts or {}
    NotifyConsts.FISH_IDLE_PLAY_SOUND = NotifyConsts.FISH_IDLE_PLAY_SOUND or "FISH_IDLE_PLAY_SOUND"
    NotifyConsts.DEMO_CHECK_FX = "DEMO_CHECK_FX"
    Notifier = Notifier or {}
    local otherEvent, otherTimelineEvent = Notifier.TriggerEvent, Notifier.TriggerTimelineEvent
    local checks = 0
    function Notifier:TriggerEvent(key, id, ...)
        if key ~= "DEMO_CHECK_FX" then
            if otherEvent then otherEvent(self, key, id, ...) end
            return
        end
        checks = checks + 1
        if checks > 2 then return end
        report("effects at %.1f s of %s: glow %s, splash %s", director.time, id, onOff(glow), onOff(splash))
        if checks == 2 then idle:LuaDispose() end
    end
    function Notifier:TriggerTimelineEvent(key, value, id, remaining)
        if key ~= "FISH_IDLE_PLAY_SOUND" then
            if otherTimelineEvent then otherTimelineEvent(self, key, value, id, remaining) end
            return
        end
        report("event %s: sound %d from %s, remaining %s s; playing ids: %s", key, value, id, tostring(remaining),
            playing())
    end

    report("%s (%.1f s) on %s, starting next frame", director.playableAsset.name, director.playableAsset.duration,
        model.name)
    idle:Play()
    require("demo.staged").run()
end

return timeline
