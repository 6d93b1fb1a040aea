-- What the demo reads of the hot update's addresses and package updater.
local update = {}

function update.report()
    Demo.log(string.format("update: app %s, version %s, %d hall servers", DADav.APP_ID,
        ResPackageManager.AppVersion, ServerUrlManager.HallServerCount))
    Demo.log("update: version query at " .. DADav.VERSION_APP_URL)
end

return update
