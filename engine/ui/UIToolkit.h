#pragma once
// The interface toolkit's object tree, as far as layout goes: each object has a position in its
// parent, a size and a pivot; the content scaler maps the design size to the screen.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

class GComponent {
public:
    GComponent() = default;
    GComponent(const GComponent&) = delete;
    GComponent& operator=(const GComponent&) = delete;
    virtual ~GComponent() = default;

    std::string name;
    float x = 0, y = 0;
    float width = 0, height = 0;
    float pivotX = 0, pivotY = 0;
    // When set, (x, y) is where the pivot sits; otherwise it is the top-left corner.
    bool pivotAsAnchor = false;

    GComponent* parent() const { return parent_; }
    GComponent* AddChild(std::unique_ptr<GComponent> child);

    // A point of this object's own space (origin at its (x, y)) in the root's space.
    Vector2 LocalToGlobal(Vector2 point) const;

private:
    GComponent* parent_ = nullptr;
    std::vector<std::unique_ptr<GComponent>> children_;
};

class UIContentScaler {
public:
    static float scaleFactor() { return scale(); }
    static void setScaleFactor(float f) { scale() = f; }

private:
    static float& scale() {
        static float f = 1.0f;
        return f;
    }
};

}  // namespace engine::ui
