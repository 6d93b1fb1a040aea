-- The demo's use of the publisher SDK after login: it reports the player's role, buys a bag of
-- pearls, and asks the update SDK how far the resources are; it prints what the SDK answers.
local core = require("demo.core")

local SERVER_NAME, SERVER_ID = "Demo server", "1"
local ROLE_CREATED = "1700000000123" -- milliseconds; the SDK gets seconds

LQuickSDKManager = LQuickSDKManager or {}

function LQuickSDKManager.OnLoginSuccess(userId, appId, token, channel, cps, userName, extMsg)
    -- The token is the player's credential: it is handed on, never printed.
    core.log(string.format("sdk: logged in as %s (user %s, app %s, channel %s, cps %s)", tostring(userName),
        tostring(userId), tostring(appId), tostring(channel), tostring(cps)))
    local sdk = SDKManager.Instance
    -- From the login on, analytics events run on the game server's clock. The demo's game server
    -- sends no time, so the demo's "server time" is the device's clock in whole seconds.
    TimeModel = TimeModel or {}
    function TimeModel:GetServerTime()
        return os.time()
    end
    sdk:SetUserId(tostring(userId))
    -- One error on purpose: its report reaches the crash reporter (crash_reports.jsonl).
    LuaLog.Error("sdk: a demo error logged on purpose for the crash reporter")
    local roleId = "role-" .. tostring(userId)
    sdk:QuickCreatRole(SERVER_NAME, SERVER_ID, userName, roleId, ROLE_CREATED)
    sdk:QuickEnterGame(SERVER_NAME, SERVER_ID, userName, roleId, 0, 1, 1, ROLE_CREATED)
    core.log("sdk: role " .. roleId .. " reported on " .. SERVER_NAME)
    sdk:QuickPay("pearls_60", "60 pearls", "A bag of 60 pearls", "demo-extra", 1, 6, 6,
        "https://pay.example/notify", "cp-demo-1", SERVER_NAME, SERVER_ID, userName, roleId, 0, 1, 1,
        ROLE_CREATED)
    core.log("sdk: paying 6 for 60 pearls, order cp-demo-1")
    sdk:LBGetDownloadProportion(function(proportion)
        core.log(string.format("sdk: resources %d%% downloaded", proportion))
    end)
end

function LQuickSDKManager.OnPaySuccess(cpOrderId, orderId, extraParam)
    core.log(string.format("sdk: paid, order %s is %s at the SDK, extra %s", tostring(cpOrderId),
        tostring(orderId), tostring(extraParam)))
end

function LQuickSDKManager.OnPayFailed(cpOrderId, orderId, extraParam)
    core.log(string.format("sdk: payment of order %s failed", tostring(cpOrderId)))
end

function LQuickSDKManager.OnPayCancel(cpOrderId, orderId, extraParam)
    core.log(string.format("sdk: payment of order %s cancelled", tostring(cpOrderId)))
end

function LQuickSDKManager.OnLogout()
    core.log("sdk: logged out")
end

function LQuickSDKManager.OnSwitchAccountSuccess()
    core.log("sdk: switched account")
end

return LQuickSDKManager
