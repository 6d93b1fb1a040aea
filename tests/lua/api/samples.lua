-- One instance per class with instance members in the lists, as scripts would come by it.
local samples = {}

local function object(name) return GameObject.New(name or "api sample") end

samples.GameObject = function() return object() end
samples.Transform = function() return object().transform end
samples.Object = function() return object() end
samples.Component = function() return object():AddComponent(Camera) end
samples.Behaviour = samples.Component
samples.Camera = samples.Component
samples.Renderer = function() return object():AddComponent(SpriteRenderer) end
samples.SpriteRenderer = samples.Renderer
samples.SpriteAtlas = function() return SpriteAtlas.New("api atlas") end
samples.ParticleSystem = function() return object():AddComponent(ParticleSystem) end
samples.Animation = function() return object():AddComponent(Animation) end
samples.VideoPlayer = function() return object():AddComponent(VideoPlayer) end
samples.Animator = function()
    return object():AddComponent(Animator, { controller = { layers = { { states = { { name = "swim" } } } } } })
end
samples.AnimatorStateInfo = function() return samples.Animator():GetCurrentAnimatorStateInfo(0) end
samples.UIPanelComponent = function() return object():AddComponent(UIPanelComponent) end
samples.SkeletonAnimation = function() return object():AddComponent(SkeletonAnimation) end
samples.Vector3 = function() return Vector3.New(1, 2, 3) end
samples.Vector2 = function() return Vector2.New(1, 2) end
samples.Quaternion = function() return Quaternion.identity end
samples.Keyframe = function() return Keyframe.New(0, 1) end
samples.AnimationCurve = function() return AnimationCurve.New({ Keyframe.New(0, 0), Keyframe.New(1, 10) }) end
samples.Texture = function() return Utility.CreateRenderTextureForUI(8, 8) end
samples.RenderTexture = samples.Texture
samples.GComponent = function() return GComponent.New() end
samples.GGraph = function() return GGraph.New() end
samples.GImage = function() return GImage.New() end
samples.GLoader = function() return GLoader.New() end
samples.ModelPanelExtension = function() return UIPackage.CreateObject("UIModel", "ModelPanel") end
samples.EventListener = function() return samples.ModelPanelExtension().onChangeX end
samples.NTexture = function() return NTexture.New(samples.Texture()) end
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
samples.TcpClient = function() return TcpClient.New({ _name = "api sample" }) end
samples.TimelineIdleManager = function() return object():AddComponent(TimelineIdleManager) end
samples.PlayableDirector = function() return object():AddComponent(PlayableDirector) end
samples.NewTimelineManager = function() return NewTimelineManager.Instance end
samples.Stage = function() return Stage.New() end

-- Resources, update, services, rendering.
samples.QKRefObjects = function() return object("api refs"):AddComponent(QKRefObjects) end
samples.XZManager = function() return XZManager.Instance end
samples.ResPackageManager = function() return ResPackageManager.Instance end
samples.SDKManager = function() return SDKManager.Instance end
samples.CriAudioCtrl = function() return CriAudioCtrl.Instance end
samples.AnimManager = function() return AnimManager.Instance end
samples.WViewManager = function() return WViewManager.Instance end
samples.RTCManager = function() return RTCManager.Instance end
samples.QKUVideoManager = function() return QKUVideoManager.Instance end
samples.Rect = function() return Rect.New(0, 0, 100, 50) end
samples.ResourceManager = function() return ResourceManager.Instance end
samples.SceneLoadManager = function() return SceneLoadManager.Instance end
samples.Scene = function() return SceneLoadManager.Instance:GetActiveScene() end
samples.ParticleSystem = function() return object():AddComponent(ParticleSystem) end

-- Fishing scene.
samples.FishingSceneManager = function() return FishingSceneManager.Instance end
samples.Circle = function() return Circle.New(Vector2.New(0, 0), 1) end
samples.Bullet = function() return Bullet.New() end
samples.Fish2D = function() return object("api 2d fish"):AddComponent(Fish2D) end
samples.SpriteFrameAnimation = function() return object("api sprites"):AddComponent(SpriteFrameAnimation) end
samples.AnimationClip = function() return AnimationClip.New() end
samples.PlayAnimationContext = function() return PlayAnimationContext.New() end
samples.FxLevel = function()
    -- The component removes itself once its object is active: it is made on an inactive one.
    local go = object("api effect")
    go:SetActive(false)
    return go:AddComponent(FxLevel)
end
samples.FxItem = function()
    local go = object("api effect parts")
    go:SetActive(false)
    return go:AddComponent(FxLevel, { _FxItem = { { fx = object("api part"), priority = EFxLevel.Low } } }):GetFxItem()[1]
end
samples.ParticleSortingOrder = function() return object("api sorting"):AddComponent(ParticleSortingOrder) end
samples.QKEffScaleFollower = function() return object("api mirror"):AddComponent(QKEffScaleFollower) end
samples.AutoRotate = function() return object("api spin"):AddComponent(AutoRotate) end
samples.SkeletonClipEffectController = function() return object("api clip fx"):AddComponent(SkeletonClipEffectController) end
samples.Fish = function()
    local fish = {
        mirror = 1, fishInfo = { tierOrder = 1, is_flip = false }, fishTransfrom = object("api fish").transform,
        _fishDepth = 0, _bSwitchAction = 1, _bSwitchActionTime = {}, _bSwitchActionTimeIdel3 = {},
        FishPath = { fishAngle = 9999 }, fishLockingColliderInfo = {},
        fishPathData = { { type = 3, routeMoveTime = 10, rate = 1, speed = 0, routeRotLerp = 1,
                           routeBornPos = Vector2.New(0, 0), routeEndPos = Vector2.New(0, 0) } },
    }
    function fish:CSGetInScreenRange() return { minX = 0, minY = 0, maxX = 1, maxY = 1 } end
    return FishingSceneManager.Instance:AddFish(900001, fish, 0, false, 0, 0)
end
samples.GLoader3D = function() return GLoader3D.New() end

samples.FPSDebug = function() return object():AddComponent(FPSDebug) end

-- Camera effect drivers and stage bloom.
samples.Color = function() return Color.New(1, 0.5, 0, 1) end
for _, name in ipairs({ "CameraBlurEffect", "CameraColorEffect", "CameraColorEffectWithAnimCurve",
                        "CameraRadialBlur2Effect", "CameraRGSplitEffect", "CameraLensDistortionEffect",
                        "CameraQKFilmGrainEffect", "CameraChromaticAberration", "CameraBloomEffect" }) do
    samples[name] = function() return object("api " .. name):AddComponent(_G[name]) end
end
samples.CameraChromaticAberrationMgr = function() return CameraChromaticAberrationMgr.Instance end
samples.CameraBloomManager = function() return CameraBloomManager.Instance end

samples.PIPCameraManager = function() return object():AddComponent(PIPCameraManager) end
samples.LaserEffect = function() return object():AddComponent(LaserEffect) end
samples.CustomLaserEffect = function() return object():AddComponent(CustomLaserEffect) end
samples.OnHitMaskTex = function() return object():AddComponent(OnHitMaskTex) end
samples.Material = function() return Material.New("api material") end

return samples
