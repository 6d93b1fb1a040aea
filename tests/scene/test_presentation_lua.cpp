// The presentation components as scripts reach them: authored fields given from Lua, animation
// listeners added and removed with their functions, absent values as nil, the shared device level,
// and the lists of transforms and objects.
#include <gtest/gtest.h>

#include "client/core/app/FxLevel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/scene/EffectComponents.h"
#include "game/scene/SpriteFrameAnimation.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

// Builds components from Lua, steps the player by 0.25 s a tick and reads values back through
// `eval`, which joins several results with commas. `sprites` is defined in the fixture's Lua
// state, so each test can call it, and the captured log shows what failed without raising an
// error.
class PresentationLua : public luatest::LuaFixture {
protected:
    PresentationLua() {
        // The object stays inactive until the fields are set, so the animation starts with its
        // clips in place. Sprite names are the clip's name with a two-digit frame number, "swim00"
        // to "swim03" for four frames, and the clip finds them through `spritePrefix`. At 4 fps
        // those four frames last 1 s.
        lua.DoString(R"lua(
            -- An object with a sprite renderer and a frame animation of clips (name, frames), 4 fps.
            function sprites(clips, default)
                local go = GameObject.New("sprites")
                go:SetActive(false)
                go:AddComponent(SpriteRenderer)
                local atlas = SpriteAtlas.New("atlas")
                local list = {}
                for i, c in ipairs(clips) do
                    for f = 0, c[2] - 1 do atlas:AddSprite(string.format("%s%02d", c[1], f)) end
                    local clip = AnimationClip.New()
                    clip.name, clip.atlas, clip.spritePrefix, clip.frameCount = c[1], atlas, c[1], c[2]
                    list[i] = clip
                end
                local a = go:AddComponent(SpriteFrameAnimation)
                a.Animations = list
                a.Fps = 4
                a.DefaultAnimation = default
                go:SetActive(true)
                return a
            end
        )lua");
    }
    // The level is static and outlives the test. Without this, a test that sets it to Medium would
    // change the ones that run after it and expect High.
    ~PresentationLua() override { ROZazuvi::FxLevel::FxDeviceLevel = ROZazuvi::EFxLevel::High; }
    engine::LogCapture log;
};

TEST_F(PresentationLua, AnimationListenersComeAndGoByTheirFunction) {
    // `first` is added twice on purpose: listeners are called in the order they were added, and
    // one added twice is called twice. No default is given, so it reads back as nil and the first
    // clip starts.
    lua.DoString(R"lua(
        anim = sprites({ { "a", 2 } })
        ends = {}
        function first(name, n) ends[#ends + 1] = "first " .. name .. " " .. n end
        function second(name, n) ends[#ends + 1] = "second " .. n end
        anim:OnAnimationLoopEnd("+", first)
        anim:OnAnimationLoopEnd("+", second)
        anim:OnAnimationLoopEnd("+", first)
    )lua");
    player.tick();  // start: the first clip plays by itself
    EXPECT_EQ(eval("anim.CurrentClip, anim.IsPlaying, anim.DefaultAnimation"), "a,true,nil");
    for (int i = 0; i < 3; ++i) player.tick();  // a pass of 0.5 s ends
    EXPECT_EQ(eval("table.concat(ends, '|')"), "first a 1|second 1|first a 1");
    // "-" takes away one entry of the function, not all of them. `print` was never added, and
    // removing it is silently ignored.
    lua.DoString("ends = {} anim:OnAnimationLoopEnd('-', first) anim:OnAnimationLoopEnd('-', print)");
    for (int i = 0; i < 2; ++i) player.tick();
    EXPECT_EQ(eval("table.concat(ends, '|')"), "first a 2|second 2")
        << "the last added of that function went";
    // Anything other than the two signs raises an error in the calling script instead of being
    // ignored.
    EXPECT_NE(errorOf("anim:OnAnimationEnd('add', first)").find("\"+\" or \"-\""), std::string::npos);

    // A listener that fails stops the animation with its traceback in the log.
    lua.DoString("anim:OnAnimationLoopEnd('+', function() error('listener broke') end)");
    // Two ticks are 0.5 s, one pass of two frames at 4 fps, which is enough to reach the failing
    // listener. As the animation then stops, the error is logged once and not again for each later
    // pass.
    for (int i = 0; i < 2; ++i) player.tick();
    EXPECT_EQ(eval("anim.IsPlaying"), "false");
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "listener broke"), 1u);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "stack traceback"), 1u);
}

TEST_F(PresentationLua, AnimationMembersFromScripts) {
    // The default is an empty text, which is not the same as nil: nil starts the first clip, an
    // empty text starts none.
    lua.DoString(R"lua(
        anim = sprites({ { "swim", 4 }, { "die", 2 } }, "")
    )lua");
    player.tick();
    EXPECT_EQ(eval("anim.IsPlaying, anim.CurrentClip, anim.DefaultAnimation"), "false,,")
        << "an empty default matches no clip";
    // "swim" has 4 frames at 4 fps, so 1 s. An unknown clip answers 0 rather than raising an
    // error.
    EXPECT_EQ(
        eval("anim:HasAnimation('die'), anim:GetAnimationDuration('swim'), anim:GetAnimationDuration('x')"),
        "true,1.0,0.0");
    // `FramePerSecond` changes the pace of the current play, while the authored `Fps` keeps its 4.
    // One tick of 0.25 s at 8 fps covers both frames of "die", so the animation stands on its last
    // frame, 1.
    lua.DoString("anim:Play('die', 2, 0) anim.FramePerSecond = 8");
    player.tick();
    EXPECT_EQ(eval("anim.Frame, anim.Speed, anim.FramePerSecond, anim.Fps"), "1,2.0,8,4");
    EXPECT_EQ(
        eval("#anim.Animations, anim.Animations[2].name, anim.Animations[1].atlas:GetSprite('swim03').name"),
        "2,die,swim03");
    EXPECT_EQ(eval("anim.material"), "nil") << "a renderer without materials";
    // Stop goes back to the start of the clip: the frame had reached 1, yet the renderer shows
    // "die00".
    lua.DoString("anim.IsPlaying = true anim:Stop()");
    EXPECT_EQ(eval("anim.gameObject:GetComponent(SpriteRenderer).sprite.name"), "die00");

    // The context record on its own.
    EXPECT_EQ(eval("(function() local c = PlayAnimationContext.New() c.frameCount = 30 c:UpdateFPS(24) "
                   "return c.duration, c.interval > 0.0416 end)()"),
              "1.25,true");
}

// A listener may destroy the animation's object; a clip may ask for more frames than one holds.
TEST_F(PresentationLua, AnimationListenersThatDestroyTheirObjectAndClipsTooLongForOne) {
    // The animation is still inside its own update when these listeners run, so it must not touch
    // its object once the call returns. The loop end and the final end are tested apart, each with
    // its own object.
    lua.DoString(R"lua(
        gone = sprites({ { "a", 2 } })
        gone:OnAnimationLoopEnd("+", function() GameObject.DestroyImmediate(gone.gameObject) end)
        once = sprites({ { "b", 2 } })
        once:OnAnimationEnd("+", function() GameObject.DestroyImmediate(once.gameObject) end)
    )lua");
    player.tick();  // start: both play their first clip
    // The clip that started by itself loops and does not reach `OnAnimationEnd`. This play comes
    // to an end and does.
    lua.DoString("once:Play('b', 1, 0)");
    for (int i = 0; i < 6; ++i) player.tick();
    EXPECT_EQ(eval("IsNull(gone), IsNull(once)"), "true,true");

    // The count is checked against the limit of 4096 before the clip is taken in. The oversized
    // clip is left out and logged once, and its neighbour in the list stays usable.
    lua.DoString(R"lua(
        long = sprites({ { "c", 2 } })
        local clip = AnimationClip.New()
        clip.name, clip.atlas, clip.spritePrefix, clip.frameCount = "huge", long.Animations[1].atlas, "c", 50000000
        long.Animations = { long.Animations[1], clip }
    )lua");
    player.tick();
    EXPECT_EQ(eval("long:HasAnimation('c'), long:HasAnimation('huge')"), "true,false");
    EXPECT_EQ(log.count(engine::LogSeverity::Error,
                        "the clip \"huge\" asks for 50000000 frames, more than the 4096 a clip can hold"),
              1u);
}

// Levels outside the enumeration are refused by name and change nothing.
TEST_F(PresentationLua, EffectLevelsOutsideTheEnumerationAreRefused) {
    lua.DoString(R"lua(
        fx = GameObject.New("effect"):AddComponent(FxLevel)
    )lua");
    EXPECT_NE(errorOf("FxLevel.FxDeviceLevel = 12345")
                  .find("FxLevel.FxDeviceLevel: 12345 is not one of its values"),
              std::string::npos);
    EXPECT_NE(errorOf("fx:SetFxLevel(7)").find("FxLevel.SetFxLevel: 7 is not one of its values"),
              std::string::npos);
    // `Invalid` is itself a member of the enumeration, so it passes the check that 7 failed.
    EXPECT_EQ(errorOf("fx:SetFxLevel(EFxLevel.Invalid)"), "no error");
    EXPECT_EQ(ROZazuvi::FxLevel::FxDeviceLevel, ROZazuvi::EFxLevel::High);
}

TEST_F(PresentationLua, TheTwoDimensionalFishListsItsAnimations) {
    // The second animation sits on a child object. The list starts with the one on the fish's own
    // object and goes on with the child's.
    lua.DoString(R"lua(
        body = sprites({ { "swim", 4 } })
        fin = sprites({ { "swim", 4 } })
        fin.transform:SetParent(body.transform, false)
        fish = body.gameObject:AddComponent(Fish2D)
    )lua");
    player.tick();
    EXPECT_EQ(eval("#fish.mAnimations, fish.mAnimations[1] == body, fish.mAnimations[2] == fin"),
              "2,true,true");
    // Set on the fish and handed on to its animations, as the fin's own speed shows.
    lua.DoString("fish:PlayAnim('swim') fish.Speed = 0.5");
    EXPECT_EQ(eval("fish:IsAnimPlaying('swim'), fish.Speed, fin.Speed, fish:GetCurrentAnimationName()"),
              "true,0.5,0.5,swim");
    EXPECT_EQ(eval("fish:HasAnimName('jump'), fish:GetAnimationDuration('swim')"), "false,1.0");
}

TEST_F(PresentationLua, EffectLevelsAndListsFromScripts) {
    EXPECT_EQ(eval("FxLevel.FxDeviceLevel == EFxLevel.High"), "true");
    lua.DoString("FxLevel.FxDeviceLevel = EFxLevel.Medium");
    EXPECT_EQ(ROZazuvi::FxLevel::FxDeviceLevel, ROZazuvi::EFxLevel::Medium)
        << "one level with the client core";

    // Built inactive, so the level is chosen before the component starts and acts on it. `fx`
    // takes an object or a transform: the first item gives one, the second the other, and either
    // reads back with a name.
    lua.DoString(R"lua(
        effect = GameObject.New("effect")
        effect:SetActive(false)
        low = GameObject.New("low") low.transform:SetParent(effect.transform, false)
        high = GameObject.New("high") high.transform:SetParent(effect.transform, false)
        fx = effect:AddComponent(FxLevel, { _FxItem = { { fx = low, priority = EFxLevel.Low },
                                                        { fx = high.transform, priority = EFxLevel.High } } })
        items = fx:GetFxItem()
        fx:SetFxLevel(EFxLevel.Low)
        effect:SetActive(true)
    )lua");
    EXPECT_EQ(eval("#items, items[1].fx.name, items[2].priority == EFxLevel.High"), "2,low,true");
    player.tick();
    // At level Low the item of priority Low stays and the one of priority High is destroyed. The
    // component goes as well once it has done this, while `low` lives on.
    EXPECT_EQ(eval("IsNull(low), IsNull(high), IsNull(fx)"), "false,true,true");

    // Lists can be given as a field table to `AddComponent`, as with `plays`, or assigned later,
    // as with `ins`. The mirror writes the x scale of each listed transform, and `Idle` switches
    // off the objects in `ins` while those in `plays` are active.
    lua.DoString(R"lua(
        model = GameObject.New("model")
        fin = GameObject.New("fin")
        follower = model:AddComponent(QKEffScaleFollower)
        follower.trans = { model.transform, fin.transform }
        follower:SetScaleMirror(-1)
        clips = model:AddComponent(SkeletonClipEffectController, { plays = { fin } })
        clips.ins = { model }
        clips:Idle()
    )lua");
    EXPECT_EQ(eval("model.transform.localScale.x, fin.transform.localScale.x, #follower.trans"),
              "-1.0,-1.0,2");
    EXPECT_EQ(eval("model.activeSelf, fin.activeSelf, #clips.plays, clips.plays[1].name"),
              "false,true,1,fin");
}

TEST_F(PresentationLua, AuthoredFieldsGivenFromScripts) {
    // 90 degrees a second for one tick of 0.25 s gives the 22.5 degrees expected below.
    lua.DoString(R"lua(
        go = GameObject.New("fish")
        spin = go:AddComponent(AutoRotate, { z = 90, _CD = 1, _ResetCDValue = 2.5 })
    )lua");
    player.tick();
    EXPECT_NEAR(engine::GameObject::Find("fish")->transform()->localEulerAngles().z, 22.5f, 1e-3);

    // A field of the wrong kind is logged; the component stays with what loaded before it.
    EXPECT_EQ(eval("go:AddComponent(AutoRotate, { x = 5, _CD = 'soon' }) ~= nil"), "true");
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "field \"_CD\" is not a number"), 1u);
    // An unknown component name answers nil and raises no error, so a script has to check the
    // result.
    EXPECT_EQ(eval("go:AddComponent('Nope', {})"), "nil");
    // Values that cannot be turned into field data at all raise an error in the script, unlike a
    // field of the wrong kind, which is logged.
    EXPECT_NE(errorOf("go:AddComponent(AutoRotate, { x = print })").find("cannot hold a function"),
              std::string::npos);
    // The table contains itself, so walking it would never end. The limit on depth turns that into
    // an error.
    EXPECT_NE(errorOf("local t = {} t.t = t go:AddComponent(AutoRotate, { x = t })").find("nest too deep"),
              std::string::npos);
    EXPECT_NE(errorOf("go:AddComponent(AutoRotate, { [1.5] = 1, y = 2 })").find("names must be texts"),
              std::string::npos);
}

}  // namespace
