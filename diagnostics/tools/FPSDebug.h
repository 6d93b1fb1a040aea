#pragma once
// Shows or hides the frame-rate display that the scene places as the first child of this object.
// The display's visibility is that child's own active flag, so it outlives this behaviour.
#include "engine/core/Behaviour.h"

namespace ROZazuvi {

class FPSDebug : public engine::Behaviour {
public:
    // The first child's own active flag; false when the object has no child.
    bool isShowFps() const;
    // Activates or deactivates the first child; without a child nothing changes and a warning names
    // the object.
    void setIsShowFps(bool show);
};

}  // namespace ROZazuvi
