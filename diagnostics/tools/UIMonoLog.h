#pragma once
// A debugging event trigger: it keeps the trigger's configured reactions and also traces, in the error
// log, its life cycle, its rectangle's size changes and every interface event that reaches it (drag
// moves and the selected object's update excepted: they would flood the log).
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/EventTrigger.h"

namespace engine {
class Transform;
}

namespace ROZazuvi {

class UIMonoLog : public engine::ui::EventTrigger {
public:
    UIMonoLog() = default;
    // A copy subscribes on its own when it wakes.
    UIMonoLog(const UIMonoLog& other) : EventTrigger(other) {}

    // One trace line: name, method, instance id, local position and hierarchy path.
    void ShowDebug(const std::string& methodName);

    engine::Transform* target = nullptr;

    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;
    void OnDrop(engine::ui::PointerEventData& eventData) override;
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void OnPointerUp(engine::ui::PointerEventData& eventData) override;
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
    void OnSelect(engine::ui::BaseEventData& eventData) override;
    void OnDeselect(engine::ui::BaseEventData& eventData) override;
    void OnScroll(engine::ui::PointerEventData& eventData) override;
    void OnMove(engine::ui::AxisEventData& eventData) override;
    void OnUpdateSelected(engine::ui::BaseEventData& eventData) override;
    void OnInitializePotentialDrag(engine::ui::PointerEventData& eventData) override;
    void OnBeginDrag(engine::ui::PointerEventData& eventData) override;
    void OnEndDrag(engine::ui::PointerEventData& eventData) override;
    void OnSubmit(engine::ui::BaseEventData& eventData) override;
    void OnCancel(engine::ui::BaseEventData& eventData) override;

    ENGINE_CLONEABLE(UIMonoLog)

protected:
    void awake() override;
    void start() override { ShowDebug("Start"); }
    void onEnable() override { ShowDebug("OnEnable"); }
    void onDisable() override { ShowDebug("OnDisable"); }
    void onDestroy() override;
    void onRectTransformDimensionsChange() override { ShowDebug("OnRectTransformDimensionsChange"); }

private:
    static void LogEvent(const char* prefix, const engine::ui::BaseEventData& eventData);
    engine::Vector3 mLocalPos{0, 0, 0};
    int mWillRenderHandler = 0;
};

}  // namespace ROZazuvi
