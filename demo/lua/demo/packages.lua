-- The package updater from the scripts: the installed versions, whether the main package has an
-- update, and a request for it, which with nothing to fetch completes within the call.
local packages = {}

function packages.run()
    local mgr = ResPackageManager.Instance
    local versions = mgr:GetResVersion()
    Demo.log(string.format("packages: versions %s, MainRes update %s, %d bytes to fetch",
        versions == "" and "(none)" or versions, tostring(mgr:PackageHasUpdate("MainRes")),
        mgr:GetPackageUpdateSize("MainRes")))
    local trail = {}
    mgr:GXPackage("MainRes", function(ok)
        trail[#trail + 1] = "done " .. tostring(ok)
    end, nil, function(progress)
        trail[#trail + 1] = string.format("progress %.1f", progress)
    end)
    Demo.log("packages: GXPackage MainRes: " .. table.concat(trail, ", "))
end

return packages
