#pragma once
// The touch count, and the left mouse button as a touch record.
#include <array>
#include <memory>

#include "client/core/input/QKTouch.h"

namespace ROZazuvi {

class QKTouchInput {
public:
    static int TouchCount() { return engine::Input::touchCount(); }

    // The left button as a touch in slot `index` (0 or 1): Began on the frame it goes down, then
    // Stationary (under one pixel of movement) or Moved while held, Ended on the frame it is
    // released. Null when the button is neither held nor released: the slot empties. A null
    // `touch` starts a new record.
    std::shared_ptr<QKTouch> MouseToTouch(int index, std::shared_ptr<QKTouch> touch);

private:
    // The mouse position at the previous reading, per slot.
    std::array<engine::Vector2, 2> mLastPos{};
};

}  // namespace ROZazuvi
