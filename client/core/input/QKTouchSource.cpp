#include "client/core/input/QKTouchSource.h"

#include "engine/device/Application.h"
#include "engine/ui/EventSystem.h"

namespace ROZazuvi {

using engine::TouchPhase;

void QKTouchSource::start() {
    // The scripts follow one finger; the engine then reports at most one touch.
    engine::Input::setMultiTouchEnabled(false);
}

bool QKTouchSource::overInterface() const {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    if (events->IsPointerOverGameObject()) return true;
    return QKTouchInput::TouchCount() > 0 &&
           events->IsPointerOverGameObject(engine::Input::GetTouch(0).fingerId);
}

void QKTouchSource::update() {
    if (overInterface()) return;

    if (Enable && HasInstance() && Instance() == this) {
        const int count = QKTouchInput::TouchCount();
        EnableRemote = engine::Application::isPlaying() && count > 0;
        UpdateTouchEvents(true, count);
        // A touch whose end fell over the interface was never seen to end; without this its last
        // phase would be relayed every frame until the next touch.
        if (count <= 0 && mTouches[0] && mTouches[0]->Phase != TouchPhase::Ended &&
            mTouches[0]->Phase != TouchPhase::Canceled)
            mTouches[0]->Phase = TouchPhase::Ended;
    }

    if (mTouches[0]) HandleTouch(0);
}

void QKTouchSource::UpdateTouchEvents(bool useRealTouch, int count) {
    if (!useRealTouch && !EnableRemote) {
        for (int i = 0; i < count && i < static_cast<int>(mTouches.size()); ++i)
            mTouches[static_cast<std::size_t>(i)] =
                mInput.MouseToTouch(i, mTouches[static_cast<std::size_t>(i)]);
        return;
    }
    if (count <= 0) return;

    const engine::Touch touch = engine::Input::GetTouch(0);
    std::shared_ptr<QKTouch>& slot = mTouches[0];
    if (slot) {
        slot->Phase = touch.phase;
    } else {
        // A record starts as Began whatever the engine says: a finger drawn off the interface is a
        // new touch for the scripts.
        slot = std::make_shared<QKTouch>();
        slot->Index = touch.fingerId;
        slot->Phase = TouchPhase::Began;
        slot->Gesture = EGestureType::NoneGesture;
        slot->Delta = {0, 0};
    }
    slot->Position = touch.position;
}

void QKTouchSource::HandleTouch(int index) {
    std::shared_ptr<QKTouch>& slot = mTouches.at(static_cast<std::size_t>(index));
    if (!slot) return;
    // Held across the calls: the scripts may drop every other reference.
    const std::shared_ptr<QKTouch> touch = slot;

    if (touch->Gesture == EGestureType::NoneGesture) {
        touch->Gesture = EGestureType::AcquisitionGesture;
        if (touch->Phase == TouchPhase::Began) callLua(TOUCH_BEGAN, touch);
    }

    switch (touch->Phase) {
        case TouchPhase::Moved:
            touch->Gesture = EGestureType::SwipeGesture;
            callLua(TOUCH_MOVE, touch, QKTouchInput::TouchCount());
            break;
        case TouchPhase::Ended:
            callLua(TOUCH_END, touch);
            slot.reset();
            return;
        case TouchPhase::Canceled:
            touch->Gesture = EGestureType::CancelGesture;
            callLua(TOUCH_END, touch);
            slot.reset();
            return;
        default:
            break;
    }

    if (slot && slot->Phase == TouchPhase::Stationary) callLua(TOUCH_STATIONARY, slot);
}

void QKTouchSource::callLua(const char* function, const std::shared_ptr<QKTouch>& touch,
                            std::optional<int> touchCount) {
    if (msLuaCaller) msLuaCaller(function, touch, touchCount);
}

}  // namespace ROZazuvi
