-- A staged timeline that opens with a video clip: the video's start-up gate holds the timeline
-- until the first frame is there (its preparation stalls twice and is retried), then the video runs
-- in step with the timeline; an animation-trigger clip cross-fades the boss into its roar and a
-- timeline-mode clip then drives its swim.
local video = {}

local function report(format, ...)
    Demo.log("video: " .. string.format(format, ...))
end

function video.run()
    local m = NewTimelineManager.Instance
    local key = "9_video_demo"

    -- The surface goes in front of the game's main camera, the scene's base camera.
    local frames, director, player, boss = 0, nil, nil, nil
    local held, resumed = false, false

    NotifyConsts = NotifyConsts or {}
    NotifyConsts.DEMO_VIDEO_EVENT = "DEMO_VIDEO_EVENT"
    Notifier = Notifier or {}
    local otherEvent, otherTimelineEvent = Notifier.TriggerEvent, Notifier.TriggerTimelineEvent
    function Notifier:TriggerEvent(k, id, ...)
        if otherEvent then otherEvent(self, k, id, ...) end
    end
    function Notifier:TriggerTimelineEvent(k, value, id, remaining)
        if k ~= "DEMO_VIDEO_EVENT" then
            if otherTimelineEvent then otherTimelineEvent(self, k, value, id, remaining) end
            return
        end
        local state = boss:GetCurrentAnimatorStateInfo(0)
        report("event %d at %.2f s of the timeline: video at %.2f s (frame %d), boss %s%s at speed %.1f", value,
            director.time, player.time, player.frame, state.name, boss:IsInTransition(0) and " (fading)" or "",
            boss.speed)
    end

    local function watch()
        if not player then return end
        frames = frames + 1
        if not held and director.state == PlayState.Paused then
            held = true
            report("the video holds the timeline at %.2f s", director.time)
        elseif held and not resumed and director.state == PlayState.Playing then
            resumed = true
            report("the first frame came after %d frames; the timeline goes on from %.2f s", frames, director.time)
        end
    end
    Demo.afterUpdate(watch)

    local lt = {
        OnStagePlay = function(self, index)
            report("stage %d (%s)", index, m:GetCurrentPlayStage(key))
        end,
        Dispose = function(self)
            report("%s done, the boss %s", key, boss:GetCurrentAnimatorStateInfo(0).name)
        end,
    }
    m:LoadTimeline("9", "video_demo", lt, function()
        local root = GameObject.Find("VideoDemo(Clone)")
        director = root:GetComponent(PlayableDirector)
        boss = root.transform:Find("Boss").gameObject:GetComponent(Animator)
        report("loaded %s, %.1f s", key, director.duration)
        m:SetPlaylist(key, { 0 })
        m:Play(key)
        -- Playing built the timeline, and with it the clip's player.
        player = root.transform:Find("Timeline Video Player").gameObject:GetComponent(VideoPlayer)
    end)
end

return video
