-- The client core as the game's scripts use it: formatted global texts, localisation, settings of
-- their own, a touch record, a delayed call and the managers' singletons.
local api = {}

local function say(message)
    Demo.log("api core: " .. message)
end

function api.run()
    say(StringMapManager.GetTextString("UPDATE_DOWNLOADING_TIPS", 2, 12.5))

    local i18n = I18NManager.Instance
    say(string.format("language %d, text %s", i18n.CurrentLanguage, i18n:GetText("HELLO")))

    -- A settings file of the demo's own, counting the runs that saved it.
    local mine = LocalSettings.New("Data/Infos/DemoCore.xml")
    local runs = tonumber(mine:Get("runs") or "0") + 1
    mine:Modify("runs", tostring(runs))
    mine:Save(function() say("settings saved, run " .. runs) end)

    local touch = QKTouch.New()
    touch.Position = Vector2.New(640, 360)
    touch.Gesture = EGestureType.AcquisitionGesture
    say(string.format("touch record %d,%d gesture %d", touch.Position.x, touch.Position.y, touch.Gesture))

    DOZuvora.Instance:AddDelayFrameCall(function()
        say("three frames later, fx level " .. GameManager.Instance.FxLevel)
    end, 3)
end

return api
