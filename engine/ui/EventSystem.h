#pragma once
// The interface's pointer test: which screen points the interface catches, so that input meant for
// a button or a panel does not also reach the game below it.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

// A screen area of the interface that catches pointers (a button, a panel's background) while its
// object is active and it is enabled.
class UIRaycastTarget : public Behaviour {
public:
    // Screen pixels with the origin at the bottom left, as input positions; the right and top
    // edges are outside.
    Rect screenRect;

    bool Contains(Vector2 screenPoint) const;

    ENGINE_CLONEABLE(UIRaycastTarget)
};

class EventSystem : public Behaviour {
public:
    // The first active and enabled event system of the loaded scenes, or null.
    static EventSystem* current();

    // The mouse pointer over an active raycast target.
    bool IsPointerOverGameObject() const;
    // The touch with this finger id over an active raycast target; false when no such touch.
    bool IsPointerOverGameObject(int pointerId) const;

    ENGINE_CLONEABLE(EventSystem)

private:
    static bool overInterface(Vector2 screenPoint);
};

}  // namespace engine
