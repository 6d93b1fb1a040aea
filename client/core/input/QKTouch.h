#pragma once
// One relayed touch as the scripts see it. The relay hands the scripts the same record on every
// call of one touch, so it lives in a shared pointer that the Lua side may hold on to.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/device/Input.h"

namespace ROZazuvi {

// QKTouchSource::EGestureType.
enum class EGestureType : std::int32_t {
    NoneGesture = 0,         // a new record
    SwipeGesture = 1,        // the touch moved
    CancelGesture = 2,       // the engine cancelled the touch
    AcquisitionGesture = 3,  // the relay handled the record once
};

class QKTouch {
public:
    // The finger id when made from a real touch (kept while the record lives); the slot for the mouse.
    int Index = 0;
    // Screen pixels, renewed every relayed frame.
    engine::Vector2 Position{0, 0};
    // Movement since the previous frame; only the mouse source sets it.
    engine::Vector2 Delta{0, 0};
    EGestureType Gesture = EGestureType::NoneGesture;
    engine::TouchPhase Phase = engine::TouchPhase::Began;
};

}  // namespace ROZazuvi
