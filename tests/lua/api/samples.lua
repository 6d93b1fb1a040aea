-- One instance per class with instance members in the lists, as scripts would come by it.
local samples = {}

local function object(name) return GameObject.New(name or "api sample") end

samples.GameObject = function() return object() end
samples.Transform = function() return object().transform end
samples.Object = function() return object() end
samples.Component = function() return object():AddComponent(Camera) end
samples.Behaviour = samples.Component
samples.Camera = samples.Component
samples.Vector3 = function() return Vector3.New(1, 2, 3) end
samples.Vector2 = function() return Vector2.New(1, 2) end
samples.Quaternion = function() return Quaternion.identity end
samples.Keyframe = function() return Keyframe.New(0, 1) end
samples.AnimationCurve = function() return AnimationCurve.New({ Keyframe.New(0, 0), Keyframe.New(1, 10) }) end
samples.Texture = function() return Utility.CreateRenderTextureForUI(8, 8) end
samples.RenderTexture = samples.Texture
samples.GComponent = function() return GComponent.New() end
samples.DOZuvora = function() return DOZuvora.Instance end
samples.StartPanel = function() return StartPanel.Instance end
samples.GuiConsole = function() return GuiConsole.Instance end
samples.QKTouchSource = function() return QKTouchSource.Instance end
samples.GameManager = function() return GameManager.Instance end
samples.StringMapManager = function() return StringMapManager.Instance end
samples.I18NManager = function() return I18NManager.Instance end
samples.LocalSettings = function() return LocalSettings.New("Data/Infos/ApiSample.xml") end
samples.QKTouch = function() return QKTouch.New() end
samples.AnimationEaseCurves = function() return object():AddComponent(AnimationEaseCurves) end
samples.AnimationCurve = function() return samples.AnimationEaseCurves().animCurve1 end
samples.TimelineIdleManager = function() return object():AddComponent(TimelineIdleManager) end
samples.PlayableDirector = function() return object():AddComponent(PlayableDirector) end

return samples
