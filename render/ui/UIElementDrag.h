#pragma once
// A window of the engine's interface that the player drags inside its parent's rectangle, enlarges
// (child 1's button toggles 1.5 times its size) and hides (child 2's button).
//
//   window->AddComponent<UIElementDrag>();   // on an object with a rectangle, under a canvas
//
// Main thread only.
#include "engine/core/Math.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/UI.h"

namespace ROZazuvi {

class UIElementDrag : public engine::ui::EventTrigger {
public:
    static constexpr float kScaleUp = 1.5f;
    static constexpr float kScaleDuration = 0.2f;

    void OnBeginDrag(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;

    // The wanted anchored position kept so that the window, at its size and scale, stays inside its
    // parent; a window larger than its parent can only move until one edge reaches the parent's
    // opposite edge. Unchanged without both rectangles.
    engine::Vector2 Clamp(engine::Vector2 anchoredPosition);

    ENGINE_CLONEABLE(UIElementDrag)

protected:
    void start() override;

private:
    // Takes the rectangles and the canvas when not held.
    void Cache();
    // The pointer's screen position as a point of the parent's rectangle.
    bool PointerInParent(const engine::ui::PointerEventData& eventData, engine::Vector2& local);
    void OnScale();
    void OnHide();

    engine::Vector2 mPointerOffset{0, 0};
    engine::Ref<engine::ui::RectTransform> mRectTransform, mParentRectTransform;
    engine::Ref<engine::ui::Canvas> mCanvas;
    engine::Ref<engine::ui::Button> mScaleBtn, mHideBtn;
};

}  // namespace ROZazuvi
