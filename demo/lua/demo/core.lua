-- Shared helpers of the demo game.
local core = {}

function core.log(message)
    print("[demo] " .. message)
end

-- Runs fn(deltaTime, unscaledDeltaTime) every frame after the game's own frame work (and after the
-- functions added before it).
function core.afterUpdate(fn)
    local gameUpdate = Update
    function Update(deltaTime, unscaledDeltaTime)
        if gameUpdate then gameUpdate(deltaTime, unscaledDeltaTime) end
        fn(deltaTime, unscaledDeltaTime)
    end
end

return core
