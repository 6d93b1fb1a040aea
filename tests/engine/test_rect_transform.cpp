/*
 * Checks how a RectTransform is placed from its anchors, pivot and size, and how a screen point is
 * mapped into its local plane. Both tests share a fixture that sets a 1000 by 600 screen and
 * resets it afterwards, and the expected numbers of the mapping test depend on that size. The
 * placement test reads a child's position and rectangle against an 800 by 400 parent, while the
 * mapping test moves one rectangle through a table of poses, with and without a camera.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::ui::RectTransform;
using engine::ui::RectTransformUtility;

class RectTransformTest : public ::testing::Test {
protected:
    RectTransformTest() { engine::Screen::setResolution(1000, 600); }
    ~RectTransformTest() override { engine::Screen::reset(); }
    engine::Player player{engine::Player::Options::fixed(0.02)};
};

TEST_F(RectTransformTest, PlacementFollowsAnchorsPivotAndParentSize) {
    auto* root = GameObject::Create("root");
    root->AddComponent<RectTransform>()->setSizeDelta({800, 400});
    auto* go = GameObject::Create("child");
    go->transform()->SetParent(root->transform(), false);
    auto* rect = go->AddComponent<RectTransform>();
    rect->setAnchorMin({0, 0});
    rect->setAnchorMax({1, 0});
    // The size is added to the span between the anchors: 800 * (1 - 0) - 600 = 200 wide and 400 *
    // 0 + 100 = 100 high.
    rect->setSizeDelta({-600, 100});
    rect->setPivot({0, 0.5f});
    rect->setAnchoredPosition({10, 20});
    EXPECT_EQ(rect->rectSize(), Vector2(200, 100));
    // Pivot point: 800 × (0 + 0 × 1 − 0.5) + 10 across, 400 × (0 − 0.5) + 20 up.
    EXPECT_NEAR(go->transform()->localPosition().x, -390, 1e-4);
    EXPECT_NEAR(go->transform()->localPosition().y, -180, 1e-4);
    // The rectangle is measured from its own pivot: x starts at -0 * 200 = 0 and y at -0.5 * 100 =
    // -50.
    const engine::Rect r = rect->rect();
    EXPECT_EQ(r, (engine::Rect{0, -50, 200, 100}));
}

TEST_F(RectTransformTest, ScreenPointToLocalPointInRectangleRefusesWhatItCannotMap) {
    auto* cam = GameObject::Create("camera")->AddComponent<engine::Camera>();
    cam->orthographic = true;
    // Half the view's height: 600 units over 600 pixels make one unit per pixel, so the camera
    // case gives the same offsets as the overlay.
    cam->orthographicSize = 300;
    cam->transform()->setPosition({0, 0, -10});
    auto* go = GameObject::Create("rect");
    auto* rect = go->AddComponent<RectTransform>();

    struct Case {
        const char* what;
        engine::Vector3 position, euler, scale;
        bool withCamera, ok;
        Vector2 local;
    };
    // The point (520, 310) lies (20, 10) from the screen's centre, and scale 2 halves that to (10,
    // 5). The refused poses are a plane parallel to the view ray, a plane behind the camera at z
    // -10, and a zero scale that cannot be inverted.
    const Case cases[] = {
        {"overlay, moved", {500, 300, 5}, {0, 0, 0}, {1, 1, 1}, false, true, {20, 10}},
        {"overlay, scaled", {500, 300, 0}, {0, 0, 0}, {2, 2, 1}, false, true, {10, 5}},
        {"camera, in front", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true, true, {20, 10}},
        {"camera, edge on", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, true, false, {}},
        {"camera, behind it", {0, 0, -20}, {0, 0, 0}, {1, 1, 1}, true, false, {}},
        {"no extent", {500, 300, 0}, {0, 0, 0}, {0, 0, 1}, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        go->transform()->setPosition(c.position);
        go->transform()->setLocalEulerAngles(c.euler);
        go->transform()->setLocalScale(c.scale);
        Vector2 local{-1, -1};
        const Vector2 screen{520, 310};
        EXPECT_EQ(RectTransformUtility::ScreenPointToLocalPointInRectangle(
                      rect, screen, c.withCamera ? cam : nullptr, local),
                  c.ok);
        // The output is compared only after a successful mapping; a refusal promises nothing about
        // it here.
        if (c.ok) {
            EXPECT_NEAR(local.x, c.local.x, 1e-3);
            EXPECT_NEAR(local.y, c.local.y, 1e-3);
        }
    }
    Vector2 local;
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {0, 0}, nullptr, local));
}

}  // namespace
