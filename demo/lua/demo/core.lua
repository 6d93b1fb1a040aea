-- Shared helpers of the demo game.
local core = {}

function core.log(message)
    print("[demo] " .. message)
end

return core
