-- One instance per class with instance members in the lists, as scripts would come by it.
local samples = {}

local function object(name) return GameObject.New(name or "api sample") end

samples.GameObject = function() return object() end
samples.Transform = function() return object().transform end
samples.DOZuvora = function() return DOZuvora.Instance end
samples.StartPanel = function() return StartPanel.Instance end
samples.GuiConsole = function() return GuiConsole.Instance end
samples.QKTouchSource = function() return QKTouchSource.Instance end
samples.GameManager = function() return GameManager.Instance end
samples.ResPackageManager = function() return ResPackageManager.Instance end

return samples
