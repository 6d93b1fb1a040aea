-- What the hot update brought: the version of these scripts (each update of the "MainRes" package
-- carries its own) and the data file of the "Fish" package.
local hotupdate = {}

local SCRIPTS = "1.0.0.0"

function hotupdate.report()
    local file = io.open(Utility.GameDataPath .. "hotupdate/fish.txt", "rb")
    local fish = "missing"
    if file then
        fish = file:read("a"):gsub("%s+$", "")
        file:close()
    end
    Demo.log(string.format("hotupdate: scripts %s, %s", SCRIPTS, fish))
    local ok, versions = pcall(function() return ResPackageManager.Instance:GetResVersion() end)
    if ok then
        Demo.log("hotupdate: packages " .. tostring(versions))
    end
end

return hotupdate
