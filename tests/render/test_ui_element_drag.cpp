/*
 * Builds a small canvas, parent and window, drives the window's drag component with hand-made
 * pointer events and button clicks, and checks where the window ends up inside its parent. The
 * bounds are first checked directly through Clamp, then through dragging and through the scale
 * tween, which must both respect them. Time moves on only when a test ticks the player, so a tween
 * can be looked at halfway. Screen size and tweens are global, so the fixture puts them back after
 * each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/UI.h"
#include "render/ui/UIElementDrag.h"

namespace ROZazuvi {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::ui::Button;
using engine::ui::Canvas;
using engine::ui::RectTransform;

// A 1000 × 600 canvas centred on the screen holding an 800 × 400 parent, and in it a 200 × 100 window
// whose children are a title, the scale button and the hide button.
class UIElementDragTest : public ::testing::Test {
protected:
    // Declared first so that it exists before the initialisers below create objects, and is
    // destroyed after the other members. Each tick is 0.02 s, so run(5) covers 0.1 s.
    engine::Player player{engine::Player::Options::fixed(0.02)};
    GameObject* canvasGo = GameObject::Create("canvas");
    Canvas* canvas = canvasGo->AddComponent<Canvas>();
    GameObject* parentGo = child("parent", canvasGo);
    RectTransform* parent = parentGo->GetComponent<RectTransform>();
    GameObject* windowGo = child("window", parentGo);
    RectTransform* window = windowGo->GetComponent<RectTransform>();
    // These three have no value until the constructor body sets them.
    Button* scaleBtn;
    Button* hideBtn;
    UIElementDrag* drag;

    UIElementDragTest() {
        engine::Screen::setResolution(1000, 600);
        canvasGo->AddComponent<RectTransform>()->setSizeDelta({1000, 600});
        canvasGo->transform()->setPosition({500, 300, 0});
        parent->setSizeDelta({800, 400});
        window->setSizeDelta({200, 100});
        child("title", windowGo);
        scaleBtn = child("scale", windowGo)->AddComponent<Button>();
        hideBtn = child("hide", windowGo)->AddComponent<Button>();
        // Nothing hands the two buttons to the component. It is added once they exist, and one
        // tick passes before a test uses it.
        drag = windowGo->AddComponent<UIElementDrag>();
        player.tick();
    }
    // A tween left running, or the 1000 × 600 resolution, would otherwise carry over into the next
    // test.
    ~UIElementDragTest() override {
        engine::Tweens::KillAll();
        engine::Screen::reset();
    }

    static GameObject* child(const char* name, GameObject* parentObject) {
        auto* go = GameObject::Create(name);
        go->transform()->SetParent(parentObject->transform(), false);
        // Every child gets its rectangle here, which lets the member initialisers above fetch it
        // with GetComponent straight away.
        go->AddComponent<RectTransform>();
        return go;
    }
    static engine::ui::PointerEventData at(Vector2 screen) {
        engine::ui::PointerEventData e;
        e.position = screen;
        return e;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) player.tick();
    }
};

// The loop that runs once makes the macro a single statement. The argument `v` is evaluated twice,
// so a call passed in, such as Clamp, runs twice and must give the same result both times.
#define EXPECT_VEC2(v, X, Y)         \
    do {                             \
        EXPECT_NEAR((v).x, X, 1e-3); \
        EXPECT_NEAR((v).y, Y, 1e-3); \
    } while (0)

TEST_F(UIElementDragTest, ClampKeepsTheWindowInsideItsParent) {
    struct Case {
        const char* what;
        Vector2 parentPivot, pivot, anchorMin, anchorMax, sizeDelta;
        Vector3 scale, parentScale;
        Vector2 wanted, clamped;
    };
    // With everything centred, the 200 wide window in the 800 wide parent gives a = −400 − 0 + 100
    // = −300 and b = 400 − 0 − 100 = 300. For the corner pivots the height gives 0 − 0 + 100 = 100
    // up to 400 − 0 − 0 = 400. The mirrored row expects the same bounds as the doubled one, so the
    // sign of the scale must not reach w.
    const Vector2 c{0.5f, 0.5f};
    const Vector3 one{1, 1, 1};
    // Hand-worked bounds: a = −PW·ppx − ref + px·w, b = PW·(1 − ppx) − ref − (1 − px)·w.
    const Case cases[] = {
        {"centred, inside", c, c, c, c, {200, 100}, one, one, {10, 20}, {10, 20}},
        {"centred, past the top right", c, c, c, c, {200, 100}, one, one, {1000, 1000}, {300, 150}},
        {"centred, past the bottom left", c, c, c, c, {200, 100}, one, one, {-1000, -1000}, {-300, -150}},
        {"corner pivots", {0, 0}, {0, 1}, {0, 0}, {0, 0}, {200, 100}, one, one, {-50, 0}, {0, 100}},
        {"corner pivots, far side",
         {0, 0},
         {0, 1},
         {0, 0},
         {0, 0},
         {200, 100},
         one,
         one,
         {700, 500},
         {600, 400}},
        // Spread anchors: the reference is their midpoint (0.5, 0) → ref (0, −200); width 800 − 600.
        {"bottom-stretched, below", c, c, {0, 0}, {1, 0}, {-600, 100}, one, one, {0, 0}, {0, 50}},
        {"bottom-stretched, above", c, c, {0, 0}, {1, 0}, {-600, 100}, one, one, {0, 400}, {0, 350}},
        {"window scaled twice", c, c, c, c, {200, 100}, {2, 2, 1}, one, {250, 150}, {200, 100}},
        {"mirrored window", c, c, c, c, {200, 100}, {-2, 2, 1}, one, {-250, -150}, {-200, -100}},
        {"parent scaled with it", c, c, c, c, {200, 100}, one, {2, 2, 1}, {1000, 1000}, {300, 150}},
        // Larger than the parent: the bounds swap, −100 … 100 in both axes.
        {"larger, inside the swapped bounds", c, c, c, c, {1000, 600}, one, one, {50, 0}, {50, 0}},
        {"larger, pushed right and down", c, c, c, c, {1000, 600}, one, one, {150, -150}, {100, -100}},
        {"larger, pushed left and up", c, c, c, c, {1000, 600}, one, one, {-150, 150}, {-100, 100}},
    };
    // The same window and parent serve every row, so each pass sets all seven layout values and
    // inherits nothing from the row before.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        parent->setPivot(k.parentPivot);
        parentGo->transform()->setLocalScale(k.parentScale);
        window->setPivot(k.pivot);
        window->setAnchorMin(k.anchorMin);
        window->setAnchorMax(k.anchorMax);
        window->setSizeDelta(k.sizeDelta);
        windowGo->transform()->setLocalScale(k.scale);
        EXPECT_VEC2(drag->Clamp(k.wanted), k.clamped.x, k.clamped.y);
    }
}

// An object with no parent has nothing to be kept inside, so the wanted position comes back as it
// was given.
TEST_F(UIElementDragTest, ClampLeavesThePositionWithoutAParentRectangle) {
    auto* loose = GameObject::Create("loose");
    loose->AddComponent<RectTransform>();
    auto* d = loose->AddComponent<UIElementDrag>();
    EXPECT_VEC2(d->Clamp({5000, -5000}), 5000, -5000);
}

TEST_F(UIElementDragTest, DragMovesTheWindowByThePointerAndStopsAtTheEdges) {
    struct Mode {
        const char* what;
        bool camera;
    };
    for (const Mode mode : {Mode{"screen overlay", false}, Mode{"camera canvas", true}}) {
        SCOPED_TRACE(mode.what);
        if (mode.camera) {
            // An orthographic camera that shows 1000 × 600 world units round the origin, as many as pixels.
            auto* cam = GameObject::Create("ui camera")->AddComponent<engine::Camera>();
            cam->orthographic = true;
            // This is half the visible height: 300 shows 600 units, and the 1000 : 600 screen
            // makes that 1000 units across.
            cam->orthographicSize = 300;
            cam->transform()->setPosition({0, 0, -10});
            // The camera looks at the origin, so the canvas centre moves there. Screen point (500,
            // 300) then still falls on the window's pivot, and the same pointer positions serve
            // both modes.
            canvasGo->transform()->setPosition({0, 0, 0});
            canvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
            canvas->worldCamera = engine::Ref<engine::Camera>(cam);
        }
        window->setAnchoredPosition({0, 0});
        int begun = 0, dragged = 0;
        // The reactions of the previous mode hold references to counters that no longer exist, so
        // they must go before another event fires.
        drag->triggers.clear();
        drag->AddReaction(engine::ui::EventTriggerType::BeginDrag, [&](auto&) { ++begun; });
        drag->AddReaction(engine::ui::EventTriggerType::Drag, [&](auto&) { ++dragged; });

        auto begin = at({520, 310});  // 20 right of and 10 above the window's pivot
        drag->OnBeginDrag(begin);
        auto move = at({450, 280});
        drag->OnDrag(move);
        // The window moves by the pointer's travel since the press, 450 − 520 = −70 and 280 − 310
        // = −30. It does not jump to put its pivot under the pointer.
        EXPECT_VEC2(window->anchoredPosition(), -70, -30);
        EXPECT_VEC2(windowGo->transform()->localPosition(), -70, -30);
        auto far = at({990, 10});
        drag->OnDrag(far);
        // The travel from the press is (470, −300), which the bounds cut to (300, −150).
        EXPECT_VEC2(window->anchoredPosition(), 300, -150);
        EXPECT_EQ(begun, 1);
        // A move that ends at the edge still fires the drag reaction.
        EXPECT_EQ(dragged, 2);
    }
}

TEST_F(UIElementDragTest, ScaleButtonTogglesThroughTheTweenAndKeepsTheWindowInside) {
    struct Case {
        const char* what;
        // Enlarging multiplies each axis by 1.5 and keeps its sign, so a mirrored window stays
        // mirrored.
        Vector3 start, enlarged;
    };
    const Case cases[] = {
        {"plain", {1, 1, 1}, {1.5f, 1.5f, 1.5f}},
        {"mirrored", {-1, 1, 1}, {-1.5f, 1.5f, 1.5f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        windowGo->transform()->setLocalScale(k.start);
        window->setAnchoredPosition({300, 0});  // against the right edge at scale 1
        ASSERT_TRUE(scaleBtn->Click());
        run(5);  // halfway: 1.25 times, 250 wide, so the right bound is 400 − 125
        EXPECT_NEAR(windowGo->transform()->localScale().y, 1.25f, 1e-4);
        // Checked in the middle of the tween, because the window has to be pushed inward while it
        // grows and not just at the end.
        EXPECT_VEC2(window->anchoredPosition(), 275, 0);
        // Five frames reached the halfway point, so ten more run past the end. At 300 wide the
        // right bound is 400 − 150 = 250.
        run(10);
        const Vector3 s = windowGo->transform()->localScale();
        EXPECT_NEAR(s.x, k.enlarged.x, 1e-5);
        EXPECT_NEAR(s.y, k.enlarged.y, 1e-5);
        EXPECT_NEAR(s.z, k.enlarged.z, 1e-5);
        EXPECT_VEC2(window->anchoredPosition(), 250, 0);

        ASSERT_TRUE(scaleBtn->Click());
        run(15);
        EXPECT_NEAR(windowGo->transform()->localScale().x, k.start.x, 1e-5);
        EXPECT_NEAR(windowGo->transform()->localScale().y, 1, 1e-5);
        EXPECT_EQ(engine::Tweens::count(), 0);
    }
}

// The second press has to replace the running tween. If both went on, they would pull the scale
// toward 1.5 and 1 at once.
TEST_F(UIElementDragTest, APressDuringTheTweenStopsItAndGoesBackToOne) {
    ASSERT_TRUE(scaleBtn->Click());
    run(5);
    ASSERT_TRUE(scaleBtn->Click());  // at 1.25: not 1, so the target is 1
    run(15);
    EXPECT_NEAR(windowGo->transform()->localScale().y, 1, 1e-5);
    EXPECT_EQ(engine::Tweens::count(), 0);
}

TEST_F(UIElementDragTest, HideButtonDeactivatesTheWindow) {
    // No tick follows the click, so the window must be inactive as soon as the click returns.
    ASSERT_TRUE(hideBtn->Click());
    EXPECT_FALSE(windowGo->activeSelf());
}

}  // namespace
}  // namespace ROZazuvi
