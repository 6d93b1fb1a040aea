// The demo game scene's picture set-up as the composition root builds it: the effect showcase and
// the scene picture share the "Global Volume", the haze's grab comes after the opaques, the
// swimming fish leaves a trail, and the main scene's screen shows the staged view once it runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/startup/CameraEffectShowcase.h"
#include "client/startup/SceneEffects.h"
#include "client/startup/ScenePicture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Volume.h"
#include "render/cameras/PIPCameras.h"
#include "render/features/GrabPassRendererFeature.h"
#include "render/postprocessing/BlurEffects.h"
#include "render/postprocessing/ElseEffects.h"
#include "render/postprocessing/QKPostProcessingManager.h"
#include "render/postprocessing/StylisedEffects.h"

namespace {

// Creates by hand the objects the builders work on, a volume and two cameras, then runs the three
// builders in sequence. The tests look up what was built by name or through the volume, so the
// object names are part of what they check.
class SceneSetup : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.05)};
    engine::LogCapture log;
    engine::GameObject* volume = nullptr;
    engine::Camera* base = nullptr;

    void SetUp() override {
        volume = engine::GameObject::Create("Global Volume");
        volume->AddComponent<engine::Volume>();
        // The manager is switched off; the tests read the list of renderers it was given rather
        // than its output.
        volume->AddComponent<QKPostProcessing::QKPostProcessingManager>()->setEnabled(false);
        // The render type is set before the Camera component is added, so the camera never exists
        // on the object without it.
        auto camera = [](const char* name, engine::CameraRenderType type) {
            auto* go = engine::GameObject::Create(name);
            go->AddComponent<engine::AdditionalCameraData>()->renderType = type;
            return go->AddComponent<engine::Camera>();
        };
        base = camera("BaseCamera", engine::CameraRenderType::Base);
        camera("EffectCamera", engine::CameraRenderType::Overlay);
        // The composition root's order.
        buildEffectShowcase(volume, engine::GameObject::Find("EffectCamera"));
        buildSceneEffects();
        // Runs after the showcase has filled the volume, so it has to add to the existing profile
        // rather than replace it.
        ROZazuvi::startup::buildScenePicture(*volume, *base);
    }
};

TEST_F(SceneSetup, TheShowcaseAndThePictureShareTheGlobalVolume) {
    const auto& profile = volume->GetComponent<engine::Volume>()->profile;
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->Has<QKPostProcessing::ColorGradientMapping>()) << "the showcase's look is kept";
    EXPECT_TRUE(profile->Has<QKPostProcessing::RGSplit>());
    EXPECT_TRUE(profile->Has<QKPostProcessing::FastBloom>()) << "the picture's effect is added";
    const auto& names = volume->GetComponent<QKPostProcessing::QKPostProcessingManager>()->renderers;
    // Guards names[0] below; four is the bloom renderer plus the three looked for in the loop.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "FastBloomRenderer") << "the picture's effects come first";
    // A count of one shows both that the showcase's renderers survived and that the second builder
    // did not list them again.
    for (const char* r : {"ColorGradientMappingRenderer", "RGSplitRenderer", "KawaseBlurRenderer"})
        EXPECT_EQ(std::count(names.begin(), names.end(), r), 1) << r;
}

TEST_F(SceneSetup, EveryRendererGrabsAfterTheOpaquesForTheHaze) {
    // Without this count the test would pass on a pipeline with no grab feature at all, since the
    // checks sit inside the loop.
    int grabs = 0;
    for (const auto& renderer : engine::PipelineAsset::current().rendererDataList())
        for (const auto& f : renderer->rendererFeatures)
            if (auto* grab = dynamic_cast<GrabPassRendererFeature*>(f.get())) {
                ++grabs;
                EXPECT_EQ(grab->_timing, GrabPhase::AfterOpaques);
                ASSERT_NE(grab->pass(), nullptr);
                // The setting and the pass are checked separately, because a timing stored on the
                // feature has no effect unless its pass carries the matching event.
                EXPECT_EQ(grab->pass()->renderPassEvent,
                          GrabPhaseExtensions::ToRenderPassEvent(GrabPhase::AfterOpaques));
            }
    EXPECT_GT(grabs, 0);
}

TEST_F(SceneSetup, TheSwimmingFishLeavesATrailAndTheScreenShowsTheStagedViewOnceItRuns) {
    engine::GameObject* fish = engine::GameObject::Find("TrailFish");
    engine::GameObject* trail = engine::GameObject::Find("TrailFishTrail");
    ASSERT_TRUE(fish && trail);
    auto* line = trail->GetComponent<engine::LineRenderer>();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->sharedMaterial(), nullptr);
    // A copy taken before the fish moves; the distance below is measured from it in a straight
    // line.
    const engine::Vector3 start = fish->transform()->position();
    // Twenty ticks of 0.05 s make one second of swimming, and the trail must gain more than 10
    // points in that time.
    for (int i = 0; i < 20; ++i) player.tick();
    EXPECT_GT(glm::length(fish->transform()->position() - start), 0.5f) << "the fish swims";
    EXPECT_GT(line->positionCount(), 10) << "its trail follows";

    engine::GameObject* screen = engine::GameObject::Find("PIPScreen");
    ASSERT_NE(screen, nullptr);
    auto* renderer = screen->GetComponent<engine::MeshRenderer>();
    // Checked before StartPIP, so that the later check proves the screen was switched on by the
    // view starting.
    EXPECT_FALSE(renderer->enabled) << "nothing to show before the view starts";
    auto* manager = engine::GameObject::Find("PIPStage")->GetComponent<PIPCameraManager>();
    engine::RenderTexture* texture = manager->StartPIP(256, 128, nullptr);
    ASSERT_NE(texture, nullptr);
    // The screen is checked after a frame has passed, not straight after StartPIP returns.
    player.tick();
    EXPECT_TRUE(renderer->enabled);
    // Compares pointers: the screen must show the very texture StartPIP returned, not another of
    // the same size.
    EXPECT_EQ(renderer->sharedMaterial()->GetTexture("_MainTex"), texture);
}

}  // namespace
