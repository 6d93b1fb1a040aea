-- The demo's use of the resource, update, SDK, audio and interface bindings: what the build says of
-- itself, which channel the SDK reports, an analytics event, an audio package, an on-demand cue
-- sheet loaded and unloaded, the safe-area reporter.
local core = require("demo.core")

local services = {}

function services.run()
    core.log(string.format("build %s (%s scripts), app id %s, platform %s", PackageDef.AppVersion,
        PackageDef.LuaEnc and "enciphered" or "plain", DADav.APP_ID, DADav.PLATFORM_CODE))

    local sdk = SDKManager.Instance
    core.log(string.format("sdk %s on channel %s, initialised %s, started at %s", sdk:GetSDKName(),
        sdk:GetChannelID(), tostring(sdk.Initialized), sdk.ThinkStartID and "a stamp" or "nil"))
    sdk:ThinkTrack("demo_services", { step = "run", level = "3" })

    local audio = CriAudioCtrl.Instance
    audio:LoadCRIPackage("HallDragon", function() core.log("audio package HallDragon ready") end)
    audio:LoadCueSheet("BossFish_Dragon")
    -- One use, given back at once: the cue sheet goes one second of game time later.
    audio:UnloadCueSheet("BossFish_Dragon")

    core.log("safe-area reporter " .. (ScreenSafeArea.Instance and "present" or "absent"))
end

return services
