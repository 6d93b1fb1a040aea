-- Presentation of fish and effects: a 2D fish over sprite-sheet animations, an effect kept to the
-- device's quality level with its particle drawing order renumbered and a timed spin, and a fish
-- model whose clip animation fires sounds and effects at marked frames through the script
-- functions it calls by name (each call is printed).
local presentation = {}

local frame = 0
local fish2d, body, fin
local effect, sorting, spinner, spinAt
local model, rightEffect
local sounds, effects = 0, 0

local function log(fmt, ...) Demo.log("presentation: " .. string.format(fmt, ...)) end

-- The script functions the components call; another module's own are kept and called too.
local function hook(tableName, fnName, report)
    local t = _G[tableName] or {}
    _G[tableName] = t
    local previous = t[fnName]
    t[fnName] = function(...)
        report(...)
        if previous then return previous(...) end
    end
end
hook("LCriAudioMgr", "PlaySound", function(id)
    sounds = sounds + 1
    log("LCriAudioMgr.PlaySound(%d)", id)
end)
hook("LImpackMgr", "ShowEffect", function(id)
    effects = effects + 1
    log("LImpackMgr.ShowEffect(%d)", id)
end)

local function child(parent, name, active)
    local go = GameObject.New(name)
    go.transform:SetParent(parent.transform, false)
    if active == false then go:SetActive(false) end
    return go
end

-- Frames "<prefix>00".. of each run, in one atlas.
local function atlas(runs)
    local a = SpriteAtlas.New("demo fish atlas")
    for _, r in ipairs(runs) do
        for i = 0, r[2] - 1 do a:AddSprite(string.format("%s%02d", r[1], i)) end
    end
    return a
end

local function frameAnimation(go, sheet)
    go:AddComponent(SpriteRenderer)
    local clips = {}
    for i, r in ipairs({ { "swim_", 8 }, { "die_", 4 } }) do
        local clip = AnimationClip.New()
        clip.name, clip.atlas, clip.spritePrefix, clip.frameCount = r[1]:sub(1, -2), sheet, r[1], r[2]
        clips[i] = clip
    end
    local anim = go:AddComponent(SpriteFrameAnimation)
    anim.Animations = clips
    anim.Fps = 8
    return anim
end

local function build2DFish()
    local root = GameObject.New("2D fish")
    root:SetActive(false)
    local sheet = atlas({ { "swim_", 8 }, { "die_", 4 } })
    body = frameAnimation(root, sheet)
    fin = frameAnimation(child(root, "fin"), sheet)
    fish2d = root:AddComponent(Fish2D)
    body:OnAnimationLoopEnd("+", function(name, passes)
        if passes <= 2 then log("2D fish %s pass %d ends on %s", name, passes, body.gameObject:GetComponent(SpriteRenderer).sprite.name) end
    end)
    body:OnAnimationEnd("+", function(name)
        -- The playing flag clears after the listeners have run.
        log("2D fish %s ended on %s", name, body.gameObject:GetComponent(SpriteRenderer).sprite.name)
    end)
    root:SetActive(true)
end

local function buildEffect()
    effect = GameObject.New("effect")
    effect:SetActive(false)
    local items = {}
    for i, level in ipairs({ "Low", "Medium", "High" }) do
        items[i] = { fx = child(effect, "spark " .. level, false), priority = EFxLevel[level] }
    end
    local deviceLevel = FxLevel.FxDeviceLevel
    FxLevel.FxDeviceLevel = EFxLevel.Medium
    effect:AddComponent(FxLevel, { _FxItem = items })
    for _, order in ipairs({ 5, 0, 3 }) do
        local ps = child(effect, "particles " .. order)
        ps:AddComponent(ParticleSystem)
        ps:AddComponent(ParticleSystemRenderer).sortingOrder = order
    end
    sorting = effect:AddComponent(ParticleSortingOrder)
    spinner = effect:AddComponent(AutoRotate, { z = 90, _CD = 1, _ResetCDValue = 0 })
    effect:SetActive(true)  -- wakes: quality set-up, particle list
    FxLevel.FxDeviceLevel = deviceLevel
end

local function orders()
    local out = {}
    for _, order in ipairs({ 5, 0, 3 }) do
        out[#out + 1] = tostring(effect.transform:Find("particles " .. order).gameObject:GetComponent(ParticleSystemRenderer).sortingOrder)
    end
    return table.concat(out, " ")
end

local function buildModel()
    model = GameObject.New("fish model")
    model:SetActive(false)  -- the components get their fields before they wake
    local anim = model:AddComponent(Animation)
    anim:AddClip("move", 2, WrapMode.Loop)
    rightEffect = child(model, "right effect")
    child(rightEffect, "right particles"):AddComponent(ParticleSystem)
    model:AddComponent("Fishing.FishAniAudio", {
        _anim = anim, mySounds = { { aniName = "move", soundId = 101, frames = { 15, 45 } } } })
    model:AddComponent("Fishing.FishMoveEffectPlayer", {
        _MoveAnimName = "move", _PlayEffect = true, _PlayLEffect = true, _ResetEffect1Frame = 50,
        _RightEffect1Parent = rightEffect, _RightEffectFrames = { 20 },
        _RightLEffectFrames = { 30 }, _EffectIdList = { 7, 0 },
        _SoundEffects = { { soundId = 202, frames = { 10 } } } })
    local follower = model:AddComponent(QKEffScaleFollower)
    follower.trans = { rightEffect.transform }
    model:SetActive(true)
    anim:Play("move")
    follower:SetScaleMirror(-1)
    log("fish model faces left: right effect x scale %.0f", rightEffect.transform.localScale.x)
end

function presentation.update()
    if not Demo.started then return end
    frame = frame + 1
    if frame == 1 then
        build2DFish()
        buildEffect()
        buildModel()
        log("built a 2D fish, an effect and a fish model")
    elseif frame == 3 then
        local kept = {}
        for _, level in ipairs({ "Low", "Medium", "High" }) do
            if effect.transform:Find("spark " .. level) then kept[#kept + 1] = level end
        end
        log("effect parts kept at quality Medium: %s", table.concat(kept, ", "))
        sorting:SetOrders(100)
        log("particle orders from 100: %s", orders())
        sorting:ResetOrders()
        log("particle orders reset: %s", orders())
        log("2D fish: %d animations, playing swim: %s, swim lasts %.2f s", #fish2d.mAnimations,
            tostring(fish2d:IsAnimPlaying("swim")), fish2d:GetAnimationDuration("swim"))
    elseif frame == 30 then
        log("effect turning: %s", tostring(effect.transform.localEulerAngles.z > 10))
    elseif frame == 70 then
        spinAt = effect.transform.localEulerAngles.z
        body:Play("die", 1, 0)
        fin:Play("die", 1, 0)
    elseif frame == 115 then
        log("effect spin over after its period: %s", tostring(effect.transform.localEulerAngles.z == spinAt))
        local ps = rightEffect.transform:Find("right particles").gameObject:GetComponent(ParticleSystem)
        log("right effect particles played %d time(s)", ps.playCount)
        log("presentation over: %d sounds, %d effects, 2D fish now %s", sounds, effects,
            fish2d:GetCurrentAnimationName())
    end
end

Demo.afterUpdate(presentation.update)

return presentation
