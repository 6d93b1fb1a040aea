-- Stage bloom as scripts see it: whether a stage-bloom marker is enabled, before and once the
-- showcase enables its marker, and the bloom manager's two switches.
local bloom = {}

function bloom.run()
    local before = ActiveStageBloom.IsActive
    local manager = CameraBloomManager.Instance
    if manager then
        manager:SetStageBloom(true)
        manager:SetUIBackgroundBloom(false)
    end
    local reported = false
    Demo.afterUpdate(function()
        if reported or not ActiveStageBloom.IsActive then return end
        reported = true
        Demo.log(string.format("stage bloom: %s, then %s", tostring(before), tostring(ActiveStageBloom.IsActive)))
    end)
end

return bloom
