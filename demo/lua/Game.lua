-- The demo game's entry script. The client runs it once Lua is up, then calls the five start
-- functions below, one per frame, and from then on Update every frame.
Game = Game or {}

local frames = 0

function Game.LoadLuaFile()
    Demo = require("demo.core")
end

function Game.LoadCoreFile()
    Demo.fish = require("demo.fish")
    require("demo.sdk")
    require("demo.api_helpers").run()
    Demo.battle = require("demo.battle")
    Demo.presentation = require("demo.presentation")
end

function Game.InitData()
    Demo.log("InitData")
end

function Game.Initialize()
    Demo.log("Initialize")
    Demo.fish.spawn("QK_1001", 0, 0)
end

function Game.InitRes()
    Demo.log("InitRes: the client has handed over to Lua")
    -- The data the launch sequence loaded: a table row, a global text and a setting.
    local row = ExcelUtils.GetCRICPKByID(1)
    if row then
        Demo.log(string.format("table CRICPK row %d: %s (%s, package %s)", row.id, row.desc, row.cpkName, row.package))
    end
    Demo.log("text STARTUP_LOADING_TIPS: " .. StringMapManager.GetString("STARTUP_LOADING_TIPS"))
    local config = GameManager.Instance.GameConfig
    if config then
        Demo.log("setting musicVolume: " .. (config:Get("musicVolume") or "not set"))
    end
    require("demo.api_core").run()
    require("demo.api_services").run()
    require("demo.update").report()
    require("demo.hotupdate").report()
    require("demo.packages").run()
    require("demo.resources").run()
    require("demo.timeline").run()
    require("demo.net").run()
    require("demo.fishanim").run()
    require("demo.video").run()
    require("demo.uivideo").run()
    require("demo.live").run()
    require("demo.downloads").run()
    Demo.started = true
end

function Game.OnScreenAdaptation(hasCutout, orientation)
    Demo.log("screen adaptation: cutout " .. tostring(hasCutout) .. ", orientation " .. tostring(orientation))
end

function Game.OnGameBackend()
    Demo.log("to the background")
end

function Game.OnGameFrontDesk(seconds)
    Demo.log(string.format("back after %.1f s", seconds))
end

function Game.OnDestroy()
    Demo.log(string.format("quit after %d frames of Lua", frames))
end

function Update(deltaTime, unscaledDeltaTime)
    if not Demo or not Demo.started then return end
    frames = frames + 1
    Demo.fish.swim(deltaTime)
    if frames == 90 and StartPanel.Instance then
        -- The game is ready: the loading screen finishes its bar and goes.
        StartPanel.Instance:Dismiss()
    end
    if frames % 30 == 0 then
        Demo.log(string.format("frame %d: %s", frames, Demo.fish.describe()))
    end
end
