#include "render/ui/UIElementDrag.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(UIElementDrag);

using engine::Vector2;
using engine::Vector3;
using engine::ui::Button;
using engine::ui::Canvas;
using engine::ui::RectTransform;

namespace {
Button* childButton(engine::Transform* t, int index) {
    engine::Transform* child = index < t->childCount() ? t->GetChild(index) : nullptr;
    return child ? child->gameObject()->GetComponent<Button>() : nullptr;
}

// |window ÷ parent| world scale along one axis; the window's own when the parent's is 0.
float scaleRatio(float window, float parent) {
    return parent != 0 ? std::fabs(window / parent) : std::fabs(window);
}
}  // namespace

void UIElementDrag::Cache() {
    if (!mRectTransform)
        mRectTransform = engine::Ref<RectTransform>(gameObject()->GetComponent<RectTransform>());
    if (!mParentRectTransform)
        if (engine::Transform* parent = transform()->parent())
            mParentRectTransform =
                engine::Ref<RectTransform>(parent->gameObject()->GetComponent<RectTransform>());
    if (!mCanvas) mCanvas = engine::Ref<Canvas>(gameObject()->GetComponentInParent<Canvas>());
}

void UIElementDrag::start() {
    Cache();
    mScaleBtn = engine::Ref<Button>(childButton(transform(), 1));
    mHideBtn = engine::Ref<Button>(childButton(transform(), 2));
    const engine::Ref<UIElementDrag> self(this);
    if (Button* b = mScaleBtn.get())
        b->onClick.AddListener([self] {
            if (UIElementDrag* d = self.get()) d->OnScale();
        });
    if (Button* b = mHideBtn.get())
        b->onClick.AddListener([self] {
            if (UIElementDrag* d = self.get()) d->OnHide();
        });
}

void UIElementDrag::OnHide() {
    gameObject()->SetActive(false);
}

void UIElementDrag::OnScale() {
    engine::Transform* t = transform();
    engine::Tweens::Kill(t);
    const Vector3 scale = t->localScale();
    const float tolerance =
        std::max(1e-6f * std::max(std::fabs(scale.y), 1.0f), 8 * std::numeric_limits<float>::denorm_min());
    const float factor = std::fabs(1 - scale.y) < tolerance ? kScaleUp : 1.0f;
    const float sign = scale.x < 0 ? -1.0f : 1.0f;
    const engine::Ref<UIElementDrag> self(this);
    auto keepInside = [self] {
        UIElementDrag* d = self.get();
        if (!d) return;
        d->Cache();
        if (RectTransform* rect = d->mRectTransform.get())
            rect->setAnchoredPosition(d->Clamp(rect->anchoredPosition()));
    };
    engine::Tweens::DOScale(t, {factor * sign, factor, factor}, kScaleDuration)
        ->SetEase(static_cast<int>(engine::Ease::Linear))
        .OnUpdate(keepInside)
        .OnComplete(keepInside)
        .Play();
}

bool UIElementDrag::PointerInParent(const engine::ui::PointerEventData& eventData, Vector2& local) {
    Cache();
    const RectTransform* parent = mParentRectTransform.get();
    if (!parent) return false;
    const Canvas* canvas = mCanvas.get();
    const engine::Camera* camera = canvas && canvas->renderMode != Canvas::RenderMode::ScreenSpaceOverlay
                                       ? canvas->worldCamera.get()
                                       : nullptr;
    return engine::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, eventData.position,
                                                                                camera, local);
}

void UIElementDrag::OnBeginDrag(engine::ui::PointerEventData& eventData) {
    Vector2 local;
    if (PointerInParent(eventData, local))
        if (const RectTransform* rect = mRectTransform.get())
            mPointerOffset = local - rect->anchoredPosition();
    EventTrigger::OnBeginDrag(eventData);
}

void UIElementDrag::OnDrag(engine::ui::PointerEventData& eventData) {
    Vector2 local;
    if (PointerInParent(eventData, local))
        if (RectTransform* rect = mRectTransform.get())
            rect->setAnchoredPosition(Clamp(local - mPointerOffset));
    EventTrigger::OnDrag(eventData);
}

Vector2 UIElementDrag::Clamp(Vector2 wanted) {
    Cache();
    const RectTransform* rect = mRectTransform.get();
    const RectTransform* parent = mParentRectTransform.get();
    if (!rect || !parent) return wanted;
    const Vector2 parentSize = parent->rectSize(), parentPivot = parent->pivot();
    const Vector3 scale = rect->transform()->lossyScale(), parentScale = parent->transform()->lossyScale();
    const Vector2 size =
        rect->rectSize() * Vector2{scaleRatio(scale.x, parentScale.x), scaleRatio(scale.y, parentScale.y)};
    const Vector2 pivot = rect->pivot();
    const Vector2 anchorMin = rect->anchorMin(), anchorMax = rect->anchorMax();
    const Vector2 spread = anchorMax - anchorMin;
    const Vector2 anchor =
        glm::dot(spread, spread) < 9.9999994e-11f ? anchorMin : (anchorMin + anchorMax) * 0.5f;
    const Vector2 ref = parentSize * (anchor - parentPivot);
    auto clampAxis = [](float value, float parentLength, float parentPivotAt, float refAt, float pivotAt,
                        float length) {
        const float a = -parentLength * parentPivotAt - refAt + pivotAt * length;
        const float b = parentLength * (1 - parentPivotAt) - refAt - (1 - pivotAt) * length;
        return std::clamp(value, std::min(a, b), std::max(a, b));
    };
    return {clampAxis(wanted.x, parentSize.x, parentPivot.x, ref.x, pivot.x, size.x),
            clampAxis(wanted.y, parentSize.y, parentPivot.y, ref.y, pivot.y, size.y)};
}

}  // namespace ROZazuvi
