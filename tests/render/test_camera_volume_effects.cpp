// The per-camera drivers over fixed-step frames: which component each finds, what it switches and
// writes every frame, time limits, the curve's sign, restoring drivers putting back what they found,
// and the chromatic-aberration registry holding only the latest effect.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/render/Volume.h"
#include "render/cameras/CameraVolumeEffects.h"

namespace {

using namespace QKPostProcessing;

// The profile starts empty and each test adds what it needs. Whether a component is added before
// or after the driver matters, because drivers search when they are enabled.
class CameraVolumeDrivers : public ::testing::Test {
protected:
    // A quarter second is exact in binary, so summed frame times hit limits such as 2 s exactly
    // and the checks at the boundary are not blurred by rounding.
    engine::Player player{engine::Player::Options::fixed(0.25)};
    // The volume shares this pointer, so components added to it later in a test are seen through
    // the volume too.
    std::shared_ptr<engine::VolumeProfile> profile = std::make_shared<engine::VolumeProfile>();
    engine::Volume* volume = nullptr;
    engine::GameObject* camera = nullptr;

    void SetUp() override {
        volume = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        volume->profile = profile;
        camera = engine::GameObject::Create("Effect Camera");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
};

TEST_F(CameraVolumeDrivers, BlurIsOnForItsDurationAndWritesItsDerivedValues) {
    auto* radial = profile->Add<RadialBlur3>();
    auto* kawase = profile->Add<KawaseBlur>();
    // Both start off, so finding the radial blur on later proves that the driver switched it.
    radial->active = kawase->active = false;
    // On an inactive object the added driver is not enabled yet, so the fields below are in place
    // when SetActive(true) enables it.
    camera->SetActive(false);
    auto* d = camera->AddComponent<CameraBlurEffect>();
    d->RadialBlurOffset = 0.3f;
    d->RadialBlurIteration = 3;
    d->KawaseBlurIteration = 0;
    d->Duration = 2;
    camera->SetActive(true);
    // No frame has run yet: enabling alone switches the component on.
    EXPECT_TRUE(radial->active);
    player.tick();
    // The offset is spread over the iterations: 0.3 / 3 = 0.1. The tolerance absorbs the rounding
    // of the division.
    EXPECT_NEAR(radial->BlurRadius.value(), 0.1f, 1e-6f);
    EXPECT_EQ(radial->Iteration.value(), 3);
    EXPECT_FALSE(kawase->active) << "iteration 0 switches the Kawase blur off every frame";
    d->KawaseBlurIteration = 4;
    d->KawaseBlurOffset = 2.5f;
    player.tick();
    EXPECT_TRUE(kawase->active);
    // The Kawase offset is written as it stands, 2.5 with 4 iterations, unlike the radial one,
    // which is divided.
    EXPECT_FLOAT_EQ(kawase->BlurRadius.value(), 2.5f);
    EXPECT_EQ(kawase->Iteration.value(), 4);
    EXPECT_EQ(kawase->RTDownScaling.value(), 2);
    // 0.5 s gone; on while at most 2 s have been counted.
    frames(6);
    // Two single ticks and six more make 8 * 0.25 = 2 s. The limit is inclusive, so the blur is
    // still on.
    EXPECT_TRUE(radial->active) << "2 s";
    // The ninth tick brings the count to 2.25 s, the first value past the limit.
    player.tick();
    EXPECT_FALSE(radial->active) << "past 2 s";
    EXPECT_FALSE(kawase->active);
    EXPECT_TRUE(d->enabled()) << "the driver stays enabled";
    // Switching the component on from outside shows that the driver writes the off state again on
    // each frame, not just once when time runs out.
    radial->active = true;
    player.tick();
    EXPECT_FALSE(radial->active) << "and keeps it off";
    // Enabling again restarts the clock.
    d->setEnabled(false);
    d->setEnabled(true);
    player.tick();
    // Had the old count gone on, it would be well past 2 s here and the blur would be off.
    EXPECT_TRUE(radial->active);
}

TEST_F(CameraVolumeDrivers, BlurWarnsForWhatItCannotFind) {
    struct Case {
        bool radial, kawase;
        std::size_t radialWarnings, bothWarnings;
    };
    // A missing Kawase blur on its own stays silent. With both missing, both messages are logged,
    // so the third row expects one of each.
    const Case cases[] = {{true, true, 0, 0}, {false, true, 1, 0}, {false, false, 1, 1}, {true, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radial << c.kawase);
        // The rows share one profile, so it is emptied first; otherwise a blur added for one row
        // would still be found in the next.
        profile->components.clear();
        if (c.radial) profile->Add<RadialBlur3>();
        if (c.kawase) profile->Add<KawaseBlur>();
        // The capture has to exist before the driver is added, because the warnings are logged
        // while AddComponent runs.
        engine::LogCapture log;
        auto* go = engine::GameObject::Create("blur");
        go->AddComponent<CameraBlurEffect>();
        EXPECT_EQ(log.count(engine::LogSeverity::Warning, "RadialBlur3 setting not found."),
                  c.radialWarnings);
        EXPECT_EQ(log.count(engine::LogSeverity::Warning, "RadialBlur3 and KawaseBlur setting not found."),
                  c.bothWarnings);
        // Each row's driver is destroyed and a frame is run before the next row clears the profile
        // and adds its own driver.
        engine::Object::Destroy(go);
        player.tick();
    }
}

TEST_F(CameraVolumeDrivers, BlurWithoutAffectVolumeTakesTheFirstProfileWithBoth) {
    auto other = std::make_shared<engine::VolumeProfile>();
    // This profile holds only half of the pair, so it must not be chosen, nor may its radial blur
    // be mixed with the other profile's Kawase blur.
    other->Add<RadialBlur3>();
    auto* second = engine::GameObject::Create("Second Volume")->AddComponent<engine::Volume>();
    second->profile = other;
    auto* radial = profile->Add<RadialBlur3>();
    auto* kawase = profile->Add<KawaseBlur>();
    auto* d = camera->AddComponent<CameraBlurEffect>();
    EXPECT_EQ(d->radialSetting.get(), radial);
    EXPECT_EQ(d->kawaseSetting.get(), kawase);
    // Disabling switches both components off at once, without waiting for a frame.
    d->setEnabled(false);
    EXPECT_FALSE(radial->active);
    EXPECT_FALSE(kawase->active);
}

TEST_F(CameraVolumeDrivers, ColorDriversSwitchOnWriteAndSwapByTheCurveSign) {
    auto* c = profile->Add<ColorDichotomization>();
    c->active = false;
    auto* d = camera->AddComponent<CameraColorEffectWithAnimCurve>();
    d->Color1 = {1, 0, 0, 1};
    d->Color2 = {0, 0, 1, 1};
    d->Threshold = 0.3f;
    d->Duration = 1;
    d->Curve = std::make_shared<engine::AnimationCurve>(
        std::vector<engine::Keyframe>{{0, 1, -2, -2}, {1, -1, -2, -2}});
    // The driver was enabled inside AddComponent, before its fields were set, so the component is
    // already on while the colours still wait for a frame.
    EXPECT_TRUE(c->active);
    EXPECT_TRUE(c->enableEffect.value());
    EXPECT_TRUE(c->enableEffect.overrideState);
    EXPECT_TRUE(c->threshold.overrideState) << "every override on";
    struct Frame {
        bool active;
        bool swapped;
    };
    // Times 0.25, 0.5, 0.75, 1.0, 1.25: the curve crosses 0 at 0.5.
    const Frame expected[] = {{true, false}, {true, false}, {true, true}, {true, true}, {false, true}};
    // At t = 0.5 the curve is 0, which counts as not swapped; only a negative value swaps. At 1.0
    // the component is still on because the duration is inclusive.
    for (const Frame& f : expected) {
        player.tick();
        SCOPED_TRACE(d->mAnimTime);
        EXPECT_EQ(c->active, f.active);
        // The colours are not checked once the component is off, so the swapped flag of the last
        // row is never read.
        if (!f.active) continue;
        // Color1 is pure red and Color2 pure blue. When swapped, color1 receives the blue, with
        // red 0, and color2 receives the red, with blue 0.
        EXPECT_EQ(c->color1.value().r, f.swapped ? 0.0f : 1.0f);
        EXPECT_EQ(c->color2.value().b, f.swapped ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(c->threshold.value(), 0.3f);
    }
    d->setEnabled(false);
    EXPECT_FALSE(c->active);

    // The curve driver has just left the component off, so finding it on below is the work of this
    // driver, which has no curve.
    auto* plain = engine::GameObject::Create("plain")->AddComponent<CameraColorEffect>();
    plain->Smoothness = 0.2f;
    player.tick();
    EXPECT_TRUE(c->active);
    EXPECT_FLOAT_EQ(c->smoothness.value(), 0.2f);
}

TEST_F(CameraVolumeDrivers, SplitAndRadialBlur2WriteTheirFields) {
    auto* split = profile->Add<RGSplit>();
    auto* d = camera->AddComponent<CameraRGSplitEffect>();
    player.tick();
    // The vector packs two offsets: ROffset in x and y, the second one in z and w. Nothing is set
    // here, so these are the defaults.
    const engine::Vector4 a = split->rbAmplitude.value();
    EXPECT_FLOAT_EQ(a.x, 0.02f);
    EXPECT_FLOAT_EQ(a.y, 0);
    EXPECT_FLOAT_EQ(a.z, -0.02f);
    EXPECT_FLOAT_EQ(a.w, 0);
    EXPECT_FLOAT_EQ(split->intensity.value(), 1);
    d->setEnabled(false);
    EXPECT_FALSE(split->active);

    // Found late: written, not switched on.
    auto* r2 = engine::GameObject::Create("r2")->AddComponent<CameraRadialBlur2Effect>();
    // The profile has no RadialBlur2 when this driver is enabled, so it starts with an empty
    // reference.
    EXPECT_FALSE(r2->volumeSetting);
    auto* blur = profile->Add<RadialBlur2>();
    blur->active = false;
    r2->RadialCenter = {0.2f, 0.7f};
    // The driver searches again during the frame, finds the component added since, and splits its
    // centre into the separate X and Y parameters.
    player.tick();
    EXPECT_FLOAT_EQ(blur->BlurRadius.value(), 0.25f);
    EXPECT_FLOAT_EQ(blur->RadialCenterX.value(), 0.2f);
    EXPECT_FLOAT_EQ(blur->RadialCenterY.value(), 0.7f);
    EXPECT_FALSE(blur->active);
}

TEST_F(CameraVolumeDrivers, LensDriverAddsTheComponentAndRestoresWhatItFound) {
    auto own = std::make_shared<engine::VolumeProfile>();
    auto* affected = engine::GameObject::Create("Lens Volume")->AddComponent<engine::Volume>();
    // With no profile on the volume, the driver has to create one before it can add its component.
    affected->profile = nullptr;
    camera->SetActive(false);
    auto* d = camera->AddComponent<CameraLensDistortionEffect>();
    // The target has to be set before the object is activated, because the profile and the
    // component are made on enable.
    d->AffectVolume = affected;
    d->Intensity = 0.4f;
    d->Center = {0.3f, 0.6f};
    camera->SetActive(true);
    ASSERT_TRUE(affected->profile) << "a profile made for the volume";
    auto* lens = affected->profile->TryGet<QKLensDistortion>();
    ASSERT_NE(lens, nullptr) << "the component added";
    EXPECT_TRUE(lens->active);
    EXPECT_TRUE(lens->intensity.overrideState);
    EXPECT_FLOAT_EQ(lens->intensity.value(), 0.4f);
    // Later changes to a field arrive with the next frame, and negative intensities pass through
    // unchanged.
    d->Intensity = -0.2f;
    player.tick();
    EXPECT_FLOAT_EQ(lens->intensity.value(), -0.2f);
    EXPECT_FLOAT_EQ(lens->center.value().y, 0.6f);
    d->setEnabled(false);
    EXPECT_EQ(affected->profile->TryGet<QKLensDistortion>(), lens) << "kept in the profile";
    EXPECT_TRUE(lens->active) << "added components start active";
    // The component was new when the driver took it over, so the state put back is its initial
    // one: no overrides and intensity 0.
    EXPECT_FALSE(lens->enableEffect.overrideState);
    EXPECT_FALSE(lens->intensity.overrideState);
    EXPECT_FLOAT_EQ(lens->intensity.value(), 0);
    EXPECT_FALSE(d->m_HasOriginalState);
    EXPECT_FALSE(d->m_LensDistortion) << "forgotten until the next enable";

    // A component found switched off comes back off.
    lens->active = false;
    // This sets up a found state that differs from the defaults in both value and override flag,
    // so restoring either one alone would show.
    lens->scale.Override(2);
    // This enable finds the kept component and records its state afresh. Reusing the first record
    // would bring it back active and lose the scale of 2.
    d->setEnabled(true);
    EXPECT_TRUE(lens->active);
    d->setEnabled(false);
    EXPECT_FALSE(lens->active);
    EXPECT_TRUE(lens->scale.overrideState);
    EXPECT_FLOAT_EQ(lens->scale.value(), 2);
}

TEST_F(CameraVolumeDrivers, FilmGrainDriverRestoresAndKeepsItsComponent) {
    auto* grain = profile->Add<QKFilmGrain>();
    // An override that exists before the driver gives the restore something other than the
    // defaults to bring back.
    grain->intensity.Override(0.1f);
    auto* d = camera->AddComponent<CameraQKFilmGrainEffect>();
    EXPECT_EQ(d->mFilmGrainComponent.get(), grain);
    // Enabling has already written the driver's 1 over the 0.1; no frame was needed.
    EXPECT_FLOAT_EQ(grain->intensity.value(), 1);
    EXPECT_FLOAT_EQ(grain->response.value(), 0.8f);
    d->setEnabled(false);
    EXPECT_FLOAT_EQ(grain->intensity.value(), 0.1f);
    // Override flags return parameter by parameter: intensity had one before the driver came,
    // response did not.
    EXPECT_TRUE(grain->intensity.overrideState);
    EXPECT_FALSE(grain->response.overrideState);
    // Unlike the lens driver, this one holds on to its reference after being disabled.
    EXPECT_EQ(d->mFilmGrainComponent.get(), grain);
}

TEST_F(CameraVolumeDrivers, WithoutAComponentDriversStayIdle) {
    // No AffectVolume is set, so the lens driver has no profile to add its component to and leaves
    // the shared one alone.
    auto* lens = camera->AddComponent<CameraLensDistortionEffect>();
    auto* split = camera->AddComponent<CameraRGSplitEffect>();
    player.tick();
    EXPECT_FALSE(lens->m_LensDistortion);
    EXPECT_FALSE(split->volumeSetting);
    EXPECT_TRUE(profile->components.empty()) << "nothing added without a target profile";
    // With the volume gone too, the drivers still have to get through a frame; reaching the end of
    // the test is the check.
    engine::Object::Destroy(volume->gameObject());
    player.tick();
}

TEST_F(CameraVolumeDrivers, ChromaticAberrationRegistryHoldsTheLatest) {
    auto* a = engine::GameObject::Create("a")->AddComponent<CameraChromaticAberration>();
    auto* b = engine::GameObject::Create("b")->AddComponent<CameraChromaticAberration>();
    CameraChromaticAberrationMgr* mgr = CameraChromaticAberrationMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    // Adding the second effect replaces the first, so the list never grows past one entry here.
    mgr->AddCameraVolumeEffect(a);
    mgr->AddCameraVolumeEffect(b);
    ASSERT_EQ(mgr->effects.size(), 1u);
    EXPECT_EQ(mgr->effects[0].get(), b);
    mgr->RemoveCameraVolumeEffect(a);
    EXPECT_EQ(mgr->effects.size(), 1u) << "removing the first changes nothing";
    // Only the registered effect is advanced: two frames of 0.25 s give b 0.5, while a stays at 0.
    frames(2);
    EXPECT_FLOAT_EQ(b->delayCounting, 0.5f);
    EXPECT_FLOAT_EQ(a->delayCounting, 0);
    b->setEnabled(false);
    EXPECT_TRUE(mgr->effects.empty()) << "disabling removes it";

    // Editing the settings moves the curve's end.
    a->OnValidate();
    EXPECT_FALSE(a->curve) << "nothing changed";
    // OnValidate compares the settings with the values it remembered, so both changes are picked
    // up by one call. It does not need the effect to be registered.
    a->durationTime = 2;
    a->intensityMax = 0.5f;
    a->OnValidate();
    ASSERT_TRUE(a->curve);
    ASSERT_EQ(a->curve->length(), 2);
    // The last key sits at the duration and the maximum intensity, here (2, 0.5).
    EXPECT_EQ((*a->curve)[1], engine::Keyframe(2, 0.5f));
    a->durationTime = 3;
    // Only the duration changed, so the end key moves from 2 to 3 and keeps its height of 0.5.
    a->OnValidate();
    EXPECT_EQ((*a->curve)[1], engine::Keyframe(3, 0.5f));
    // The new duration is remembered, which is what the next call will compare with.
    EXPECT_FLOAT_EQ(a->oldDurationTime, 3);
    // The manager is reached through a static accessor and is not owned by the fixture, so the
    // test releases it itself.
    CameraChromaticAberrationMgr::ReleaseInstance();
}

}  // namespace
