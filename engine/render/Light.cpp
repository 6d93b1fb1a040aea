/*
 * Registers the light component and derives its shining direction from its object's rotation.
 */
#include "engine/render/Light.h"

#include "engine/core/Transform.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Light);

Vector3 Light::forward() const {
    return glm::normalize(transform()->rotation() * Vector3(0, 0, 1));
}

}  // namespace engine
