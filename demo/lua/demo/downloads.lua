-- The download facade from the scripts. Once a version server has answered (the hall servers are
-- known) and the configuration host is one of the local servers the demo runs with, the demo fetches
-- the version configuration that scripts read, reports it and ends the run.
local downloads = {}

function downloads.run()
    local xz = XZManager.Instance
    -- Nothing downloads yet: both stops find nothing to stop.
    xz:StopAsyncXZ()
    xz:StopAsyncXZ(true)
    if ServerUrlManager.HallServerCount == 0 then
        Demo.log("downloads: no version answer, nothing to fetch")
        return
    end
    local url = DADav.VERSION_CONFIG_URLS[1]
    if not (url and url:find("^https?://127%.0%.0%.1[:/]")) then
        Demo.log("downloads: the configuration host is not a local server, nothing to fetch")
        return
    end
    local progressed = 0
    Demo.log("downloads: fetching " .. url)
    xz:GetFileAsync(url, Utility.GameDataPath .. "Downloads", "config.json", function(ok)
        Demo.log(string.format("downloads: config.json %s after %d progress reports",
            ok and "fetched" or "failed", progressed))
        DOZuvora.Instance:ExitGame()
    end, function(percent)
        progressed = progressed + 1
    end)
end

return downloads
