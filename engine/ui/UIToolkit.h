#pragma once
// The interface toolkit's object tree, as far as layout goes: each object has a position in its
// parent, a size and a pivot; the content scaler maps the design size to the screen.
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
    // Degrees, clockwise on the screen.
    float rotation = 0;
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

// Shows a 3D model inside the interface.
class GLoader3D : public GComponent {
public:
    std::string url;
};

// The root view of the interface: as large as the screen in design units. With the design height
// matched, a screen narrower than the design matches the width instead, so the root grows taller
// than the design. Main thread only.
class GRoot : public GComponent {
public:
    static GRoot& inst();
    // Size again from the screen and the interface settings; the size-changed listeners run when it
    // differs. The player calls it every frame for a root that exists.
    void ApplyContentScale();
    static void refreshIfCreated();
    // Drops the root and its listeners (a new player starts without them).
    static void reset();

    // Screen pixels per design unit.
    float contentScaleFactor() const { return scale_; }

    int addSizeChanged(std::function<void()> fn);
    void removeSizeChanged(int id);

private:
    float scale_ = 1.0f;
    int nextListener_ = 1;
    std::vector<std::pair<int, std::function<void()>>> sizeChanged_;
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
