-- The staged picture-in-picture view and the fish's laser: the view starts a few seconds in, and
-- the laser's hit point sweeps across the fish.
local pip = {}

local function report(format, ...)
    Demo.log(string.format(format, ...))
end

function pip.run()
    local stage = GameObject.Find("PIPStage")
    local manager = stage and stage:GetComponent(PIPCameraManager)
    local fish = GameObject.Find("DemoFish")
    local laser = fish and fish:GetComponent(LaserEffect)
    local frames, time = 0, 0
    Demo.afterUpdate(function(deltaTime)
        frames = frames + 1
        time = time + deltaTime
        if frames == 100 and manager then
            local texture = manager:StartPIP(256, 128)
            if texture then
                report("pip: texture %d×%d, %d overlay cameras", texture.width, texture.height,
                    manager.OverlayCameraCount)
            end
        end
        if laser then
            local x = 2.5 * math.sin(time)
            laser.HitPoint = Vector3.New(x, 0, 10)
            if frames % 60 == 0 then
                local p = laser.HitPoint
                report("laser: hit at (%.2f, %.2f, %.2f)", p.x, p.y, p.z)
            end
        end
    end)
end

return pip
