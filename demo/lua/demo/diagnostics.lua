-- The load recorder as the game turns it on: on a host object of its own that outlives scene loads,
-- with a milestone once the game has started. Its samples go to the runtime monitor that the
-- platform settings name ("servers.monitorDiscovery").
local diagnostics = {}

function diagnostics.run()
    local host = GameObject.New("runtime load recorder")
    Object.DontDestroyOnLoad(host)
    RuntimeLoadRecorder.EnsureStarted(host)
    RuntimeLoadRecorder.MarkOptimizationMilestone("demo-started")
    Demo.log("diagnostics: the load recorder runs on 'runtime load recorder'")
end

return diagnostics
