-- A video on an interface graph: the highest free player of the video manager opens a clip from
-- "RsFls/" half a second from now, renders it into the graph's texture and reports its events; the
-- clip does not loop, so its end is reported twice (its end, then the stop) and the player is free.
local uivideo = {}

local function report(format, ...)
    Demo.log("ui video: " .. string.format(format, ...))
end

function uivideo.run()
    local m = QKUVideoManager.Instance
    local names = {}
    for name, value in pairs(VideoEventType) do names[value] = name end

    local id = m:GetUnuseID()
    if id < 0 then
        report("no free player")
        return
    end
    local graph = GGraph.New()
    graph.width, graph.height = 640, 360
    m:SetupPlayer(id, false, true, false)
    m:ChangeVolume(0.8)

    local ends = 0
    m:OpenVideo(id, graph, "Video/UI_Intro.json", function(event, text)
        report("player %d %s%s", id, names[event] or tostring(event), text ~= "" and (": " .. text) or "")
        if event == VideoEventType.Started then
            local texture = graph.texture
            report("player %d shows a %dx%d texture on the graph", id, texture.width, texture.height)
        elseif event == VideoEventType.End then
            ends = ends + 1
            if ends == 2 and m:GetUnuseID() == id then report("player %d free", id) end
        end
    end, 0.5)
    report("opening Video/UI_Intro.json on player %d", id)
end

return uivideo
