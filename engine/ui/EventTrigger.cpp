/*
 * Passes interface events on to reactions stored by event kind, and writes event data out as text.
 * Each On... handler only adds its EventTriggerType and hands over to Execute, which gathers the
 * matching reactions from triggers and runs them in order. The canvas part is separate: one static
 * event is shared by all canvases, and ForceUpdateCanvases raises it on demand.
 */
#include "engine/ui/EventTrigger.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(EventTrigger);
ENGINE_REGISTER_COMPONENT(Canvas);

namespace {
std::string objectName(const Ref<GameObject>& go) {
    return go ? go->name() : "Null";
}

const char* buttonName(PointerButton b) {
    switch (b) {
        case PointerButton::Right:
            return "Right";
        case PointerButton::Middle:
            return "Middle";
        // Any value other than Right and Middle is reported as Left.
        default:
            return "Left";
    }
}
}  // namespace

std::string BaseEventData::ToString() const {
    return fullTypeName(typeid(*this));
}

std::string PointerEventData::ToString() const {
    auto vec = [](const Vector2& v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); };
    // Values are matched to labels by position alone, so a new field needs its label and its
    // argument at the same place in both lists. Vectors get two decimals: 12.5 and 3 print as
    // (12.50, 3.00).
    return fmt::format(
        "<b>Position</b>: {}\n<b>delta</b>: {}\n<b>eligibleForClick</b>: {}\n<b>pointerEnter</b>: {}\n"
        "<b>pointerPress</b>: {}\n<b>pointerDrag</b>: {}\n<b>Use Drag Threshold</b>: {}\n"
        "<b>Button</b>: {}\n<b>pointerId</b>: {}\n<b>clickCount</b>: {}\n<b>dragging</b>: {}\n"
        "<b>pressPosition</b>: {}\n<b>scrollDelta</b>: {}\n",
        vec(position), vec(delta), eligibleForClick ? "True" : "False", objectName(pointerEnter),
        objectName(pointerPress), objectName(pointerDrag), useDragThreshold ? "True" : "False",
        buttonName(button), pointerId, clickCount, dragging ? "True" : "False", vec(pressPosition),
        vec(scrollDelta));
}

// An empty reaction is ignored. Otherwise the first entry of that kind takes it, so two reactions
// added for PointerClick share one entry and run in the order they were added.
void EventTrigger::AddReaction(EventTriggerType type, Reaction reaction) {
    if (!reaction) return;
    for (auto& e : triggers)
        if (e.eventID == type) {
            e.callback.push_back(std::move(reaction));
            return;
        }
    triggers.push_back({type, {std::move(reaction)}});
}

void EventTrigger::Execute(EventTriggerType id, BaseEventData& eventData) {
    // A reaction may change the list or destroy the trigger: run a copy, and stop once it is gone.
    std::vector<Reaction> reactions;
    // The list may hold several entries of one kind, and all of them count. Because the reactions
    // are gathered first, one added during the event waits for the next event, and one removed
    // during it still runs.
    for (const auto& e : triggers)
        if (e.eventID == id) reactions.insert(reactions.end(), e.callback.begin(), e.callback.end());
    // Turns false when the trigger is destroyed; the loop itself uses only locals and the event
    // data, not members.
    const Ref<EventTrigger> self(this);
    for (const auto& r : reactions) {
        if (!self) return;
        runGuarded("an event trigger reaction", [&] { r(eventData); });
    }
}

// The data goes on as BaseEventData, so a reaction that needs pointer fields has to cast it back;
// the same holds for the axis data of OnMove.
void EventTrigger::OnPointerEnter(PointerEventData& e) {
    Execute(EventTriggerType::PointerEnter, e);
}
void EventTrigger::OnPointerExit(PointerEventData& e) {
    Execute(EventTriggerType::PointerExit, e);
}
void EventTrigger::OnDrag(PointerEventData& e) {
    Execute(EventTriggerType::Drag, e);
}
void EventTrigger::OnDrop(PointerEventData& e) {
    Execute(EventTriggerType::Drop, e);
}
void EventTrigger::OnPointerDown(PointerEventData& e) {
    Execute(EventTriggerType::PointerDown, e);
}
void EventTrigger::OnPointerUp(PointerEventData& e) {
    Execute(EventTriggerType::PointerUp, e);
}
void EventTrigger::OnPointerClick(PointerEventData& e) {
    Execute(EventTriggerType::PointerClick, e);
}
void EventTrigger::OnSelect(BaseEventData& e) {
    Execute(EventTriggerType::Select, e);
}
void EventTrigger::OnDeselect(BaseEventData& e) {
    Execute(EventTriggerType::Deselect, e);
}
void EventTrigger::OnScroll(PointerEventData& e) {
    Execute(EventTriggerType::Scroll, e);
}
void EventTrigger::OnMove(AxisEventData& e) {
    Execute(EventTriggerType::Move, e);
}
void EventTrigger::OnUpdateSelected(BaseEventData& e) {
    Execute(EventTriggerType::UpdateSelected, e);
}
void EventTrigger::OnInitializePotentialDrag(PointerEventData& e) {
    Execute(EventTriggerType::InitializePotentialDrag, e);
}
void EventTrigger::OnBeginDrag(PointerEventData& e) {
    Execute(EventTriggerType::BeginDrag, e);
}
void EventTrigger::OnEndDrag(PointerEventData& e) {
    Execute(EventTriggerType::EndDrag, e);
}
void EventTrigger::OnSubmit(BaseEventData& e) {
    Execute(EventTriggerType::Submit, e);
}
void EventTrigger::OnCancel(BaseEventData& e) {
    Execute(EventTriggerType::Cancel, e);
}

// Created on first use, so listeners can be added during static initialization.
Event<>& Canvas::willRenderCanvases() {
    static Event<> event;
    return event;
}

void Canvas::ForceUpdateCanvases() {
    runGuarded("the canvas before-render event", [] { willRenderCanvases().Invoke(); });
}

}  // namespace engine::ui
