-- A staged timeline through the scripts' facade: loaded as if a server message came 0.5 s ago, so
-- it starts inside its first stage and catches up; an event moves it on to its last stage, which
-- passes on an event of the timeline nested in it; it ends by itself. A second instance without a
-- play list has nothing to play and is reported abnormal.
local staged = {}

local function report(format, ...)
    Demo.log("staged: " .. string.format(format, ...))
end

function staged.run()
    local m = NewTimelineManager.Instance
    local key = "7_stage_demo"

    NotifyConsts = NotifyConsts or {}
    NotifyConsts.DEMO_STAGE_EVENT = "DEMO_STAGE_EVENT"
    NotifyConsts.DEMO_NESTED_EVENT = "DEMO_NESTED_EVENT"
    Notifier = Notifier or {}
    local otherEvent, otherTimelineEvent = Notifier.TriggerEvent, Notifier.TriggerTimelineEvent
    function Notifier:TriggerEvent(k, id, ...)
        if k ~= "DEMO_STAGE_EVENT" then
            if otherEvent then otherEvent(self, k, id, ...) end
            return
        end
        report("event from %s", id)
    end
    function Notifier:TriggerTimelineEvent(k, value, id, remaining)
        if k == "DEMO_STAGE_EVENT" then
            report("event %d from %s in stage %s, jumping on", value, id, m:GetCurrentPlayStage(id))
            m:JumpToNextStage(id)
        elseif k == "DEMO_NESTED_EVENT" then
            -- From the timeline nested in the last stage through its control track.
            report("nested event %d from %s in stage %s", value, id, m:GetCurrentPlayStage(id))
        elseif k == "TIMELINE_PLAYBACK_ABNORMAL" then
            report("%s reported %s %s", id, k, value)
        elseif otherTimelineEvent then
            otherTimelineEvent(self, k, value, id, remaining)
        end
    end

    local lt = {
        OnStagePlay = function(self, index, offset)
            report("stage %d (%s) after %.1f s", index, m:GetCurrentPlayStage(key), offset)
        end,
        Dispose = function(self)
            report("%s done", key)
        end,
    }
    m:LoadTimeline("7", "stage_demo", lt, function()
        local stage = m:GetCurrentStage(key)
        report("loaded %s, first stage %s: %s", key, stage.name, stage.description)
        m:SetPlaylist(key, { 0, 1, 2 })
        m:Play(key)
    end, false, 500)

    m:LoadTimeline("8", "stage_demo", { Dispose = function() report("8_stage_demo released") end })
    m:Play("8_stage_demo")
end

return staged
