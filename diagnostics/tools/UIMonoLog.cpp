/*
 * Logs the life cycle and interface events of one component through DIDid::Error. Life-cycle
 * callbacks go through ShowDebug, which has MonoLog::TraceLine build the line from this component,
 * target and the callback's name; interface callbacks go through LogEvent, which joins a fixed
 * prefix to the event's own text. The interface overrides then hand the same event to
 * EventTrigger, so the configured reactions still run. awake has to come first: it sets target,
 * which later traces pass on, and takes the subscription that onDestroy gives back.
 */
#include "diagnostics/tools/UIMonoLog.h"

#include "client/core/log/DIDid.h"
#include "diagnostics/tools/MonoLog.h"
#include "engine/core/GameObject.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(UIMonoLog);

using namespace engine::ui;

void UIMonoLog::ShowDebug(const std::string& methodName) {
    DIDid::Error(MonoLog::TraceLine(*this, target, methodName), false, false);
}

void UIMonoLog::LogEvent(const char* prefix, const BaseEventData& eventData) {
    DIDid::Error(prefix + eventData.ToString(), false, false);
}

void UIMonoLog::awake() {
    // Set before the first trace, since ShowDebug passes target on and it starts as null.
    target = transform();
    ShowDebug("Awake");
    mWillRenderHandler = Canvas::willRenderCanvases().Add([] {});
}

void UIMonoLog::onDestroy() {
    ShowDebug("OnDestroy");
    // An id of 0 means nothing was subscribed, as when awake never ran; clearing it afterwards
    // keeps a second call from removing the same handler twice.
    if (mWillRenderHandler) Canvas::willRenderCanvases().Remove(mWillRenderHandler);
    mWillRenderHandler = 0;
}

void UIMonoLog::OnPointerEnter(PointerEventData& e) {
    // Logged before forwarding, so the line shows the event as it arrived, before a reaction can
    // change it; the other logging overrides keep this order.
    LogEvent("OnPointerEnter, eventData : ", e);
    EventTrigger::OnPointerEnter(e);
}
void UIMonoLog::OnPointerExit(PointerEventData& e) {
    LogEvent("OnPointerExit, eventData : ", e);
    EventTrigger::OnPointerExit(e);
}
void UIMonoLog::OnDrag(PointerEventData& e) {
    EventTrigger::OnDrag(e);
}
void UIMonoLog::OnDrop(PointerEventData& e) {
    LogEvent("OnDrop, eventData : ", e);
    EventTrigger::OnDrop(e);
}
void UIMonoLog::OnPointerDown(PointerEventData& e) {
    LogEvent("OnPointerDown, eventData : ", e);
    EventTrigger::OnPointerDown(e);
}
void UIMonoLog::OnPointerUp(PointerEventData& e) {
    LogEvent("OnPointerUp, eventData : ", e);
    EventTrigger::OnPointerUp(e);
}
void UIMonoLog::OnPointerClick(PointerEventData& e) {
    LogEvent("OnPointerClick, eventData : ", e);
    EventTrigger::OnPointerClick(e);
}
void UIMonoLog::OnSelect(BaseEventData& e) {
    LogEvent("OnSelect, eventData : ", e);
    EventTrigger::OnSelect(e);
}
void UIMonoLog::OnDeselect(BaseEventData& e) {
    LogEvent("OnDeselect, eventData : ", e);
    EventTrigger::OnDeselect(e);
}
void UIMonoLog::OnScroll(PointerEventData& e) {
    LogEvent("OnScroll, eventData : ", e);
    EventTrigger::OnScroll(e);
}
void UIMonoLog::OnMove(AxisEventData& e) {
    LogEvent("OnMove, eventData : ", e);
    EventTrigger::OnMove(e);
}
void UIMonoLog::OnUpdateSelected(BaseEventData& e) {
    EventTrigger::OnUpdateSelected(e);
}
void UIMonoLog::OnInitializePotentialDrag(PointerEventData& e) {
    LogEvent("OnInitializePotentialDrag, eventData : ", e);
    EventTrigger::OnInitializePotentialDrag(e);
}
void UIMonoLog::OnBeginDrag(PointerEventData& e) {
    LogEvent("OnBeginDrag, eventData : ", e);
    EventTrigger::OnBeginDrag(e);
}
void UIMonoLog::OnEndDrag(PointerEventData& e) {
    LogEvent("OnEndDrag, eventData : ", e);
    EventTrigger::OnEndDrag(e);
}
void UIMonoLog::OnSubmit(BaseEventData& e) {
    LogEvent("OnSubmit, eventData : ", e);
    EventTrigger::OnSubmit(e);
}
void UIMonoLog::OnCancel(BaseEventData& e) {
    LogEvent("OnCancel, eventData : ", e);
    EventTrigger::OnCancel(e);
}

}  // namespace ROZazuvi
