#pragma once
// The size of an interface element.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class RectTransform : public Component {
public:
    Vector2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(const Vector2& size) { sizeDelta_ = size; }

    ENGINE_CLONEABLE(RectTransform)

private:
    Vector2 sizeDelta_{100, 100};
};

}  // namespace engine::ui
