/*
 * Checks how the post-processing manager is brought into a scene and what it offers before any
 * resources are loaded. The component is created from its registered type name, put disabled
 * beside the volume, found again through the object's name and switched on, so both the name
 * registration and the enable step are covered. The static shader lookup is tested separately,
 * with nothing installed.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace QKPostProcessing {
namespace {

class PostProcessingManagerTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
};

// The scene authors the manager by type name, disabled, on "Global Volume"; resource start-up
// finds it there by name and enables it.
TEST_F(PostProcessingManagerTest, GlobalVolumeCarriesTheManagerDisabledUntilResourcesEnableIt) {
    const auto* type = engine::ComponentType::find("QKPostProcessing.QKPostProcessingManager");
    ASSERT_NE(type, nullptr);
    auto* volume = engine::GameObject::Create("Global Volume");
    volume->AddComponent<engine::Volume>();
    auto* authored = dynamic_cast<QKPostProcessingManager*>(volume->AddComponent(*type));
    // The cast gives null if the name is registered for some other class, so this ties the string
    // to the C++ type.
    ASSERT_NE(authored, nullptr);
    authored->setEnabled(false);
    player.tick();

    auto* found = engine::GameObject::Find("Global Volume")->GetComponent<QKPostProcessingManager>();
    ASSERT_EQ(found, authored);
    EXPECT_FALSE(found->isActiveAndEnabled());
    found->setEnabled(true);
    EXPECT_TRUE(found->isActiveAndEnabled());
}

TEST_F(PostProcessingManagerTest, TheShaderLookupFindsNothingUntilOneIsInstalled) {
    // The lookup is tested for being set before the next line calls through it.
    ASSERT_TRUE(QKPostProcessingManager::GetShader);
    EXPECT_EQ(QKPostProcessingManager::GetShader("Hidden/PostProcessing/Blur/BokehBlur"), nullptr);
}

}  // namespace
}  // namespace QKPostProcessing
