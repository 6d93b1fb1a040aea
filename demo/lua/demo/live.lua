-- A host's live broadcast on an interface image: the viewer joins room 8801 as user 7, fetches a
-- token the way the game asks for one (LiveRtcSubToken.LiveSubTokenReq, answered with SetToken)
-- and reports the host's video once its size is known. Start-up stands the image's scene object in
-- front of the main camera, so the video shows over the stage in captured frames.
local live = {}

local ROOM, USER = "8801", 7

LiveRtcSubToken = LiveRtcSubToken or {}
function LiveRtcSubToken.LiveSubTokenReq()
    -- A real game fetches this from its server; the demo's stand-in accepts any token.
    RTCManager.Instance:SetToken("demo-token-" .. ROOM)
end

LCriAudioMgr = LCriAudioMgr or {}
function LCriAudioMgr.MuteMusicForHostScreen(mute)
    Demo.log("live: music " .. (mute and "muted for" or "back after") .. " the host's screen audio")
end

function live.run()
    local rtc = RTCManager.Instance
    local image = GImage.New()
    image.width, image.height = 640, 360
    live.image = image
    local available = false
    rtc:SetupRemoteView(image, function(ok)
        if ok ~= available then
            available = ok
            Demo.log("live: host video " .. (ok and "shown" or "gone"))
        end
    end, function(w, h)
        Demo.log(string.format("live: joined room %s, host video %d×%d", ROOM, w, h))
    end)
    rtc:JoinChannel(USER, ROOM)
    LiveRtcSubToken.LiveSubTokenReq()
end

return live
