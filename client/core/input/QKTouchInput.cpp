/*
 * Turns the left mouse button into a touch record. The caller passes in the record it holds for a
 * slot and stores what comes back, while mLastPos keeps the slot's previous position for Delta. It
 * should run once per frame, because the down and up tests answer for the current frame.
 */
#include "client/core/input/QKTouchInput.h"

#include <glm/geometric.hpp>

namespace ROZazuvi {

std::shared_ptr<QKTouch> QKTouchInput::MouseToTouch(int index, std::shared_ptr<QKTouch> touch) {
    constexpr int kLeft = 0;
    // An index outside the two slots, including a negative one, makes at() throw.
    engine::Vector2& last = mLastPos.at(static_cast<std::size_t>(index));
    const engine::Vector3 mouse = engine::Input::mousePosition();
    const engine::Vector2 position{mouse.x, mouse.y};

    if (engine::Input::GetMouseButton(kLeft)) {
        if (!touch) touch = std::make_shared<QKTouch>();
        touch->Index = index;
        touch->Position = position;
        if (engine::Input::GetMouseButtonDown(kLeft)) {
            touch->Phase = engine::TouchPhase::Began;
            touch->Delta = {0, 0};
        } else {
            touch->Delta = position - last;
            // Compares the squared length, which needs no root: (0.6, 0.6) gives 0.72 and is
            // Stationary, (1, 0) gives 1 and is Moved.
            touch->Phase = glm::dot(touch->Delta, touch->Delta) < 1.0f ? engine::TouchPhase::Stationary
                                                                       : engine::TouchPhase::Moved;
        }
        last = position;
        return touch;
    }
    if (engine::Input::GetMouseButtonUp(kLeft)) {
        if (!touch) touch = std::make_shared<QKTouch>();
        touch->Index = index;
        touch->Position = position;
        touch->Delta = position - last;
        touch->Phase = engine::TouchPhase::Ended;
        last = position;
        return touch;
    }
    return nullptr;
}

}  // namespace ROZazuvi
