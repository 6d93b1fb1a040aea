#pragma once
// The interface's event delivery to scene objects: event data, the event trigger that runs the
// reactions configured for each kind of event, and the canvas with its before-render event.
//
//   auto* trigger = go->AddComponent<engine::ui::EventTrigger>();
//   trigger->AddReaction(engine::ui::EventTriggerType::PointerClick, [](BaseEventData& e) { ... });
//   engine::ui::PointerEventData click;
//   trigger->OnPointerClick(click);   // what the event system calls
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// What every interface event carries; its text form is its type's name.
class BaseEventData {
public:
    virtual ~BaseEventData() = default;
    virtual std::string ToString() const;
    bool used() const { return used_; }
    void Use() { used_ = true; }
    Ref<GameObject> selectedObject;

private:
    bool used_ = false;
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

// A navigation move (keys, pad).
class AxisEventData : public BaseEventData {
public:
    Vector2 moveVector{0, 0};
    MoveDirection moveDir = MoveDirection::None;
};

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

// One pointer (mouse or touch) as the event system tracks it; its text form describes it in full.
class PointerEventData : public BaseEventData {
public:
    std::string ToString() const override;

    int pointerId = -1;
    PointerButton button = PointerButton::Left;
    Vector2 position{0, 0}, delta{0, 0}, pressPosition{0, 0}, scrollDelta{0, 0};
    int clickCount = 0;
    float clickTime = 0;
    bool eligibleForClick = false, dragging = false, useDragThreshold = true;
    Ref<GameObject> pointerEnter, pointerPress, pointerDrag;
    // The camera of the canvas that received the press; null for a screen overlay.
    Ref<Camera> pressEventCamera;
};

// The trigger's kinds of event, in the event system's order.
enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16
};

// Receives every interface event that reaches its object and runs the reactions configured for the
// event's kind, in order; derived behaviours override an operation and call the base to keep them.
class EventTrigger : public Behaviour {
public:
    using Reaction = std::function<void(BaseEventData&)>;
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::vector<Reaction> callback;
    };
    std::vector<Entry> triggers;

    void AddReaction(EventTriggerType type, Reaction reaction);

    virtual void OnPointerEnter(PointerEventData& eventData);
    virtual void OnPointerExit(PointerEventData& eventData);
    virtual void OnDrag(PointerEventData& eventData);
    virtual void OnDrop(PointerEventData& eventData);
    virtual void OnPointerDown(PointerEventData& eventData);
    virtual void OnPointerUp(PointerEventData& eventData);
    virtual void OnPointerClick(PointerEventData& eventData);
    virtual void OnSelect(BaseEventData& eventData);
    virtual void OnDeselect(BaseEventData& eventData);
    virtual void OnScroll(PointerEventData& eventData);
    virtual void OnMove(AxisEventData& eventData);
    virtual void OnUpdateSelected(BaseEventData& eventData);
    virtual void OnInitializePotentialDrag(PointerEventData& eventData);
    virtual void OnBeginDrag(PointerEventData& eventData);
    virtual void OnEndDrag(PointerEventData& eventData);
    virtual void OnSubmit(BaseEventData& eventData);
    virtual void OnCancel(BaseEventData& eventData);

    ENGINE_CLONEABLE(EventTrigger)

private:
    // A failing reaction is logged and the next one runs.
    void Execute(EventTriggerType id, BaseEventData& eventData);
};

// An interface's root: how it is drawn, and the canvas system's before-render event, raised once per
// frame before the interface is drawn.
class Canvas : public Behaviour {
public:
    // Drawn over the screen in its pixels, or placed in front of a camera, or in the scene.
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // The camera that shows a canvas that is not a screen overlay.
    Ref<Camera> worldCamera;

    static Event<>& willRenderCanvases();
    // Raises the before-render event (a failing listener is logged).
    static void ForceUpdateCanvases();

    ENGINE_CLONEABLE(Canvas)
};

}  // namespace engine::ui
