/*
 * Reads and writes visibility through one lookup of the first child, repeated on each call, so no
 * pointer to the child is kept between calls.
 */
#include "diagnostics/tools/FPSDebug.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(FPSDebug);

namespace {
engine::GameObject* display(const FPSDebug& fps) {
    engine::Transform* t = fps.transform();
    engine::Transform* child = t && t->childCount() > 0 ? t->GetChild(0) : nullptr;
    return child ? child->gameObject() : nullptr;
}
}  // namespace

bool FPSDebug::isShowFps() const {
    const engine::GameObject* child = display(*this);
    // This is the child's own flag, so it can be true while an inactive parent keeps the display
    // hidden.
    return child && child->activeSelf();
}

void FPSDebug::setIsShowFps(bool show) {
    engine::GameObject* child = display(*this);
    if (!child) {
        engine::Debug::LogWarning("FPSDebug on \"" + name() +
                                  "\" has no frame-rate display child; isShowFps unchanged");
        return;
    }
    child->SetActive(show);
}

}  // namespace ROZazuvi
