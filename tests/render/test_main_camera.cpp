// The main camera (the enabled candidate of greatest depth, the last enabled on a tie) and the
// scene's base camera found by name.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/render/Camera.h"
#include "render/cameras/MainCamera.h"

namespace {

engine::Camera* camera(const char* name, float depth, bool candidate = true) {
    auto* go = engine::GameObject::Create(name);
    auto* cam = go->AddComponent<engine::Camera>();
    cam->depth = depth;
    if (candidate) go->AddComponent<MainCamera>();
    return cam;
}

TEST(MainCameras, TheGreatestDepthWinsAndTiesGoToTheLastEnabled) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    EXPECT_EQ(MainCamera::main(), nullptr);
    auto* low = camera("low", 1);
    EXPECT_EQ(MainCamera::main(), low);
    auto* high = camera("high", 5);
    camera("plain", 9, false);  // no main-camera component: never a candidate
    EXPECT_EQ(MainCamera::main(), high);
    auto* tie = camera("tie", 5);
    EXPECT_EQ(MainCamera::main(), tie);
    high->gameObject()->SetActive(false);
    high->gameObject()->SetActive(true);
    EXPECT_EQ(MainCamera::main(), high) << "enabled again, it is the last enabled";
    high->gameObject()->GetComponent<MainCamera>()->setEnabled(false);
    EXPECT_EQ(MainCamera::main(), tie);
    engine::Object::DestroyImmediate(tie->gameObject());
    EXPECT_EQ(MainCamera::main(), low);
    low->gameObject()->SetActive(false);
    EXPECT_EQ(MainCamera::main(), nullptr);
}

TEST(MainCameras, TheBaseCameraIsFoundByNameAndAgainOnceDestroyed) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    EXPECT_EQ(MainCamera::GetBaseCamera(), nullptr);
    auto* first = camera("BaseCamera", 0, false);
    EXPECT_EQ(MainCamera::GetBaseCamera(), first) << "looked up again while none was found";
    auto* second = camera("BaseCamera", 0, false);
    EXPECT_EQ(MainCamera::GetBaseCamera(), first) << "remembered";
    engine::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(MainCamera::GetBaseCamera(), second);
}

}  // namespace
