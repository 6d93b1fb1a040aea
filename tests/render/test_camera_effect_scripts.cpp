// The camera effect drivers and stage bloom as scripts reach them: fields written from a script
// reach the volume components on the next frame, bad values are refused naming the member, and
// the marker's count and the manager's switches answer.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Volume.h"
#include "render/cameras/CameraBloom.h"
#include "render/cameras/CameraVolumeEffects.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

using CameraEffectScripts = luatest::LuaFixture;

// A script write only changes the driver's own field. The tick further down is what copies it into
// the blended component, so the component checks have to come after it.
TEST_F(CameraEffectScripts, ScriptsMoveTheDriversFields) {
    auto profile = std::make_shared<engine::VolumeProfile>();
    engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>()->profile = profile;
    auto* split = profile->Add<QKPostProcessing::RGSplit>();
    auto* blur = profile->Add<QKPostProcessing::RadialBlur3>();
    // Its pointer is not kept, but the component has to be there: the blur driver looks for a
    // profile that holds both blurs.
    profile->Add<QKPostProcessing::KawaseBlur>();
    auto* go = engine::GameObject::Create("Effect Camera");
    auto* d = go->AddComponent<CameraRGSplitEffect>();
    auto* b = go->AddComponent<CameraBlurEffect>();
    // The object given after the code is the script's c. Wrapping the code in a function lets
    // several assignments and one return fit into a single expression.
    EXPECT_EQ(
        eval("(function(e) e.ROffset = Vector2.New(0.1, 0.2); e.Intensity = 0.5; return e.Intensity end)(c)",
             d),
        "0.5");
    // Color.New gets three numbers here, and the alpha read back shows that the fourth defaults to
    // 1.
    EXPECT_EQ(eval("(function(e) e.RadialBlurOffset = 0.6; e.RadialBlurIteration = 2; e.MaskColor = "
                   "Color.New(1, 0, 0); "
                   "return e.MaskColor.a end)(c)",
                   b),
              "1.0");
    player.tick();
    EXPECT_FLOAT_EQ(split->rbAmplitude.value().y, 0.2f);
    EXPECT_FLOAT_EQ(split->intensity.value(), 0.5f);
    // The radius is the offset divided by the iterations: 0.6 / 2 = 0.3.
    EXPECT_FLOAT_EQ(blur->BlurRadius.value(), 0.3f);
    EXPECT_EQ(blur->MaskColor.value().r, 1);

    struct Bad {
        const char* code;
        const char* member;
    };
    // In Lua 0/0 is NaN and 1/0 is infinity, while 2 is finite but out of range, so the rows cover
    // both kinds of refusal.
    const Bad cases[] = {
        {"c.Intensity = 0/0", "CameraRGSplitEffect.Intensity"},
        {"c.Intensity = 2", "CameraRGSplitEffect.Intensity"},
        {"c.ROffset = Vector2.New(1/0, 0)", "CameraRGSplitEffect.ROffset"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.code);
        EXPECT_NE(errorOf(bad.code, d).find(bad.member), std::string::npos) << errorOf(bad.code, d);
    }
    // The iteration count divides the offset, so zero is refused at the assignment and never
    // reaches the division.
    EXPECT_NE(errorOf("c.RadialBlurIteration = 0", b).find("CameraBlurEffect.RadialBlurIteration"),
              std::string::npos);
    // A wrong type only has to raise some error; its text is not pinned.
    EXPECT_NE(errorOf("c.Duration = 'long'", b), "no error");
    // The 0.5 dates from the first script and has outlived both the NaN and the 2.
    EXPECT_FLOAT_EQ(d->Intensity, 0.5f) << "refused values are not stored";
}

TEST_F(CameraEffectScripts, StageBloomFromScripts) {
    // The static property answers before any marker exists.
    EXPECT_EQ(eval("ActiveStageBloom.IsActive"), "false");
    auto* marker = engine::GameObject::Create("stage")->AddComponent<ActiveStageBloom>();
    EXPECT_EQ(eval("ActiveStageBloom.IsActive"), "true");
    // Lua needs no separator between the two calls. "no error" is the text errorOf gives when the
    // code ran through.
    EXPECT_EQ(errorOf("CameraBloomManager.Instance:SetStageBloom(true) "
                      "CameraBloomManager.Instance:SetUIBackgroundBloom(false)"),
              "no error");
    auto* effect = engine::GameObject::Create("Effect Camera")->AddComponent<CameraBloomEffect>();
    EXPECT_EQ(
        eval("(function(e) e.Scatter = 0.25; e.Tint = Color.New(1, 0.5, 0.5, 1); return e.Scatter end)(c)",
             effect),
        "0.25");
    EXPECT_FLOAT_EQ(effect->Tint.g, 0.5f);
    EXPECT_NE(errorOf("c.Scatter = 1.5", effect).find("CameraBloomEffect.Scatter"), std::string::npos);
    // Disabling the marker is enough to take it out of the count; it need not be destroyed.
    marker->setEnabled(false);
    EXPECT_EQ(eval("ActiveStageBloom.IsActive"), "false");
}

}  // namespace
