/*
 * Tells whether a mouse or touch position falls on an interface area, by walking the raycast
 * targets anew on every call.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/device/Input.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(UIRaycastTarget);
ENGINE_REGISTER_COMPONENT(EventSystem);

bool UIRaycastTarget::Contains(Vector2 p) const {
    // With x 50 and width 100, 50 is inside and 150 is not, so areas that share an edge never both
    // catch a point.
    const Rect& r = screenRect;
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

EventSystem* EventSystem::current() {
    for (auto* c : GameObject::FindObjectsOfType(ComponentType::of<EventSystem>())) {
        auto* system = static_cast<EventSystem*>(c);
        if (system->isActiveAndEnabled()) return system;
    }
    return nullptr;
}

bool EventSystem::overInterface(Vector2 screenPoint) {
    for (auto* c : GameObject::FindObjectsOfType(ComponentType::of<UIRaycastTarget>())) {
        auto* target = static_cast<UIRaycastTarget*>(c);
        // Contains tests the rectangle alone, so disabled targets must be ruled out here.
        if (target->isActiveAndEnabled() && target->Contains(screenPoint)) return true;
    }
    return false;
}

bool EventSystem::IsPointerOverGameObject() const {
    Vector3 mouse = Input::mousePosition();
    return overInterface({mouse.x, mouse.y});
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // The id is compared with each touch's fingerId; it is not an index into the list.
    for (const Touch& touch : Input::touches())
        if (touch.fingerId == pointerId) return overInterface(touch.position);
    return false;
}

}  // namespace engine
