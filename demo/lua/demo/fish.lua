-- One fish swimming a circle: enough state to show the frame loop reaching Lua.
local fish = {}

local state = { name = nil, x = 0, y = 0, angle = 0, speed = 1.5 }

function fish.spawn(name, x, y)
    state.name, state.x, state.y, state.angle = name, x, y, 0
    Demo.log("spawned " .. name)
end

function fish.swim(deltaTime)
    state.angle = state.angle + state.speed * deltaTime
    state.x = math.cos(state.angle) * 10
    state.y = math.sin(state.angle) * 10
end

function fish.describe()
    return string.format("%s at (%.2f, %.2f)", state.name or "nobody", state.x, state.y)
end

return fish
